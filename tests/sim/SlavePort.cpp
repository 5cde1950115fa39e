/*
 * Opens a pseudo-terminal slave as a raw, non-blocking port and gives tests blocking-style writes
 * and timed reads on it. Every read goes through readSome, which polls and appends whatever
 * arrived to pending. readLines cuts complete "\r\n" lines off the front of pending and leaves any
 * partial line there for the next call. readFor hands over and empties all of pending.
 */
#include "SlavePort.h"

#include <QDeadlineTimer>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

SlavePort::SlavePort(const QByteArray &path, speed_t speed)
{
    // O_NONBLOCK keeps read and write from ever stalling; all waiting is done by poll in the
    // methods below.
    fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    termios t;
    tcgetattr(fd, &t);
    // Raw mode turns off echo and line translation, so "\r\n" reaches readLines exactly as sent.
    cfmakeraw(&t);
    cfsetspeed(&t, speed);
    tcsetattr(fd, TCSANOW, &t);
}

SlavePort::~SlavePort()
{
    if (fd >= 0)
        ::close(fd);
}

void SlavePort::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else {
            // write wrote nothing or failed, e.g. with EAGAIN when the buffer is full, so wait up
            // to 100 ms for room and retry.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
}

bool SlavePort::readSome(int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN))
        return false;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0)
        return false;
    pending.append(buf, n);
    return true;
}

QByteArrayList SlavePort::readLines(int count, int timeoutMs)
{
    QByteArrayList lines;
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        qsizetype end;
        // E.g. pending "OK\r\nAB" yields the line "OK" and leaves "AB" for a later read.
        while (lines.size() < count && (end = pending.indexOf("\r\n")) >= 0) {
            lines.append(pending.left(end));
            pending.remove(0, end + 2);
        }
        if (lines.size() >= count || deadline.hasExpired())
            return lines;
        // At least 1 ms, so a deadline that is about to end never becomes a zero-time poll.
        readSome(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

QByteArray SlavePort::readFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        readSome(int(qMax<qint64>(1, deadline.remainingTime())));
    QByteArray all = pending;
    pending.clear();
    return all;
}

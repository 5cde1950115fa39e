/*
 * Gives tests a pseudo-terminal pair. The master side plays the device, and the slave path is what
 * the port code under test opens. send and receive work on the master. waitUntilRead, queued and
 * waitUntilQueued look at the slave to see whether the port's reader has taken the bytes.
 * AsNormalUser clears CAP_SYS_ADMIN from the effective set for its lifetime, and openFdCount and
 * ioCount read counters from /proc.
 */
#include "PtyLine.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

// The members are assigned only after both calls succeed; if ptsname_r fails, both opened
// descriptors are closed first.
PtyLine::PtyLine()
{
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) < 0)
        return;
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        ::close(slave);
        return;
    }
    masterFd = master;
    slaveFd = slave;
    slavePath = name;
}

PtyLine::~PtyLine()
{
    if (masterFd >= 0)
        ::close(masterFd);
    if (slaveFd >= 0)
        ::close(slaveFd);
}

// Loops because write may take fewer bytes than asked. EINTR is retried; any other error returns
// false, possibly after part of the bytes went out.
bool PtyLine::send(const QByteArray& bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(masterFd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool PtyLine::waitUntilRead(int timeoutMs)
{
    // A poll on the slave first moves on whatever the kernel still carries
    // from the master (it does so a moment after the write), so no input
    // there means that the port's reader has taken every byte sent; unless
    // its read is just returning, which lets the rest follow only then. So
    // the slave must stay empty for a while.
    const int stillMs = 100;
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer empty;
    for (;;) {
        pollfd pfd = {slaveFd, POLLIN, 0};
        const int r = ::poll(&pfd, 1, 0);
        if (r < 0 && errno != EINTR)
            return false;
        // A result without POLLIN, such as a hang-up alone, counts as empty. Any byte seen
        // restarts the 100 ms quiet period.
        if (r == 0 || (r > 0 && !(pfd.revents & POLLIN))) {
            if (!empty.isValid())
                empty.start();
            else if (empty.elapsed() >= stillMs)
                return true;
        } else {
            empty.invalidate();
        }
        // The quiet period starts after the overall timer does, so a timeoutMs below 100 always
        // ends here with false.
        if (timer.elapsed() > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Once count bytes are in, it keeps reading as long as more arrive within 100 ms each, so the
// result can be longer than count. On a timeout, an error or end of file it returns what it has.
QByteArray PtyLine::receive(int count, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Once the expected bytes are in, anything extra would follow at once.
        int wait = got.size() >= count ? 100 : timeoutMs - int(timer.elapsed());
        if (wait <= 0)
            return got;
        pollfd pfd = {masterFd, POLLIN, 0};
        int r = ::poll(&pfd, 1, wait);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return got;
        char buf[4096];
        ssize_t n = ::read(masterFd, buf, sizeof buf);
        if (n <= 0)
            return got;
        got.append(buf, n);
    }
}

termios PtyLine::attributes() const
{
    termios t;
    // Zeroed so that a failed tcgetattr returns an all-zero termios; the settings are read through
    // the master.
    std::memset(&t, 0, sizeof t);
    tcgetattr(masterFd, &t);
    return t;
}

int PtyLine::queued() const
{
    // The poll moves on what the kernel still carries from the master.
    pollfd pfd = {slaveFd, POLLIN, 0};
    ::poll(&pfd, 1, 0);
    int count = 0;
    // FIONREAD gives the unread bytes on the slave, or -1 when the ioctl fails.
    if (ioctl(slaveFd, FIONREAD, &count) < 0)
        return -1;
    return count;
}

bool PtyLine::waitUntilQueued(int count, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    // Polls every 5 ms for an exact match, so a count that only passes through the target between
    // two polls is missed.
    while (queued() != count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int PtyLine::exclusiveMode() const
{
    int on = 0;
    // TIOCGEXCL reports whether exclusive mode is set on the slave.
    if (ioctl(slaveFd, TIOCGEXCL, &on) < 0)
        return -1;
    return on ? 1 : 0;
}

bool PtyLine::lockedElsewhere() const
{
    // The lock is taken through this object's own descriptor, so it fails with EWOULDBLOCK only
    // when another open of the line holds it. A lock that succeeds is released at once, and other
    // errors report false.
    if (flock(slaveFd, LOCK_EX | LOCK_NB) == 0) {
        flock(slaveFd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

void PtyLine::hangUp()
{
    if (masterFd >= 0)
        ::close(masterFd);
    // Closing the master hangs up the slave. The -1 keeps the destructor from closing the
    // descriptor again.
    masterFd = -1;
}

AsNormalUser::AsNormalUser()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] = {};
    if (syscall(SYS_capget, &header, caps) != 0)
        return;
    m_savedEffective[0] = caps[0].effective;
    m_savedEffective[1] = caps[1].effective;
    // Capability sets are two 32-bit words: the bit is CAP_SYS_ADMIN modulo 32 in word
    // CAP_SYS_ADMIN divided by 32. Only the effective set changes, so the permitted set still
    // allows restoring it.
    const unsigned bit = 1u << (CAP_SYS_ADMIN % 32);
    __user_cap_data_struct &word = caps[CAP_SYS_ADMIN / 32];
    if (!(word.effective & bit)) {
        m_ok = true;
        return;
    }
    word.effective &= ~bit;
    m_dropped = syscall(SYS_capset, &header, caps) == 0;
    m_ok = m_dropped;
}

AsNormalUser::~AsNormalUser()
{
    if (!m_dropped)
        return;
    // The current sets are read again, so only the saved effective words are put back.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] = {};
    if (syscall(SYS_capget, &header, caps) != 0)
        return;
    caps[0].effective = m_savedEffective[0];
    caps[1].effective = m_savedEffective[1];
    syscall(SYS_capset, &header, caps);
}

int openFdCount()
{
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    // The count includes the "." and ".." entries and the descriptor opendir itself holds, so it
    // is meant for comparing counts with each other.
    while (readdir(dir))
        ++count;
    closedir(dir);
    return count;
}

long long ioCount(pid_t tid, const char *field)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/io", int(tid));
    FILE *f = std::fopen(path, "r");
    if (!f)
        return -1;
    const size_t fieldLength = std::strlen(field);
    long long count = -1;
    char line[128];
    // Matches the field name followed by a colon. For example, "syscr: 12" gives 12 for the field
    // "syscr". The last matching line wins, and -1 means the field was not found.
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, fieldLength) == 0 && line[fieldLength] == ':')
            count = std::atoll(line + fieldLength + 1);
    }
    std::fclose(f);
    return count;
}

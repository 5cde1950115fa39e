// Line rate of the serial line adaptor against Qt's own serial port, on one
// pseudo-terminal with one stream: 70-byte lines (68 characters and CR LF)
// that a device thread writes into the master as fast as the pty takes them.
//
// - QAsyncSerial, queued: its reader thread cuts the lines and each reaches a
//   receiver on the GUI thread through the queued connection, as the main
//   window gets them.
// - QSerialPort: the GUI thread reads on readyRead and takes every complete
//   line with readLine.
// Two more figures say where the time goes:
// - QAsyncSerial, direct: the same adaptor with the receiver called on the
//   reader thread, so only reading and cutting count;
// - queued calls alone: a plain thread emits the same lines, already cut, to
//   a GUI-thread receiver; no serial line at all.
#include "QAsyncSerial.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <pty.h>
#include <unistd.h>

namespace {

const int lineCount = 300000;
const int lineBytes = 70;
const int rounds = 3;
// The logger's line at 115200 baud, 8N1: ten bits a byte.
const double serialLineBytesPerSecond = 11520.0;

QByteArray makeStream()
{
    QByteArray stream;
    stream.reserve(qsizetype(lineCount) * lineBytes);
    for (int i = 0; i < lineCount; ++i) {
        QByteArray line = "$GPRMC," + QByteArray::number(100000 + i % 860000)
                          + ".000,A,4807.0380,N,01131.0000,E,0.13,309.62,120598,,*";
        stream += line.leftJustified(lineBytes - 2, '0', true) + "\r\n";
    }
    return stream;
}

struct Pty
{
    int master = -1;
    int slave = -1;
    QString path;

    Pty()
    {
        char name[128];
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) < 0
            || ptsname_r(master, name, sizeof name) != 0) {
            std::perror("openpty");
            std::exit(1);
        }
        path = QString::fromLatin1(name);
    }
    ~Pty()
    {
        ::close(master);
        ::close(slave);
    }
};

// The device: writes the whole stream into the master, blocking while the
// pty is full.
void feed(int master, const QByteArray &stream)
{
    const char *p = stream.constData();
    qsizetype left = stream.size();
    while (left > 0) {
        const ssize_t n = ::write(master, p, size_t(std::min<qsizetype>(left, 4096)));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            std::perror("write");
            return;
        }
        p += n;
        left -= n;
    }
}

// What the receiver saw; written by whichever thread it runs on.
struct Count
{
    std::atomic<qint64> lines{0};
    std::atomic<qint64> chars{0};
    std::atomic<qint64> doneNs{0};
    QElapsedTimer clock;

    void add(qsizetype size)
    {
        chars.fetch_add(size, std::memory_order_relaxed);
        if (lines.fetch_add(1, std::memory_order_relaxed) + 1 == lineCount)
            doneNs = clock.nsecsElapsed();
    }

    // Runs the event loop until the last line or a minute; seconds, or 0.
    double wait()
    {
        QTimer poll;
        QEventLoop loop;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (doneNs != 0 || clock.elapsed() > 60000)
                loop.quit();
        });
        poll.start(1);
        loop.exec();
        return doneNs / 1e9;
    }
};

// Feeds the stream to the pty and waits for the receiver to count it all.
double timeFeed(const Pty &pty, const QByteArray &stream, Count &count)
{
    count.clock.start();
    std::thread device(feed, pty.master, std::cref(stream));
    const double seconds = count.wait();
    device.join();
    return seconds;
}

enum class Side { AdaptorQueued, QtPort, AdaptorDirect, QueuedOnly };

const char *nameOf(Side side)
{
    switch (side) {
    case Side::AdaptorQueued: return "QAsyncSerial, queued to the GUI thread";
    case Side::QtPort: return "QSerialPort, readLine on the GUI thread";
    case Side::AdaptorDirect: return "QAsyncSerial, direct on its reader thread";
    case Side::QueuedOnly: return "queued calls alone, lines already cut";
    }
    return "";
}

double runAdaptor(const QByteArray &stream, bool queued, Count &count)
{
    Pty pty;
    QObject receiver;
    QAsyncSerial port;
    QObject::connect(&port, &QAsyncSerial::lineReceived, &receiver,
                     [&](const QString &line) { count.add(line.size()); },
                     queued ? Qt::AutoConnection : Qt::DirectConnection);
    port.open(pty.path, 115200);
    if (!port.isOpen()) {
        std::fprintf(stderr, "QAsyncSerial: cannot open %s\n", qPrintable(pty.path));
        std::exit(1);
    }
    return timeFeed(pty, stream, count);
}

double runQtPort(const QByteArray &stream, Count &count)
{
    Pty pty;
    QSerialPort port(pty.path);
    QObject::connect(&port, &QSerialPort::readyRead, &port, [&] {
        while (port.canReadLine())
            count.add(port.readLine().size() - 2);
    });
    if (!port.open(QIODevice::ReadWrite) || !port.setBaudRate(115200)) {
        std::fprintf(stderr, "QSerialPort: cannot open %s: %s\n", qPrintable(pty.path),
                     qPrintable(port.errorString()));
        std::exit(1);
    }
    return timeFeed(pty, stream, count);
}

double runQueuedOnly(const QByteArray &stream, Count &count)
{
    QAsyncSerial source; // only its signal is used
    QObject receiver;
    QObject::connect(&source, &QAsyncSerial::lineReceived, &receiver,
                     [&](const QString &line) { count.add(line.size()); });
    count.clock.start();
    std::thread emitter([&] {
        for (int i = 0; i < lineCount; ++i)
            emit source.lineReceived(QString::fromLatin1(
                stream.constData() + qsizetype(i) * lineBytes, lineBytes - 2));
    });
    const double seconds = count.wait();
    emitter.join();
    return seconds;
}

double run(Side side, const QByteArray &stream)
{
    Count count;
    double seconds = 0;
    switch (side) {
    case Side::AdaptorQueued: seconds = runAdaptor(stream, true, count); break;
    case Side::QtPort: seconds = runQtPort(stream, count); break;
    case Side::AdaptorDirect: seconds = runAdaptor(stream, false, count); break;
    case Side::QueuedOnly: seconds = runQueuedOnly(stream, count); break;
    }
    const qint64 expectedChars = qint64(lineCount) * (lineBytes - 2);
    if (count.lines != lineCount || count.chars != expectedChars || seconds <= 0) {
        std::fprintf(stderr, "%s: %lld lines, %lld characters; expected %d, %lld\n", nameOf(side),
                     qint64(count.lines), qint64(count.chars), lineCount, expectedChars);
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QByteArray stream = makeStream();
    const Side sides[] = {Side::AdaptorQueued, Side::QtPort, Side::AdaptorDirect, Side::QueuedOnly};
    double best[4] = {1e9, 1e9, 1e9, 1e9};
    // Rounds alternate between the sides; the best time of each counts.
    for (int round = 0; round < rounds; ++round)
        for (int s = 0; s < 4; ++s)
            best[s] = std::min(best[s], run(sides[s], stream));

    const double bytes = double(stream.size());
    std::printf("%d lines of %d bytes (%.1f MB), best of %d rounds\n", lineCount, lineBytes,
                bytes / 1e6, rounds);
    for (int s = 0; s < 4; ++s)
        std::printf("  %-44s %7.1f MB/s %9.0f lines/s\n", nameOf(sides[s]), bytes / best[s] / 1e6,
                    lineCount / best[s]);
    std::printf("QAsyncSerial queued / QSerialPort:               %6.2f\n", best[1] / best[0]);
    std::printf("QAsyncSerial queued / queued calls alone:        %6.2f\n", best[3] / best[0]);
    std::printf("QAsyncSerial direct / QSerialPort:               %6.2f\n", best[1] / best[2]);
    std::printf("QAsyncSerial queued / serial line at 115200 baud: %5.0f\n",
                bytes / best[0] / serialLineBytesPerSecond);
    return 0;
}

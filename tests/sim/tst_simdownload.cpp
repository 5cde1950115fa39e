// The simulated logger's download as a device on a serial line sends it: at
// a set pace or as fast as the line takes it, and cut off in the middle on
// cue, by a hang-up or by the logger stopping dead; and its floods of bare
// line feeds, in a download and outside one.
#include "SimulatedLogger.h"
#include "SlavePort.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QtTest>

#include <cerrno>
#include <limits>

#include <poll.h>
#include <unistd.h>

namespace {

QByteArray pathOf(const SimulatedLogger &logger)
{
    return QByteArray::fromStdString(logger.devicePath());
}

// "#down" at 4800 for "#connect", then "#down" on a fresh opening at 115200;
// returns that opening once the logger has taken the second "#down", so
// that whatever the test sends it from then on comes after the transfer's
// start.
std::unique_ptr<SlavePort> startDownload(SimulatedLogger &logger)
{
    {
        SlavePort first(pathOf(logger), B4800);
        first.write("#down\n");
        if (first.readLines(1, 3000) != QByteArrayList{"#connect"})
            return nullptr;
    }
    auto port = std::make_unique<SlavePort>(pathOf(logger), B115200);
    port->write("#down\n");
    if (!logger.waitForCommands(2, 5000))
        return nullptr;
    return port;
}

std::vector<std::string> lines(int count, int length)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(std::string(std::size_t(length), char('a' + i % 26)));
    return out;
}

// count bytes from the port, or what has come by the time-out or by the
// line's hang-up; hungUp, when given, tells whether the line hung up.
QByteArray readBytes(SlavePort &port, qsizetype count, int timeoutMs, bool *hungUp = nullptr)
{
    QByteArray got;
    QDeadlineTimer deadline(timeoutMs);
    if (hungUp)
        *hungUp = false;
    while (got.size() < count && !deadline.hasExpired()) {
        pollfd p{port.handle(), POLLIN, 0};
        if (::poll(&p, 1, int(qBound(qint64(1), deadline.remainingTime(), qint64(100)))) <= 0)
            continue;
        char buf[65536];
        const ssize_t n = ::read(port.handle(), buf, sizeof buf);
        if (n < 0 && errno == EAGAIN)
            continue;
        if (n <= 0) {
            if (hungUp)
                *hungUp = true;
            break;
        }
        got.append(buf, n);
    }
    return got;
}

} // namespace

class TestSimDownload : public QObject
{
    Q_OBJECT

private slots:
    void pacedSpreadsTheTransfer();
    void unpacedDeliversALargeTrackWhole();
    void cutOnCue_data();
    void cutOnCue();
    void lineFeedsFollowTheData();
    void lineFeedsOutsideADownload();
};

void TestSimDownload::pacedSpreadsTheTransfer()
{
    SimulatedLogger logger;
    // 60 lines of 72 bytes on the wire: 4320 bytes, 17 blocks; with the head
    // and the tail 4348 bytes, 1.5 s at 2880 B/s.
    const qint64 pace = 2880;
    const qsizetype total = 13 + 4320 + 15;
    logger.setDownloadLines(lines(60, 70));
    logger.setDownloadPace(unsigned(pace));
    // Started before the transfer: by any moment since, no more can have
    // come than the pace allows.
    QElapsedTimer clock;
    clock.start();
    auto port = startDownload(logger);
    QVERIFY(port);

    // Never ahead of the pace, at any read (a millisecond's slack for the
    // two clocks), and spread out: the first read holds less than all of it.
    QByteArray got;
    qsizetype firstRead = -1;
    QDeadlineTimer deadline(20000);
    while (got.size() < total && !deadline.hasExpired()) {
        const QByteArray more = readBytes(*port, 1, 100);
        if (more.isEmpty())
            continue;
        got += more;
        const qint64 ns = clock.nsecsElapsed();
        QVERIFY2(qint64(got.size()) * 1000000000 <= pace * (ns + 1000000),
                 qPrintable(QStringLiteral("%1 bytes after %2 ms").arg(got.size()).arg(ns / 1000000)));
        if (firstRead < 0)
            firstRead = got.size();
    }
    QCOMPARE(got.size(), total);
    QVERIFY2(firstRead < total, qPrintable(QString::number(firstRead)));
    QByteArrayList gotLines = got.split('\n');
    QCOMPARE(gotLines.takeLast(), QByteArray());
    QCOMPARE(gotLines.size(), qsizetype(62));
    QCOMPARE(gotLines.first(), QByteArray("#download11\r"));
    QCOMPARE(gotLines[1], QByteArray(70, 'a') + '\r');
    QCOMPARE(gotLines.last(), QByteArray("#downcomplete\r"));
}

void TestSimDownload::unpacedDeliversALargeTrackWhole()
{
    SimulatedLogger logger;
    const auto track = lines(20000, 78); // 1.6 MB
    logger.setDownloadLines(track);
    auto port = startDownload(logger);
    QVERIFY(port);
    const QByteArrayList got = port->readLines(int(track.size()) + 2, 30000);
    QCOMPARE(got.size(), qsizetype(track.size()) + 2);
    for (std::size_t i = 0; i < track.size(); ++i)
        QCOMPARE(got[qsizetype(i) + 1], QByteArray::fromStdString(track[i]));
    QCOMPARE(got.last(), QByteArray("#downcomplete"));
    logger.sendLine("after");
    QCOMPARE(port->readLines(1, 3000), QByteArrayList{"after"});
}

void TestSimDownload::cutOnCue_data()
{
    QTest::addColumn<long long>("after");
    QTest::addColumn<unsigned>("pace");
    QTest::addColumn<bool>("hangUp");
    QTest::newRow("hang-up before any data") << 0LL << 0u << true;
    QTest::newRow("hang-up mid-line, unpaced") << 100000LL + 37 << 0u << true;
    QTest::newRow("hang-up at a line end, paced") << 72LL * 20 << 115200u << true;
    QTest::newRow("hang-up past the end: whole data, no end line") << 1LL << 0u << true;
    QTest::newRow("stop mid-line") << 100000LL + 37 << 0u << false;
    QTest::newRow("stop at a line end, paced") << 72LL * 20 << 115200u << false;
}

void TestSimDownload::cutOnCue()
{
    QFETCH(long long, after);
    QFETCH(unsigned, pace);
    QFETCH(bool, hangUp);
    SimulatedLogger logger;
    const auto track = lines(after == 1 ? 3 : 3000, 70);
    std::string data;
    for (const std::string &l : track)
        data += l + "\r\n";
    if (after == 1)
        after = 1LL << 40;
    logger.setDownloadLines(track);
    logger.setDownloadPace(pace);
    if (hangUp)
        logger.setHangUpAfterDataBytes(after);
    else
        logger.setStopAfterDataBytes(after);
    auto port = startDownload(logger);
    QVERIFY(port);
    // Sent once the transfer is under way, so it waits behind it: a logger
    // that stopped dead never sends it.
    if (!hangUp)
        logger.sendLine("late");

    // Everything up to the cue arrives, nothing after it; then the hang-up,
    // or a line that stays up and quiet.
    const std::string sent = data.substr(0, std::size_t(std::min<long long>(after, (long long)data.size())));
    const QByteArray head = "#download" + QByteArray::number(qulonglong(data.size() + 254) / 255, 16) + "\r\n";
    const QByteArray expected = head + QByteArray::fromStdString(sent);
    bool hungUp = false;
    QByteArray got = readBytes(*port, expected.size(), 20000, &hungUp);
    if (hangUp && !hungUp)
        got += readBytes(*port, std::numeric_limits<qsizetype>::max(), 20000, &hungUp);
    else if (!hangUp)
        got += readBytes(*port, 1, 500, &hungUp);
    QCOMPARE(hungUp, hangUp);
    QCOMPARE(logger.isHungUp(), hangUp);
    QCOMPARE(got.size(), expected.size());
    QVERIFY(got == expected);
}

void TestSimDownload::lineFeedsFollowTheData()
{
    SimulatedLogger logger;
    const auto track = lines(3, 10);
    const qsizetype feeds = 300000;
    logger.setDownloadLines(track);
    logger.setDownloadLineFeeds(feeds);
    auto port = startDownload(logger);
    QVERIFY(port);

    // The line feeds count as data in the announced count.
    QByteArray expected = "#download" + QByteArray::number(qulonglong(3 * 12 + feeds + 254) / 255, 16) + "\r\n";
    for (const std::string &l : track)
        expected += QByteArray::fromStdString(l) + "\r\n";
    expected += QByteArray(feeds, '\n') + "#downcomplete\r\n";
    const QByteArray got = readBytes(*port, expected.size(), 20000);
    QCOMPARE(got.size(), expected.size());
    QVERIFY(got == expected);
    logger.sendLine("after");
    QCOMPARE(port->readLines(1, 3000), QByteArrayList{"after"});
}

void TestSimDownload::lineFeedsOutsideADownload()
{
    SimulatedLogger logger;
    SlavePort port(pathOf(logger), B4800);
    const qsizetype feeds = 300000;
    logger.sendLineFeeds(feeds);
    // What is sent later waits behind the flood.
    logger.sendLine("after");
    const QByteArray expected = QByteArray(feeds, '\n') + "after\r\n";
    const QByteArray got = readBytes(port, expected.size(), 20000);
    QCOMPARE(got.size(), expected.size());
    QVERIFY(got == expected);
    port.write("#ver\n");
    QCOMPARE(port.readLines(2, 3000), (QByteArrayList{"#Ver:V2.0", "#mem:1536KB x 2048KB"}));
}

QTEST_GUILESS_MAIN(TestSimDownload)
#include "tst_simdownload.moc"

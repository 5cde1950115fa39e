// The simulated logger's download as a device on a serial line sends it: at
// a set pace or as fast as the line takes it, and cut off in the middle on
// cue, by a hang-up or by the logger stopping dead; and its floods of bare
// line feeds, in a download and outside one.
#include "SimulatedLogger.h"
#include "SlavePort.h"

#include <QElapsedTimer>
#include <QtTest>

#include <poll.h>
#include <unistd.h>

namespace {

QByteArray pathOf(const SimulatedLogger &logger)
{
    return QByteArray::fromStdString(logger.devicePath());
}

// "#down" at 4800 for "#connect", then "#down" on a fresh opening at 115200;
// returns that opening.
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
    return port;
}

std::vector<std::string> lines(int count, int length)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(std::string(std::size_t(length), char('a' + i % 26)));
    return out;
}

// count bytes from the port, or what has come by the time-out.
QByteArray readBytes(SlavePort &port, qsizetype count, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < count && clock.elapsed() < timeoutMs) {
        pollfd p{port.handle(), POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[65536];
        const ssize_t n = ::read(port.handle(), buf, sizeof buf);
        if (n <= 0)
            break;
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
    // 60 lines of 72 bytes on the wire: 4320 bytes, 0.375 s at 11520 B/s, 17 blocks.
    logger.setDownloadLines(lines(60, 70));
    logger.setDownloadPace(11520);
    auto port = startDownload(logger);
    QVERIFY(port);
    QElapsedTimer clock;
    clock.start();

    // A third of the way through, only part of it has come.
    const QByteArrayList early = port->readLines(62, 125);
    QVERIFY2(early.size() >= 1 && early.size() < 40, QByteArray::number(early.size()));
    QCOMPARE(early.first(), QByteArray("#download11"));
    const QByteArrayList rest = port->readLines(int(62 - early.size()), 10000);
    QCOMPARE(early.size() + rest.size(), qsizetype(62));
    QCOMPARE(rest.last(), QByteArray("#downcomplete"));
    // Never faster than the pace (the head and tail add a little more).
    QVERIFY2(clock.elapsed() >= 4320 * 1000 / 11520 - 20, QByteArray::number(clock.elapsed()));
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

    // Everything up to the cue arrives, nothing after it; then the hang-up,
    // or a line that stays up and quiet, also for what comes later.
    QByteArray got;
    bool hungUp = false;
    QElapsedTimer clock;
    clock.start();
    const int quietMs = 500;
    QElapsedTimer quiet;
    quiet.start();
    if (!hangUp)
        logger.sendLine("late");
    while (!hungUp && clock.elapsed() < 20000 && (hangUp || quiet.elapsed() < quietMs)) {
        pollfd p{port->handle(), POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(port->handle(), buf, sizeof buf);
        if (n > 0) {
            got.append(buf, n);
            quiet.restart();
        } else {
            hungUp = true;
        }
    }
    QCOMPARE(hungUp, hangUp);
    QCOMPARE(logger.isHungUp(), hangUp);
    const std::string sent = data.substr(0, std::size_t(std::min<long long>(after, (long long)data.size())));
    const QByteArray head = "#download" + QByteArray::number(qulonglong(data.size() + 254) / 255, 16) + "\r\n";
    QCOMPARE(got.size(), head.size() + qsizetype(sent.size()));
    QVERIFY(got == head + QByteArray::fromStdString(sent));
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

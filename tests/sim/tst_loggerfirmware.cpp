// The simulated logger's side of a firmware upgrade beyond its plain line
// answers: replies chosen line by line, lines without a line feed, and the
// record of the firmware bytes.
#include "SimulatedLogger.h"
#include "SlavePort.h"

#include <QProcess>
#include <QtTest>

namespace {

const int kReplyMs = 3000;
const int kQuietMs = 300;

QByteArray pathOf(const SimulatedLogger &logger)
{
    return QByteArray::fromStdString(logger.devicePath());
}

} // namespace

class TestLoggerFirmware : public QObject
{
    Q_OBJECT

private slots:
    void chosenReplies_data();
    void chosenReplies();
    void linesWithoutLineFeed();
    void firmwareBytesAndLineSpeed();
    void programOptions();
};

void TestLoggerFirmware::chosenReplies_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<int>("errorAt");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QByteArrayList>("replies");

    QTest::newRow("mixed, then the usual") << QStringList{"@lok", "@LReady", "@LReady"} << 0 << 5
                                           << QByteArrayList{"@lok", "@LReady", "@LReady", "@lok", "@lok"};
    // A chosen end ends the upgrade: the next line starts a new one.
    QTest::newRow("chosen complete") << QStringList{"@lok", "@lcomplete", "@lok"} << 0 << 4
                                     << QByteArrayList{"@lok", "@lcomplete", "@lok", "@lcomplete"};
    QTest::newRow("chosen error") << QStringList{"@lerror"} << 0 << 2
                                  << QByteArrayList{"@lerror", "@lerror"};
    QTest::newRow("the error cue wins") << QStringList{"@lok", "@lok"} << 2 << 2
                                        << QByteArrayList{"@lok", "@lerror"};
}

void TestLoggerFirmware::chosenReplies()
{
    QFETCH(QStringList, chosen);
    QFETCH(int, errorAt);
    QFETCH(int, lineCount);
    QFETCH(QByteArrayList, replies);

    SimulatedLogger logger;
    std::vector<std::string> list;
    for (const QString &r : chosen)
        list.push_back(r.toStdString());
    logger.setFirmwareReplies(list);
    logger.setFirmwareErrorAt(errorAt);
    SlavePort port(pathOf(logger), B115200);
    QByteArrayList got;
    for (int i = 0; i < lineCount; ++i) {
        port.write("line\r\n");
        got += port.readLines(1, kReplyMs);
    }
    QCOMPARE(got, replies);
}

// A file's last line may go out without a line feed, and the program then
// waits for its reply, so a quiet line ends it.
void TestLoggerFirmware::linesWithoutLineFeed()
{
    SimulatedLogger logger;
    SlavePort port(pathOf(logger), B115200);
    const QByteArray unended(255, '\xa5');
    QElapsedTimer sinceWrite;
    sinceWrite.start();
    port.write(unended);
    QCOMPARE(port.readLines(1, kReplyMs), QByteArrayList{"@LReady"});
    QVERIFY(sinceWrite.elapsed() >= SimulatedLogger::firmwareLineGapMs - 5);
    port.write("rest\n");
    QCOMPARE(port.readLines(1, kReplyMs), QByteArrayList{"@lok"});
    port.write("ab");
    QCOMPARE(port.readLines(1, kReplyMs), QByteArrayList{"@lok"});

    const auto commands = logger.commands();
    QCOMPARE(commands.size(), size_t(3));
    QCOMPARE(QByteArray::fromStdString(commands[0].text), unended);
    QCOMPARE(commands[2].text, std::string("ab"));
    QCOMPARE(QByteArray::fromStdString(logger.firmwareReceived()), unended + "rest\nab");

    // At the command speed a half line waits for the rest, as before.
    SlavePort slow(pathOf(logger), B4800);
    slow.write("#ve");
    QVERIFY(logger.waitUntilRead(kReplyMs));
    QCOMPARE(slow.readFor(kQuietMs), QByteArray());
    slow.write("r\n");
    QCOMPARE(slow.readLines(2, kReplyMs).size(), qsizetype(2));
}

// Only firmware lines count as firmware bytes; clear() forgets them.
void TestLoggerFirmware::firmwareBytesAndLineSpeed()
{
    SimulatedLogger logger;
    {
        SlavePort port(pathOf(logger), B4800);
        QCOMPARE(logger.lineBaud(), 4800u);
        port.write("#ver\n");
        QCOMPARE(port.readLines(2, kReplyMs).size(), qsizetype(2));
    }
    SlavePort port(pathOf(logger), B115200);
    QCOMPARE(logger.lineBaud(), 115200u);
    port.write("one\n");
    port.readLines(1, kReplyMs);
    port.write("#ver\n"); // inside an upgrade a "#" line is firmware too
    port.readLines(1, kReplyMs);
    QCOMPARE(logger.firmwareReceived(), std::string("one\n#ver\n"));
    QCOMPARE(logger.received(), std::string("#ver\none\n#ver\n"));
    logger.clear();
    QCOMPARE(logger.firmwareReceived(), std::string());

    logger.setSilent(true);
    port.write("two\n");
    QVERIFY(logger.waitForCommands(1, kReplyMs));
    QCOMPARE(logger.firmwareReceived(), std::string());
}

void TestLoggerFirmware::programOptions()
{
    QProcess sim;
    sim.start(QStringLiteral(LOGGER_SIM_PATH),
              {"--firmware-complete-after", "3", "--firmware-error-at", "5"});
    QVERIFY(sim.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
    const QByteArray path = sim.readLine().trimmed();
    {
        SlavePort port(path, B115200);
        QByteArrayList got;
        for (int i = 0; i < 8; ++i) {
            port.write("line\n");
            got += port.readLines(1, kReplyMs);
        }
        // The error cue falls on a line the first upgrade never reached.
        QCOMPARE(got, (QByteArrayList{"@LReady", "@lok", "@lcomplete", "@LReady", "@lok",
                                      "@lcomplete", "@LReady", "@lok"}));
    }
    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 0);

    // Without options the end record completes the upgrade; with 0 no line does.
    for (const QStringList &args : {QStringList{}, QStringList{"--firmware-complete-after", "0"}}) {
        QProcess plain;
        plain.start(QStringLiteral(LOGGER_SIM_PATH), args);
        QVERIFY(plain.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(plain.canReadLine(), 10000);
        SlavePort port(plain.readLine().trimmed(), B115200);
        QByteArrayList got;
        for (const QByteArray line : {":0100000012ED\r\n", ":00000001FF\r\n"}) {
            port.write(line);
            got += port.readLines(1, kReplyMs);
        }
        QCOMPARE(got, (QByteArrayList{"@LReady", args.isEmpty() ? "@lcomplete" : "@lok"}));
        plain.terminate();
        QVERIFY(plain.waitForFinished(10000));
    }

    QProcess bad;
    bad.start(QStringLiteral(LOGGER_SIM_PATH), {"--firmware-error-at", "-1"});
    QVERIFY(bad.waitForFinished(10000));
    QCOMPARE(bad.exitCode(), 2);
}

QTEST_GUILESS_MAIN(TestLoggerFirmware)
#include "tst_loggerfirmware.moc"

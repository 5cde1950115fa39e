// The simulated logger, driven from the program's side of the pty with plain
// POSIX calls.
#include "SimulatedLogger.h"
#include "SlavePort.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

using Setup = std::function<void(SimulatedLogger &)>;
// Lets a test data column carry a callback, applied to a fresh logger before any port opens.
Q_DECLARE_METATYPE(Setup)

namespace {

const int kReplyMs = 3000; // generous: a loaded CI machine
const int kQuietMs = 300;  // how long "no answer" is watched for

QByteArray pathOf(const SimulatedLogger &logger)
{
    return QByteArray::fromStdString(logger.devicePath());
}

// Latin-1 bytes, the type readLines returns, so lists compare directly.
QByteArrayList toList(const QStringList &lines)
{
    QByteArrayList out;
    for (const QString &l : lines)
        out.append(l.toLatin1());
    return out;
}

// The bytes that wait unread for the program on its side of the line.
int unreadOn(const SlavePort &port)
{
    // FIONREAD gives the bytes waiting to be read; a failed ioctl gives -1, which never passes a
    // ">= 4000" check.
    int count = 0;
    return ::ioctl(port.handle(), FIONREAD, &count) == 0 ? count : -1;
}

std::vector<std::string> toStd(const QStringList &lines)
{
    std::vector<std::string> out;
    for (const QString &l : lines)
        out.push_back(l.toStdString());
    return out;
}

} // namespace

class tst_SimulatedLogger : public QObject
{
    Q_OBJECT

private slots:
    void speedOfTheProgramVisibleOnBothSides();
    void versionReply_data();
    void versionReply();
    void unanswered_data();
    void unanswered();
    void download_data();
    void download();
    void largeDownloadWhileNobodyReads();
    void eraseCompletesAfterItsTime();
    void eraseThatNeverCompletes();
    void eraseEmptiesTheMemory_data();
    void eraseEmptiesTheMemory();
    void answersOnlySomeCommands();
    void firmware_data();
    void firmware();
    void firmwareEndRecord_data();
    void firmwareEndRecord();
    void firmwareEndsWhenTheSpeedChanges();
    void reopenedPortRecordsEachSpeed();
    void silentRecordsButAnswersNothing();
    void heldRepliesWaitForTheRelease();
    void startsOverAfterItStopped();
    void hangUpIsSeenByTheProgram();
    void sendLineAndRaw();
    void receivedAndClear();
    void everythingWrittenIsReadOnceWaitedFor();
    void program();
    void programRejectsBadOptions();
    void programFloodsOnSignal();
};

// What the logger relies on: settings the program makes on its own slave
// descriptor are what tcgetattr shows on the master and on another slave fd.
void tst_SimulatedLogger::speedOfTheProgramVisibleOnBothSides()
{
    int master = -1, kept = -1;
    char name[128] = {};
    // The slave kept open for the whole loop shows whether a setting made through a second slave
    // fd reaches it.
    QCOMPARE(openpty(&master, &kept, name, nullptr, nullptr), 0);
    // Each speed differs from the one before, so a setting left over from the previous opening
    // would show.
    for (speed_t speed : {B4800, B115200, B9600}) {
        SlavePort program(name, speed);
        QVERIFY(program.isOpen());
        termios onMaster, onKept;
        QCOMPARE(tcgetattr(master, &onMaster), 0);
        QCOMPARE(tcgetattr(kept, &onKept), 0);
        QCOMPARE(cfgetospeed(&onMaster), speed);
        QCOMPARE(cfgetispeed(&onMaster), speed);
        // Only the output speed is checked on the kept fd; the master is checked both ways.
        QCOMPARE(cfgetospeed(&onKept), speed);
    }
    ::close(master);
    ::close(kept);
}

void tst_SimulatedLogger::versionReply_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("defaults") << Setup([](SimulatedLogger &) {})
                              << QStringList{"#Ver:V2.0", "#mem:1536KB x 2048KB"};
    QTest::newRow("version") << Setup([](SimulatedLogger &l) { l.setVersion("V3.1 beta"); })
                             << QStringList{"#Ver:V3.1 beta", "#mem:1536KB x 2048KB"};
    QTest::newRow("memory full") << Setup([](SimulatedLogger &l) { l.setMemory(0, 4096); })
                                 << QStringList{"#Ver:V2.0", "#mem:0KB x 4096KB"};
    QTest::newRow("memory text") << Setup([](SimulatedLogger &l) { l.setMemoryText("100.9KB x 200KB"); })
                                 << QStringList{"#Ver:V2.0", "#mem:100.9KB x 200KB"};
    // The list goes out line by line as given, out of order and with an empty line.
    QTest::newRow("replies wholesale")
        << Setup([](SimulatedLogger &l) { l.setVersionReplies({"#mem:1KB x 2KB", "", "#Ver:X"}); })
        << QStringList{"#mem:1KB x 2KB", "", "#Ver:X"};
    // An empty list sends nothing; the readFor check afterwards proves it.
    QTest::newRow("no replies") << Setup([](SimulatedLogger &l) { l.setVersionReplies({}); })
                                << QStringList{};
    // A single setter after a wholesale list brings the built replies back: "#Ver:X" is gone and
    // the default memory line returns.
    QTest::newRow("setter after wholesale")
        << Setup([](SimulatedLogger &l) {
               l.setVersionReplies({"#Ver:X"});
               l.setVersion("V9");
           })
        << QStringList{"#Ver:V9", "#mem:1536KB x 2048KB"};
}

void tst_SimulatedLogger::versionReply()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, expected);

    SimulatedLogger logger;
    setup(logger);
    // Opened after setup, so every setting is in place before the first command.
    SlavePort port(pathOf(logger), B4800);
    QVERIFY(port.isOpen());
    port.write("#ver\n");

    QCOMPARE(port.readLines(expected.size(), kReplyMs), toList(expected));
    // Exactly the expected lines: nothing more comes within kQuietMs.
    QCOMPARE(port.readFor(kQuietMs), QByteArray());
    // Waited for before commands() so the record surely holds the line.
    QVERIFY(logger.waitForCommands(1, kReplyMs));
    const auto commands = logger.commands();
    QCOMPARE(commands.size(), size_t(1));
    // The recorded text keeps its line feed.
    QCOMPARE(commands[0].text, std::string("#ver\n"));
    QCOMPARE(commands[0].baud, 4800u);
    QVERIFY(commands[0].answered);
}

// A command at the wrong speed, an unknown line or a firmware line at the
// command speed is recorded and gets no answer.
void tst_SimulatedLogger::unanswered_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<unsigned>("baud");
    QTest::addColumn<QByteArray>("line");

    // "#ver" is answered only at 4800; "#erase" and "#down" likewise need their own speed and, for
    // the 115200 "#down", a "#connect" first.
    QTest::newRow("#ver at 9600") << int(B9600) << 9600u << QByteArray("#ver\n");
    QTest::newRow("#ver at 115200") << int(B115200) << 115200u << QByteArray("#ver\n");
    QTest::newRow("#erase at 115200") << int(B115200) << 115200u << QByteArray("#erase\n");
    QTest::newRow("#erase at 9600") << int(B9600) << 9600u << QByteArray("#erase\n");
    QTest::newRow("#down at 115200 without #connect") << int(B115200) << 115200u << QByteArray("#down\n");
    QTest::newRow("#down at 9600") << int(B9600) << 9600u << QByteArray("#down\n");
    QTest::newRow("firmware line at 4800") << int(B4800) << 4800u << QByteArray("\x12\x34:abc\r\n");
    // Case matters and a CR before the line feed makes the line a different one, so neither is
    // answered.
    QTest::newRow("capital #VER") << int(B4800) << 4800u << QByteArray("#VER\n");
    QTest::newRow("#ver with CR") << int(B4800) << 4800u << QByteArray("#ver\r\n");
}

void tst_SimulatedLogger::unanswered()
{
    QFETCH(int, speed);
    QFETCH(unsigned, baud);
    QFETCH(QByteArray, line);

    SimulatedLogger logger;
    SlavePort port(pathOf(logger), speed_t(speed));
    port.write(line);
    // Waiting for the record first means the silence that follows is not just a slow reply.
    QVERIFY(logger.waitForCommands(1, kReplyMs));
    QCOMPARE(port.readFor(kQuietMs), QByteArray());
    const auto commands = logger.commands();
    QCOMPARE(commands.size(), size_t(1));
    QCOMPARE(QByteArray::fromStdString(commands[0].text), line);
    QCOMPARE(commands[0].baud, baud);
    QVERIFY(!commands[0].answered);
}

void tst_SimulatedLogger::download_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("countHex"); // null: the logger's own count
    QTest::addColumn<QString>("announced");

    const QString rmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
    QTest::newRow("no data") << QStringList{} << QString() << "#download0";
    // 253 + "\r\n" is exactly one 255-byte block; one byte more is two.
    QTest::newRow("one full block") << QStringList{QString(253, 'x')} << QString() << "#download1";
    // 254 + 2 = 256 bytes, one past a block, so two blocks.
    QTest::newRow("just over a block") << QStringList{QString(254, 'x')} << QString() << "#download2";
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many << QString(70, 'a'); // 300 * 72 = 21600 bytes -> 85 blocks = 0x55
    QTest::newRow("lower-case hex") << many << QString() << "#download55";
    // 70 + 24 + 2 = 96 bytes on the wire, one block; joined sentences and an empty line go out
    // unchanged.
    QTest::newRow("sentences") << QStringList{rmc, "$GPGGA,1*00$GPRMC,2*00", ""} << QString()
                               << "#download1";
    // The override goes out verbatim, even when it is not hexadecimal.
    QTest::newRow("count overridden") << QStringList{rmc} << "ZZ" << "#downloadZZ";
    // An empty but not null string gives "#download" with no count.
    QTest::newRow("count empty") << QStringList{rmc} << "" << "#download";
}

// "#down" at 4800 -> "#connect"; the program re-opens at 115200 and sends
// "#down" again -> the announcement, the data lines and the end line.
void tst_SimulatedLogger::download()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, countHex);
    QFETCH(QString, announced);

    SimulatedLogger logger;
    logger.setDownloadLines(toStd(lines));
    // isNull, not isEmpty, so the empty-count row still sets its override.
    if (!countHex.isNull())
        logger.setDownloadCountHex(countHex.toStdString());
    {
        // This opening's scope ends before the 115200 one starts.
        SlavePort port(pathOf(logger), B4800);
        port.write("#down\n");
        QCOMPARE(port.readLines(1, kReplyMs), QByteArrayList{"#connect"});
    }
    SlavePort port(pathOf(logger), B115200);
    port.write("#down\n");
    QByteArrayList expected{announced.toLatin1()};
    expected += toList(lines);
    expected += "#downcomplete";
    QCOMPARE(port.readLines(expected.size(), 10000), expected);
    QCOMPARE(port.readFor(kQuietMs), QByteArray());

    const auto commands = logger.commands();
    QCOMPARE(commands.size(), size_t(2));
    QCOMPARE(commands[0].baud, 4800u);
    QCOMPARE(commands[1].baud, 115200u);
    // Both halves of the handshake are recorded, each with its own speed, and both answered.
    QVERIFY(commands[0].answered && commands[1].answered);

    // The handshake is spent: another "#down" at 115200 gets nothing.
    port.write("#down\n");
    // The third "#down" is on record before the silence is checked.
    QVERIFY(logger.waitForCommands(3, kReplyMs));
    QCOMPARE(port.readFor(kQuietMs), QByteArray());
}

// Far more than the pty buffers hold: the logger must neither block nor drop
// bytes while the program is not reading, and must still answer meanwhile.
void tst_SimulatedLogger::largeDownloadWhileNobodyReads()
{
    SimulatedLogger logger;
    // 3000 lines of 78 bytes, 80 on the wire: 240000 bytes in all.
    std::vector<std::string> lines(3000, std::string(78, 'n'));
    logger.setDownloadLines(lines);
    {
        SlavePort port(pathOf(logger), B4800);
        port.write("#down\n");
        QCOMPARE(port.readLines(1, kReplyMs), QByteArrayList{"#connect"});
    }
    SlavePort port(pathOf(logger), B115200);
    port.write("#down\n");
    // The second "#down" must be taken before the unread bytes are watched.
    QVERIFY(logger.waitForCommands(2, kReplyMs));
    // The line filled up: the program's side holds a whole read buffer
    // unread (4 KB on Linux).
    QTRY_VERIFY_WITH_TIMEOUT(unreadOn(port) >= 4000, 10000);
    // Sent while the download still fills the line; it must arrive only after "#downcomplete".
    logger.sendLine("late");

    // The announcement, the end line and "late" come on top of the data lines.
    const QByteArrayList got = port.readLines(int(lines.size()) + 3, 20000);
    QCOMPARE(got.size(), qsizetype(lines.size()) + 3);
    // 240000 bytes over 255-byte blocks, rounded up, is 942 blocks, which is 3ae in hexadecimal.
    QCOMPARE(got.first(), QByteArray("#download") + QByteArray::number(qulonglong(3000 * 80 + 254) / 255, 16));
    QCOMPARE(got[1], QByteArray(78, 'n'));
    // Index lines.size() is the last data line, since index 0 is the announcement.
    QCOMPARE(got[qsizetype(lines.size())], QByteArray(78, 'n'));
    QCOMPARE(got[qsizetype(lines.size()) + 1], QByteArray("#downcomplete"));
    QCOMPARE(got.last(), QByteArray("late"));
}

void tst_SimulatedLogger::eraseCompletesAfterItsTime()
{
    const int eraseMs = 700;
    SimulatedLogger logger;
    logger.setEraseMs(eraseMs);
    SlavePort port(pathOf(logger), B4800);
    QElapsedTimer sinceWrite;
    sinceWrite.start();
    port.write("#erase\n");

    QCOMPARE(port.readLines(1, kReplyMs), QByteArrayList{"#StartErase"});
    // The end cannot come before its time; only the lower bound is exact.
    const QByteArrayList early = port.readLines(1, int(qMax<qint64>(0, eraseMs - 200 - sinceWrite.elapsed())));
    QVERIFY2(early.isEmpty(), early.value(0).constData());
    // The end may take up to kReplyMs past its time.
    QCOMPARE(port.readLines(1, eraseMs + kReplyMs), QByteArrayList{"#erasecomplete"});
    QVERIFY(sinceWrite.elapsed() >= eraseMs);

    // Meanwhile the logger still answers.
    port.write("#ver\n");
    QCOMPARE(port.readLines(2, kReplyMs).size(), qsizetype(2));
}

void tst_SimulatedLogger::eraseThatNeverCompletes()
{
    SimulatedLogger logger;
    // -1: the erase starts and never ends.
    logger.setEraseMs(-1);
    SlavePort port(pathOf(logger), B4800);
    port.write("#erase\n");
    QCOMPARE(port.readLines(1, kReplyMs), QByteArrayList{"#StartErase"});
    // A full second without "#erasecomplete".
    QCOMPARE(port.readFor(1000), QByteArray());
}

void tst_SimulatedLogger::eraseEmptiesTheMemory_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("default figures") << Setup([](SimulatedLogger &) {}) << QByteArray("#mem:1536KB x 2048KB")
                                     << QByteArray("#mem:2048KB x 2048KB");
    // After an erase free equals total, e.g. 100 of 4096 becomes 4096 of 4096.
    QTest::newRow("figures set") << Setup([](SimulatedLogger &l) { l.setMemory(100, 4096); })
                                 << QByteArray("#mem:100KB x 4096KB") << QByteArray("#mem:4096KB x 4096KB");
    // A text it cannot read as figures stays as it was set.
    QTest::newRow("text set") << Setup([](SimulatedLogger &l) { l.setMemoryText("100.9KB x 200KB"); })
                              << QByteArray("#mem:100.9KB x 200KB") << QByteArray("#mem:100.9KB x 200KB");
}

// After an erase the memory shows empty and a download brings nothing.
void tst_SimulatedLogger::eraseEmptiesTheMemory()
{
    QFETCH(Setup, setup);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    SimulatedLogger logger;
    setup(logger);
    // Lines set before the erase, so the later "#download0" shows the erase emptied them.
    logger.setDownloadLines({"$GPGGA,1*00", "$GPRMC,2*00"});
    logger.setEraseMs(20);
    SlavePort port(pathOf(logger), B4800);
    port.write("#ver\n");
    QCOMPARE(port.readLines(2, kReplyMs), (QByteArrayList{"#Ver:V2.0", before}));
    port.write("#erase\n");
    QCOMPARE(port.readLines(2, kReplyMs), (QByteArrayList{"#StartErase", "#erasecomplete"}));
    port.write("#ver\n");
    QCOMPARE(port.readLines(2, kReplyMs), (QByteArrayList{"#Ver:V2.0", after}));

    port.write("#down\n");
    // The 4800 port stays open while the 115200 one opens; the handshake still holds.
    QCOMPARE(port.readLines(1, kReplyMs), QByteArrayList{"#connect"});
    SlavePort fast(pathOf(logger), B115200);
    fast.write("#down\n");
    QCOMPARE(fast.readLines(2, kReplyMs), (QByteArrayList{"#download0", "#downcomplete"}));
    QCOMPARE(fast.readFor(kQuietMs), QByteArray());
}

void tst_SimulatedLogger::answersOnlySomeCommands()
{
    SimulatedLogger logger;
    // Matched on the whole line, line feed included.
    logger.setUnanswered({"#ver\n"});
    SlavePort port(pathOf(logger), B4800);
    port.write("#ver\n");
    QVERIFY(logger.waitForCommands(1, kReplyMs));
    QCOMPARE(port.readFor(kQuietMs), QByteArray());
    port.write("#erase\n");
    QCOMPARE(port.readLines(1, kReplyMs), QByteArrayList{"#StartErase"});
    QVERIFY(logger.waitForCommands(2, kReplyMs));
    // Each command keeps its own answered flag: the first "#ver" unanswered, the "#erase"
    // answered.
    QVERIFY(!logger.commands()[0].answered);
    QVERIFY(logger.commands()[1].answered);

    // An empty list answers everything again.
    logger.setUnanswered({});
    port.write("#ver\n");
    QCOMPARE(port.readLines(2, kReplyMs).size(), qsizetype(2));
}

void tst_SimulatedLogger::firmware_data()
{
    QTest::addColumn<int>("errorAt");
    QTest::addColumn<int>("completeAfter");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QStringList>("replies");

    // Zero for either cue means none set: every line after the first gets "@lok".
    QTest::newRow("no end set") << 0 << 0 << 4 << QStringList{"@LReady", "@lok", "@lok", "@lok"};
    QTest::newRow("complete after 3") << 0 << 3 << 3 << QStringList{"@LReady", "@lok", "@lcomplete"};
    QTest::newRow("complete after 1") << 0 << 1 << 1 << QStringList{"@lcomplete"};
    QTest::newRow("error at 2") << 2 << 0 << 2 << QStringList{"@LReady", "@lerror"};
    QTest::newRow("error at 1") << 1 << 5 << 1 << QStringList{"@lerror"};
    // Each upgrade counts from 1, so the next line starts a new one.
    QTest::newRow("new upgrade after complete")
        << 0 << 2 << 4 << QStringList{"@LReady", "@lcomplete", "@LReady", "@lcomplete"};
    QTest::newRow("new upgrade after error") << 2 << 0 << 3 << QStringList{"@LReady", "@lerror", "@LReady"};
}

// Firmware lines are arbitrary bytes up to "\n" (a "\r" before it is part of
// the line); the program sends the next one when a reply comes.
void tst_SimulatedLogger::firmware()
{
    QFETCH(int, errorAt);
    QFETCH(int, completeAfter);
    QFETCH(int, lineCount);
    QFETCH(QStringList, replies);

    SimulatedLogger logger;
    logger.setFirmwareErrorAt(errorAt);
    logger.setFirmwareCompleteAfter(completeAfter);
    SlavePort port(pathOf(logger), B115200);
    // At 115200 "#" commands and "@lok"-like bytes are firmware lines too; the list cycles once
    // lineCount passes five.
    const QByteArrayList lines{":10000000\x01\x02\xff\r\n", "#down\n", "\x7f@lok\n", "#ver\r\n", "x\n"};

    QByteArrayList got;
    QByteArray sent;
    for (int i = 0; i < lineCount; ++i) {
        const QByteArray line = lines[i % lines.size()];
        port.write(line);
        sent += line;
        got += port.readLines(1, kReplyMs);
    }
    QCOMPARE(got, toList(replies));
    QCOMPARE(port.readFor(kQuietMs), QByteArray());
    // received() holds exactly the bytes written, CRs and 0xff bytes included.
    QCOMPARE(QByteArray::fromStdString(logger.received()), sent);
    // Every firmware line is recorded at 115200 and counted as answered.
    for (const auto &c : logger.commands()) {
        QCOMPARE(c.baud, 115200u);
        QVERIFY(c.answered);
    }
}

void tst_SimulatedLogger::firmwareEndRecord_data()
{
    QTest::addColumn<int>("errorAt");
    QTest::addColumn<int>("completeAfter");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QStringList>("replies");

    const QByteArray data = ":10000000E18B6400F2FE8A129646139D8E9E26E7CF\r\n";
    // The default mode: without a count set, the end record completes the upgrade.
    const int atEnd = SimulatedLogger::completeAtEndRecord;
    QTest::newRow("CR LF") << 0 << atEnd << QByteArrayList{data, data, ":00000001FF\r\n"}
                           << QStringList{"@LReady", "@lok", "@lcomplete"};
    QTest::newRow("LF") << 0 << atEnd << QByteArrayList{data, ":00000001FF\n"}
                        << QStringList{"@LReady", "@lcomplete"};
    // The last line of a file may end without a line feed.
    QTest::newRow("no line end") << 0 << atEnd << QByteArrayList{data, ":00000001FF"}
                                 << QStringList{"@LReady", "@lcomplete"};
    QTest::newRow("the first line") << 0 << atEnd << QByteArrayList{":00000001FF\r\n"}
                                    << QStringList{"@lcomplete"};
    // The next line starts a new upgrade.
    QTest::newRow("again") << 0 << atEnd << QByteArrayList{":00000001FF\n", data, ":00000001FF\n"}
                           << QStringList{"@lcomplete", "@LReady", "@lcomplete"};
    // Trailing bytes or a leading space make a line that is not the end record, so it gets "@lok";
    // only the exact line completes.
    QTest::newRow("more than the end record")
        << 0 << atEnd << QByteArrayList{data, ":00000001FF00\r\n", " :00000001FF\r\n", ":00000001FF\r\n"}
        << QStringList{"@LReady", "@lok", "@lok", "@lcomplete"};
    QTest::newRow("the error cue wins") << 2 << atEnd << QByteArrayList{data, ":00000001FF\r\n"}
                                        << QStringList{"@LReady", "@lerror"};
    // Setting 0 turns off completion at the end record as well.
    QTest::newRow("complete after 0: never") << 0 << 0 << QByteArrayList{data, ":00000001FF\r\n", data}
                                             << QStringList{"@LReady", "@lok", "@lok"};
    // A count replaces the end-record rule: the end record gets "@lok" and the third line
    // completes.
    QTest::newRow("complete after 3 instead") << 0 << 3 << QByteArrayList{data, ":00000001FF\r\n", data}
                                              << QStringList{"@LReady", "@lok", "@lcomplete"};
}

// By default the logger completes the upgrade when the image's end record
// arrives, as it holds the whole image then.
void tst_SimulatedLogger::firmwareEndRecord()
{
    QFETCH(int, errorAt);
    QFETCH(int, completeAfter);
    QFETCH(QByteArrayList, lines);
    QFETCH(QStringList, replies);

    SimulatedLogger logger;
    logger.setFirmwareErrorAt(errorAt);
    // The end-record mode is the logger's default, so the setter is called only for other values.
    if (completeAfter != SimulatedLogger::completeAtEndRecord)
        logger.setFirmwareCompleteAfter(completeAfter);
    SlavePort port(pathOf(logger), B115200);
    QByteArrayList got;
    for (const QByteArray &line : lines) {
        port.write(line);
        got += port.readLines(1, kReplyMs);
    }
    QCOMPARE(got, toList(replies));
    QCOMPARE(port.readFor(kQuietMs), QByteArray());
}

// A line at another speed ends the upgrade: the "#" commands mean themselves
// again, and the next firmware line starts a new upgrade.
void tst_SimulatedLogger::firmwareEndsWhenTheSpeedChanges()
{
    SimulatedLogger logger;
    {
        SlavePort port(pathOf(logger), B115200);
        port.write("line 1\n");
        QCOMPARE(port.readLines(1, kReplyMs), QByteArrayList{"@LReady"});
        port.write("line 2\n");
        QCOMPARE(port.readLines(1, kReplyMs), QByteArrayList{"@lok"});
    }
    {
        SlavePort port(pathOf(logger), B4800);
        port.write("#ver\n");
        QCOMPARE(port.readLines(2, kReplyMs).size(), qsizetype(2));
    }
    SlavePort port(pathOf(logger), B115200);
    port.write("line 1\n");
    QCOMPARE(port.readLines(1, kReplyMs), QByteArrayList{"@LReady"});
}

// The program closes and re-opens the port before every action; the logger
// reads the speed afresh for every line.
void tst_SimulatedLogger::reopenedPortRecordsEachSpeed()
{
    SimulatedLogger logger;
    const QList<speed_t> speeds{B4800, B115200, B4800, B9600, B4800, B4800};
    // The bauds the record should show, one per entry in speeds.
    const std::vector<unsigned> bauds{4800, 115200, 4800, 9600, 4800, 4800};
    for (qsizetype i = 0; i < speeds.size(); ++i) {
        const speed_t speed = speeds[i];
        SlavePort port(pathOf(logger), speed);
        QVERIFY(port.isOpen());
        port.write("#ver\n");
        // Taken before the next opening sets its speed.
        QVERIFY(logger.waitForCommands(size_t(i) + 1, kReplyMs));
        // Only 4800 is answered, so other speeds are watched for kQuietMs only.
        const QByteArrayList lines = port.readLines(2, speed == B4800 ? kReplyMs : kQuietMs);
        QCOMPARE(lines.size(), qsizetype(speed == B4800 ? 2 : 0));
    }
    const auto commands = logger.commands();
    QCOMPARE(commands.size(), bauds.size());
    for (size_t i = 0; i < bauds.size(); ++i) {
        QCOMPARE(commands[i].baud, bauds[i]);
        // answered only where the baud is 4800.
        QCOMPARE(commands[i].answered, bauds[i] == 4800);
    }
}

void tst_SimulatedLogger::silentRecordsButAnswersNothing()
{
    SimulatedLogger logger;
    logger.setSilent(true);
    {
        SlavePort port(pathOf(logger), B4800);
        // One write with three lines is recorded as three commands.
        port.write("#ver\n#down\n#erase\n");
        QVERIFY(logger.waitForCommands(3, kReplyMs));
        QCOMPARE(port.readFor(kQuietMs), QByteArray());
    }
    QCOMPARE(logger.received(), std::string("#ver\n#down\n#erase\n"));
    for (const auto &c : logger.commands())
        QVERIFY(!c.answered);

    // Injected replies still go out, and speaking again works.
    logger.setSilent(false);
    SlavePort port(pathOf(logger), B4800);
    logger.sendLine("#connect");
    QCOMPARE(port.readLines(1, kReplyMs), QByteArrayList{"#connect"});
    port.write("#ver\n");
    QCOMPARE(port.readLines(2, kReplyMs).size(), qsizetype(2));
}

// A held logger takes its commands and answers them in order once released,
// the download's stream included.
void tst_SimulatedLogger::heldRepliesWaitForTheRelease()
{
    SimulatedLogger logger;
    logger.setDownloadLines({"$GPRMC,1", "$GPRMC,2"});
    // While held, commands are recorded but their replies wait.
    logger.holdReplies(true);
    {
        SlavePort port(pathOf(logger), B4800);
        port.write("#ver\n#down\n");
        QVERIFY(logger.waitForCommands(2, kReplyMs));
        QCOMPARE(port.readFor(kQuietMs), QByteArray());
        logger.holdReplies(false);
        // Released replies keep the order of their commands, "#connect" last.
        QCOMPARE(port.readLines(3, kReplyMs),
                 (QByteArrayList{"#Ver:V2.0", "#mem:1536KB x 2048KB", "#connect"}));
    }
    logger.holdReplies(true);
    SlavePort port(pathOf(logger), B115200);
    port.write("#down\n");
    QVERIFY(logger.waitForCommands(3, kReplyMs));
    QCOMPARE(port.readFor(kQuietMs), QByteArray());
    logger.holdReplies(false);
    // The download stream is held too and comes whole once released.
    QCOMPARE(port.readLines(4, kReplyMs),
             (QByteArrayList{"#download1", "$GPRMC,1", "$GPRMC,2", "#downcomplete"}));
}

// A logger that died in the middle of a download answers again once it
// has started over, and sends nothing of the download it gave up.
void tst_SimulatedLogger::startsOverAfterItStopped()
{
    SimulatedLogger logger;
    logger.setDownloadLines({"$GPRMC,1", "$GPRMC,2"});
    // "$GPRMC,1" with CR LF is exactly 10 bytes, so the first line arrives whole and nothing after
    // it.
    logger.setStopAfterDataBytes(10);
    {
        SlavePort slow(pathOf(logger), B4800);
        slow.write("#down\n");
        QCOMPARE(slow.readLines(1, kReplyMs), QByteArrayList{"#connect"});
    }
    {
        SlavePort fast(pathOf(logger), B115200);
        fast.write("#down\n");
        QCOMPARE(fast.readLines(2, kReplyMs), (QByteArrayList{"#download1", "$GPRMC,1"}));
    }
    SlavePort port(pathOf(logger), B4800);
    port.write("#ver\n");
    // The stopped logger records the command yet answers nothing until startOver().
    QVERIFY(logger.waitForCommands(3, kReplyMs));
    QCOMPARE(port.readFor(kQuietMs), QByteArray());
    logger.startOver();
    port.write("#ver\n");
    QCOMPARE(port.readLines(2, kReplyMs), (QByteArrayList{"#Ver:V2.0", "#mem:1536KB x 2048KB"}));
}

void tst_SimulatedLogger::hangUpIsSeenByTheProgram()
{
    SimulatedLogger logger;
    SlavePort port(pathOf(logger), B4800);
    port.write("#ver\n");
    QCOMPARE(port.readLines(2, kReplyMs).size(), qsizetype(2));

    logger.hangUp();
    pollfd p{port.handle(), POLLIN, 0};
    // The program's side sees the hang-up as POLLHUP, and a read then gives 0 or -1.
    QCOMPARE(::poll(&p, 1, kReplyMs), 1);
    QVERIFY(p.revents & POLLHUP);
    char c;
    QVERIFY(::read(port.handle(), &c, 1) <= 0);

    // Nothing breaks afterwards: sends are dropped, a second hang-up is a no-op.
    logger.sendLine("#Ver:X");
    logger.hangUp();
    // Sending and hanging up again after the hang-up must return normally; devicePath() is still
    // callable afterwards.
    QCOMPARE(logger.devicePath(), pathOf(logger).toStdString());
}

void tst_SimulatedLogger::sendLineAndRaw()
{
    SimulatedLogger logger;
    SlavePort port(pathOf(logger), B4800);
    // sendRaw adds nothing, sendLine adds the line end, so "#Ver:" and "V1" arrive as one line.
    logger.sendRaw("#Ver:");
    logger.sendLine("V1");
    // The length is given because the literal starts with a NUL.
    logger.sendRaw(QByteArray("\0\xff\r\n", 4).toStdString());
    QCOMPARE(port.readLines(2, kReplyMs), (QByteArrayList{"#Ver:V1", QByteArray("\0\xff", 2)}));
    // What the logger sends is never recorded as a command.
    QVERIFY(logger.commands().empty());
}

// received() holds every byte; clear() forgets, but a line half received
// still completes.
void tst_SimulatedLogger::receivedAndClear()
{
    SimulatedLogger logger;
    SlavePort port(pathOf(logger), B4800);
    // "#do" has no line feed yet, so only "#ver" is a command.
    port.write("#ver\n#do");
    QVERIFY(logger.waitForCommands(1, kReplyMs));
    // Retried, since the half line's bytes may reach the record after the command does.
    QTRY_COMPARE(logger.received(), std::string("#ver\n#do"));
    QCOMPARE(port.readLines(2, kReplyMs).size(), qsizetype(2));

    logger.clear();
    QCOMPARE(logger.received(), std::string());
    QVERIFY(logger.commands().empty());
    // The pending "#do" survives clear() and with "wn\n" makes "#down\n", while received() holds
    // only the bytes since.
    port.write("wn\n");
    QVERIFY(logger.waitForCommands(1, kReplyMs));
    QCOMPARE(logger.commands()[0].text, std::string("#down\n"));
    QCOMPARE(port.readLines(1, kReplyMs), QByteArrayList{"#connect"});
    QCOMPARE(logger.received(), std::string("wn\n"));
}

// What the program wrote is on record once waitUntilRead() returns, however
// soon after the write it is called: each of many short lines, a write far
// larger than the line holds, and on every logger at once. A hung-up
// logger has nothing left to read.
void tst_SimulatedLogger::everythingWrittenIsReadOnceWaitedFor()
{
    SimulatedLogger logger;
    SlavePort port(pathOf(logger), B4800);
    QByteArray sent;
    for (int i = 1; i <= 50; ++i) {
        const QByteArray line = "line " + QByteArray::number(i) + "\n";
        port.write(line);
        sent += line;
        // Waited for after each short write, however soon it follows.
        QVERIFY(logger.waitUntilRead(kReplyMs));
        QCOMPARE(QByteArray::fromStdString(logger.received()), sent);
        QCOMPARE(logger.commands().size(), size_t(i));
    }
    // Far more than the line holds at once, so it is read in many pieces.
    const QByteArray large(200000, 'x');
    port.write(large);
    sent += large;
    QVERIFY(logger.waitUntilRead(kReplyMs));
    QVERIFY(QByteArray::fromStdString(logger.received()) == sent);

    SimulatedLogger other;
    SlavePort otherPort(pathOf(other), B4800);
    otherPort.write("#ver\n");
    port.write("\n");
    // One static wait covers both loggers; the lone "\n" is the first logger's 51st command.
    QVERIFY(SimulatedLogger::waitUntilAllHaveRead(kReplyMs));
    QCOMPARE(other.commands().size(), size_t(1));
    QCOMPARE(logger.commands().size(), size_t(51));

    logger.hangUp();
    // A hung-up logger has nothing to read, so even a zero wait succeeds.
    QVERIFY(logger.waitUntilRead(0));
}

void tst_SimulatedLogger::program()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile nmea(dir.filePath("track.nmea"));
    QVERIFY(nmea.open(QIODevice::WriteOnly));
    // One line ends in CR LF and one in a bare LF; both come out as plain lines.
    nmea.write("$GPRMC,1*00\r\n$GPGGA,2*00\n");
    nmea.close();

    QProcess sim;
    sim.start(LOGGER_SIM_PATH, {"--version", "V7 test", "--free", "0", "--total", "4096",
                                "--nmea", nmea.fileName(), "--erase-ms", "50",
                                "--download-line-feeds", "3"});
    QVERIFY(sim.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
    const QByteArray path = sim.readLine().trimmed();
    QVERIFY(path.startsWith("/dev/"));
    {
        SlavePort port(path, B4800);
        QVERIFY(port.isOpen());
        port.write("#ver\n");
        // --free 0 and --total 4096 give this memory line.
        QCOMPARE(port.readLines(2, kReplyMs), (QByteArrayList{"#Ver:V7 test", "#mem:0KB x 4096KB"}));
        port.write("#down\n");
        QCOMPARE(port.readLines(1, kReplyMs), QByteArrayList{"#connect"});
    }
    {
        SlavePort port(path, B115200);
        port.write("#down\n");
        // readLines keeps bare line feeds inside a line, so the three from --download-line-feeds
        // show at the head of the end line.
        QCOMPARE(port.readLines(4, kReplyMs),
                 (QByteArrayList{"#download1", "$GPRMC,1*00", "$GPGGA,2*00", "\n\n\n#downcomplete"}));
    }
    // The erase empties the memory it was given; the line feeds stay cued.
    SlavePort port(path, B4800);
    port.write("#erase\n");
    QCOMPARE(port.readLines(2, kReplyMs), (QByteArrayList{"#StartErase", "#erasecomplete"}));
    port.write("#ver\n");
    QCOMPARE(port.readLines(2, kReplyMs), (QByteArrayList{"#Ver:V7 test", "#mem:4096KB x 4096KB"}));
    port.write("#down\n");
    QCOMPARE(port.readLines(1, kReplyMs), QByteArrayList{"#connect"});
    SlavePort fast(path, B115200);
    fast.write("#down\n");
    // After the erase only the three line feeds are data; 3 bytes make one block, hence
    // "#download1".
    QCOMPARE(fast.readLines(2, kReplyMs), (QByteArrayList{"#download1", "\n\n\n#downcomplete"}));

    sim.terminate(); // SIGTERM
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    // SIGTERM ends the program normally with code 0.
    QCOMPARE(sim.exitCode(), 0);
}

void tst_SimulatedLogger::programRejectsBadOptions()
{
    // Each bad option or unreadable file must give a non-zero exit and print no device path.
    for (const QStringList &args : {QStringList{"--free", "many"}, QStringList{"--bogus"},
                                    QStringList{"--download-line-feeds", "-1"},
                                    QStringList{"--signal-line-feeds", "x"},
                                    QStringList{"--nmea", "/nonexistent/track.nmea"}}) {
        QProcess sim;
        sim.start(LOGGER_SIM_PATH, args);
        QVERIFY(sim.waitForFinished(10000));
        QVERIFY2(sim.exitCode() != 0, qPrintable(args.join(' ')));
        QVERIFY(sim.readAllStandardOutput().isEmpty());
    }
}

void tst_SimulatedLogger::programFloodsOnSignal()
{
    QProcess sim;
    sim.start(LOGGER_SIM_PATH, {"--signal-line-feeds", "70000"});
    QVERIFY(sim.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
    SlavePort port(sim.readLine().trimmed(), B4800);
    QVERIFY(port.isOpen());

    // Each SIGUSR1 sends the flood once.
    for (int round = 0; round < 2; ++round) {
        // SIGUSR1 asks for the flood of line feeds.
        QVERIFY(::kill(pid_t(sim.processId()), SIGUSR1) == 0);
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        // Read in 50 ms slices until all 70000 bytes have come or 10 s pass.
        while (got.size() < 70000 && clock.elapsed() < 10000)
            got += port.readFor(50);
        // A last quiet read, so any bytes past the 70000 would show in the comparison.
        got += port.readFor(200);
        // The second round proves each signal sends the flood again.
        QCOMPARE(got, QByteArray(70000, '\n'));
    }

    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_SimulatedLogger)
#include "tst_simulatedlogger.moc"

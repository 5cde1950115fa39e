#include "PtyLine.h"
#include "QAsyncSerial.h"
#include "ThreadStartFailure.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Collects the lines a port emits on an object of the test thread, the way
// the main window receives them: one queued call per line.
class LineLog
{
public:
    explicit LineLog(QAsyncSerial& port)
    {
        QObject::connect(&port, &QAsyncSerial::lineReceived, &receiver, [this](const QString& line) {
            if (QThread::currentThread() != receiver.thread())
                offThread = true;
            lines << line;
        });
    }

    QObject receiver;
    QStringList lines;
    bool offThread = false;
};

// The warnings logged while it lives, from any thread.
class WarningLog
{
public:
    WarningLog()
    {
        current.store(this);
        previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(previous);
        current.store(nullptr);
    }
    QStringList messages()
    {
        QMutexLocker lock(&mutex);
        return logged;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        WarningLog *log = current.load();
        if (type != QtWarningMsg || !log)
            return;
        QMutexLocker lock(&log->mutex);
        log->logged << message;
    }

    static std::atomic<WarningLog *> current;
    QtMessageHandler previous;
    QMutex mutex;
    QStringList logged;
};

std::atomic<WarningLog *> WarningLog::current{nullptr};

const QString droppedWarning = QStringLiteral("received line longer than 65536 characters dropped");

// The device writing a stream into the master from a thread of its own, as
// fast as the pty takes it; the master is made non-blocking so that a failed
// test can stop it.
class Device
{
public:
    Device(PtyLine &pty, const QByteArray &stream) : m_stream(stream), m_master(pty.master())
    {
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_thread = std::thread([this] { run(); });
    }
    ~Device()
    {
        m_stop = true;
        m_thread.join();
    }
    bool allSent() const { return m_sent == m_stream.size(); }

private:
    void run()
    {
        while (m_sent < m_stream.size() && !m_stop) {
            const qsizetype sent = m_sent;
            const ssize_t n = ::write(m_master, m_stream.constData() + sent, size_t(m_stream.size() - sent));
            if (n > 0) {
                m_sent = sent + n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            } else {
                pollfd pfd = {m_master, POLLOUT, 0};
                ::poll(&pfd, 1, 20);
            }
        }
    }

    const QByteArray m_stream;
    const int m_master;
    std::atomic<qsizetype> m_sent{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// count lines of length characters each, numbered, with their line feeds.
QByteArray numberedLines(int count, int length, int first = 0)
{
    QByteArray stream;
    for (int i = first; i < first + count; ++i)
        stream += QByteArray::number(i).rightJustified(length, '0') + '\n';
    return stream;
}

// The lines a port emits, counted on the reader thread as they go out, and
// those delivered to a receiver on the test thread, checked for their order.
class FlowLog
{
public:
    explicit FlowLog(QAsyncSerial& port)
    {
        // Both go with the receiver.
        QObject::connect(&port, &QAsyncSerial::lineReceived, &receiver,
                         [this](const QString&) { ++emitted; }, Qt::DirectConnection);
        QObject::connect(&port, &QAsyncSerial::lineReceived, &receiver, [this](const QString& line) {
            if (line.toInt() != received) {
                if (firstMismatch < 0) {
                    firstMismatch = received;
                    firstMismatchText = line;
                }
                ++mismatches;
            }
            ++received;
        });
    }

    // Sleeps, without running the event loop, until at least atLeast lines
    // have gone out and then none has for a while; the count then. What
    // comes later than that while is not seen: only a count that is too
    // high can go unnoticed on a slow machine, never one that is too low.
    int emittedOnceStill(int atLeast, int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (emitted < atLeast && clock.elapsed() < timeoutMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        int last = -1;
        QElapsedTimer still;
        while (clock.elapsed() < timeoutMs) {
            const int now = emitted;
            if (now != last) {
                last = now;
                still.start();
            } else if (still.elapsed() >= 300) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return last;
    }

    std::atomic<int> emitted{0};
    QObject receiver;
    int received = 0;
    int firstMismatch = -1;
    QString firstMismatchText;
    int mismatches = 0;
};

// How many lines of length characters a held-back reader emits before it
// reaches a bound.
int boundLines(int length)
{
    if (length == 0)
        return QAsyncSerial::maxLinesInFlight;
    const qsizetype byChars = (QAsyncSerial::maxCharsInFlight + length - 1) / length;
    return int(std::min<qsizetype>(QAsyncSerial::maxLinesInFlight, byChars));
}

// How many more the rest of that read (512 bytes) may bring.
int readLines(int length)
{
    return 512 / (length + 1) + 1;
}

} // namespace

class TestQAsyncSerial : public QObject
{
    Q_OBJECT

private slots:
    void linesAreCut_data();
    void linesAreCut();
    void closeDiscardsPartialLine();
    void openFailureTellsTheReason_data();
    void openFailureTellsTheReason();
    void writeSendsLatin1_data();
    void writeSendsLatin1();
    void failuresAreQuiet();
    void destroyingOpenPortIsPrompt();
    void burstArrivesInOrder();
    void readerWaitsForAHeldBackReceiver_data();
    void readerWaitsForAHeldBackReceiver();
    void closeWhileTheReaderWaitsIsPrompt();
    void closeWhileTheReaderWaitsLeavesTheRestUnread();
    void boundHoldsAcrossReopening();
};

void TestQAsyncSerial::linesAreCut_data()
{
    // Each read is sent once the reader has taken the one before.
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("warnings");

    QByteArray high;
    QString highText;
    for (int b = 0x80; b <= 0xFF; ++b) {
        high.append(char(b));
        highText.append(QChar(b));
    }

    QTest::newRow("CR LF in one read") << QByteArrayList{"$GPRMC,1\r\n"} << QStringList{"$GPRMC,1"}
                                       << 0;
    QTest::newRow("CR LF across two reads") << QByteArrayList{"#ver\r", "\n"} << QStringList{"#ver"}
                                            << 0;
    QTest::newRow("LF starts the next read") << QByteArrayList{"A\r", "\nB\n"}
                                             << QStringList{"A", "B"} << 0;
    QTest::newRow("LF LF") << QByteArrayList{"\n\n"} << QStringList{"", ""} << 0;
    QTest::newRow("lone CR stays") << QByteArrayList{"A\rB\n"} << QStringList{"A\rB"} << 0;
    QTest::newRow("CR CR LF") << QByteArrayList{"A\r\r\n"} << QStringList{"A\r"} << 0;
    QTest::newRow("CR then text in the next read") << QByteArrayList{"A\r", "B\n"}
                                                   << QStringList{"A\rB"} << 0;
    QTest::newRow("LF CR") << QByteArrayList{"A\n\rB\n"} << QStringList{"A", "\rB"} << 0;
    QTest::newRow("tail waits for its line feed") << QByteArrayList{"A\nB\r\nC"}
                                                  << QStringList{"A", "B"} << 0;
    QTest::newRow("tail completed later") << QByteArrayList{"A\nB\r\nC", "D\r\n"}
                                          << QStringList{"A", "B", "CD"} << 0;
    QTest::newRow("line over three reads") << QByteArrayList{"#St", "artEr", "ase\n"}
                                           << QStringList{"#StartErase"} << 0;
    QTest::newRow("NUL inside a line") << QByteArrayList{QByteArray("a\0b\n", 4)}
                                       << QStringList{QString("a") + QChar(0) + "b"} << 0;
    QTest::newRow("bytes 0x80 to 0xFF") << QByteArrayList{high + "\r\n"} << QStringList{highText}
                                        << 0;

    // Past the bound a line is dropped up to its line feed, with a warning.
    const int max = int(QAsyncSerial::maxLineLength);
    const QByteArray longest(max, 'a');
    QTest::newRow("longest line") << QByteArrayList{longest + "\r\n"} << QStringList{longest} << 0;
    QTest::newRow("longest line, its CR and LF apart")
        << QByteArrayList{longest + "\r", "\n#Ver:1\n"} << QStringList{longest, "#Ver:1"} << 0;
    QTest::newRow("one character more")
        << QByteArrayList{"#Ver:0\n" + longest + "b\r\n#Ver:1\n"} << QStringList{"#Ver:0", "#Ver:1"}
        << 1;
    QTest::newRow("one character more, in the read with the line feed")
        << QByteArrayList{longest, "b\n#Ver:1\n"} << QStringList{"#Ver:1"} << 1;
    QTest::newRow("no line feed for long: dropped up to the next")
        << QByteArrayList{QByteArray(3 * max, 'x'), QByteArray(max, 'y'), "tail\r\n#Ver:1\r\n"}
        << QStringList{"#Ver:1"} << 1;
}

void TestQAsyncSerial::linesAreCut()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(QStringList, lines);
    QFETCH(int, warnings);

    WarningLog logged;
    PtyLine pty;
    QVERIFY(pty.isValid());
    QAsyncSerial port;
    LineLog log(port);
    port.open(pty.qpath(), 4800);
    QVERIFY(port.isOpen());

    for (qsizetype i = 0; i < reads.size(); ++i) {
        QVERIFY(pty.send(reads.at(i)));
        if (i + 1 < reads.size())
            QVERIFY(pty.waitUntilRead());
    }
    QTRY_COMPARE(log.lines, lines);
    // Nothing more trickles in afterwards.
    QTest::qWait(300);
    QCOMPARE(log.lines, lines);
    QVERIFY(!log.offThread);
    QCOMPARE(logged.messages(), QStringList(warnings, droppedWarning));
}

void TestQAsyncSerial::closeDiscardsPartialLine()
{
    WarningLog warnings;
    PtyLine pty;
    QVERIFY(pty.isValid());
    QAsyncSerial port;
    LineLog log(port);

    port.open(pty.qpath(), 4800);
    QVERIFY(pty.send("#Ver:1.0\nstale"));
    QTRY_COMPARE(log.lines, QStringList{"#Ver:1.0"});
    port.close();

    port.open(pty.qpath(), 115200);
    QVERIFY(port.isOpen());
    QVERIFY(pty.send("#connect\r\n"));
    QTRY_COMPARE(log.lines, (QStringList{"#Ver:1.0", "#connect"}));

    // Nor does the end of an overlong line that was being dropped.
    QVERIFY(pty.send(QByteArray(QAsyncSerial::maxLineLength + 2, 'x')));
    QVERIFY(pty.waitUntilRead());
    QTRY_COMPARE(warnings.messages(), QStringList{droppedWarning});
    port.close();
    port.open(pty.qpath(), 4800);
    QVERIFY(pty.send("#Ver:2.0\n"));
    QTRY_COMPARE(log.lines, (QStringList{"#Ver:1.0", "#connect", "#Ver:2.0"}));
}

void TestQAsyncSerial::openFailureTellsTheReason_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<unsigned>("rate");
    QTest::addColumn<QString>("reason");

    const auto system = [](int code) { return QString::fromLocal8Bit(std::strerror(code)); };
    const QString taken = QStringLiteral("Port in use by another program");
    QTest::newRow("missing device") << "missing" << 4800u << system(ENOENT);
    QTest::newRow("not a terminal") << "file" << 4800u << system(ENOTTY);
    QTest::newRow("rate not supported") << "pty" << 14400u << system(EINVAL);
    QTest::newRow("no permission") << "pty without access" << 4800u << system(EACCES);
    // Refused by the lock, and for a normal user already by exclusive mode.
    QTest::newRow("port held by another") << "held" << 4800u << taken;
    QTest::newRow("port held, as a normal user") << "held, as a normal user" << 4800u << taken;
}

void TestQAsyncSerial::openFailureTellsTheReason()
{
    QFETCH(QString, device);
    QFETCH(unsigned, rate);
    QFETCH(QString, reason);

    PtyLine pty;
    QVERIFY(pty.isValid());
    QTemporaryDir dir;
    QString path = pty.qpath();
    QAsyncSerial holder;
    std::unique_ptr<AsNormalUser> normal;
    if (device.startsWith("held")) {
        holder.open(path, 115200);
        QVERIFY(holder.isOpen());
    }
    if (device == "held, as a normal user") {
        normal = std::make_unique<AsNormalUser>();
        QVERIFY(normal->ok());
    }
    if (device == "missing") {
        path = dir.filePath("ttyUSB0");
    } else if (device == "file") {
        path = dir.filePath("plain");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (device == "pty without access") {
        if (geteuid() == 0)
            QSKIP("the superuser may open any device");
        QVERIFY(::chmod(pty.path().c_str(), 0) == 0);
    }

    QAsyncSerial port;
    QCOMPARE(port.openErrorString(), QString());
    port.open(path, rate);
    normal.reset();
    QVERIFY(!port.isOpen());
    QVERIFY(port.errorStatus());
    QCOMPARE(port.openErrorString(), reason);

    // A later successful open has no reason to tell.
    PtyLine other;
    port.open(other.qpath(), 4800);
    QVERIFY(port.isOpen());
    QCOMPARE(port.openErrorString(), QString());
}

void TestQAsyncSerial::writeSendsLatin1_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("command") << QString("#ver\n") << QByteArray("#ver\n");
    QTest::newRow("Latin-1 letters") << QString::fromUtf16(u"\u00e9\u00ff\u0080") << QByteArray("\xe9\xff\x80");
    QTest::newRow("NUL") << (QString(QChar(0)) + "x") << QByteArray("\0x", 2);
    QTest::newRow("U+0100") << QString::fromUtf16(u"\u0100") << QByteArray("?");
    QTest::newRow("euro sign") << QString::fromUtf16(u"A\u20acB") << QByteArray("A?B");
    QTest::newRow("surrogate pair") << QString::fromUtf16(u"\U0001F600") << QByteArray("??");
    // Long enough for the vectorised conversion paths.
    QTest::newRow("long text") << QString::fromUtf16(u"\u20aca\u00e9b").repeated(40)
                               << QByteArray("?a\xe9" "b").repeated(40);
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestQAsyncSerial::writeSendsLatin1()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    PtyLine pty;
    QVERIFY(pty.isValid());
    QAsyncSerial port;
    port.open(pty.qpath(), 4800);
    QVERIFY(port.isOpen());

    port.write(text);
    QCOMPARE(pty.receive(int(bytes.size())), bytes);
    QVERIFY(!port.errorStatus());
}

void TestQAsyncSerial::failuresAreQuiet()
{
    // Any escaping port error fails this test as an unhandled exception.
    PtyLine pty;
    QVERIFY(pty.isValid());
    QAsyncSerial port;
    LineLog log(port);

    port.open(pty.qpath(), 14400);
    QVERIFY(!port.isOpen());
    QVERIFY(port.errorStatus());
    port.open(pty.qpath() + "-missing", 4800);
    QVERIFY(!port.isOpen());
    QVERIFY(port.errorStatus());

    port.open(pty.qpath(), 4800);
    QVERIFY(port.isOpen());
    QVERIFY(!port.errorStatus());
    pty.hangUp();
    port.write("#ver\n");
    QVERIFY(port.errorStatus());
    port.close();
    QVERIFY(!port.isOpen());
    QVERIFY(port.errorStatus());

    PtyLine next;
    QVERIFY(next.isValid());
    failNextThreadStart();
    port.open(next.qpath(), 4800);
    QVERIFY(port.isOpen());
    port.close();
    QVERIFY(!port.isOpen());

    port.open(next.qpath(), 4800);
    QVERIFY(port.isOpen());
    QVERIFY(!port.errorStatus());
    QTest::qWait(200);
    QVERIFY(log.lines.isEmpty());
}

void TestQAsyncSerial::destroyingOpenPortIsPrompt()
{
    PtyLine pty;
    QVERIFY(pty.isValid());
    auto port = std::make_unique<QAsyncSerial>();
    port->open(pty.qpath(), 4800);
    QVERIFY(port->isOpen());
    QVERIFY(pty.send("partial"));
    QVERIFY(pty.waitUntilRead());
    pty.hangUp();
    port->write("#ver\n");
    QVERIFY(port->errorStatus());

    QElapsedTimer timer;
    timer.start();
    port.reset();
    QVERIFY(timer.elapsed() < 1000);
}

void TestQAsyncSerial::burstArrivesInOrder()
{
    const int count = 20000;
    QStringList expected;
    QByteArray stream;
    for (int i = 0; i < count; ++i) {
        const QString line = QStringLiteral("$GPRMC,%1,A,4807.038,N,01131.000,E*%2").arg(i).arg(i % 97);
        expected << line;
        stream += line.toLatin1() + (i % 3 ? "\r\n" : "\n");
    }

    PtyLine pty;
    QVERIFY(pty.isValid());
    QAsyncSerial port;
    QObject receiver;
    int received = 0;
    int firstMismatch = -1;
    bool offThread = false;
    QObject::connect(&port, &QAsyncSerial::lineReceived, &receiver, [&](const QString& line) {
        if (QThread::currentThread() != receiver.thread())
            offThread = true;
        if (firstMismatch < 0 && (received >= count || line != expected.at(received)))
            firstMismatch = received;
        ++received;
    });
    std::atomic<int> emittedOnGuiThread(0);
    QObject::connect(&port, &QAsyncSerial::lineReceived, &port, [&](const QString&) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++emittedOnGuiThread;
    }, Qt::DirectConnection);

    port.open(pty.qpath(), 115200);
    QVERIFY(port.isOpen());

    // The device writes from its own thread while this one runs the event
    // loop; the master is non-blocking so that a failed test can stop it.
    const int master = pty.master();
    QVERIFY(fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) == 0);
    std::atomic<bool> stop(false);
    std::thread device([&] {
        qsizetype sent = 0;
        while (sent < stream.size() && !stop) {
            ssize_t n = ::write(master, stream.constData() + sent, size_t(stream.size() - sent));
            if (n > 0) {
                sent += n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            } else {
                pollfd pfd = {master, POLLOUT, 0};
                ::poll(&pfd, 1, 50);
            }
        }
    });
    struct Join {
        std::thread& t;
        std::atomic<bool>& stop;
        ~Join() { stop = true; t.join(); }
    } join{device, stop};

    QTRY_COMPARE_WITH_TIMEOUT(received, count, 120000);
    QCOMPARE(firstMismatch, -1);
    QVERIFY(!offThread);
    QCOMPARE(emittedOnGuiThread.load(), 0);
}

void TestQAsyncSerial::readerWaitsForAHeldBackReceiver_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("short lines: the line bound") << 7;
    QTest::newRow("long lines: the character bound") << 1000;
    QTest::newRow("empty lines") << 0;
}

void TestQAsyncSerial::readerWaitsForAHeldBackReceiver()
{
    QFETCH(int, length);
    const int bound = boundLines(length);
    // Far more than the bound and the pty's buffer together.
    const int count = bound + 20000 / (length + 1) + 1000;
    PtyLine pty;
    QVERIFY(pty.isValid());
    QAsyncSerial port;
    FlowLog log(port);
    port.open(pty.qpath(), 115200);
    QVERIFY(port.isOpen());
    const QByteArray stream = length == 0 ? QByteArray(count, '\n') : numberedLines(count, length);
    Device device(pty, stream);

    // The test thread runs no event loop: nothing is delivered, and the
    // reader stops at the bound while the device still has lines to send.
    const int stopped = log.emittedOnceStill(bound);
    QVERIFY2(stopped >= bound && stopped <= bound + readLines(length),
             qPrintable(QStringLiteral("%1 lines out, bound %2").arg(stopped).arg(bound)));
    QCOMPARE(log.received, 0);
    QVERIFY(!device.allSent());

    // The receiver goes on, and so does the reader: every line once, in order.
    QTRY_COMPARE_WITH_TIMEOUT(log.received, count, 60000);
    if (length > 0)
        QCOMPARE(log.firstMismatch, -1);
    // The device's thread counts its last write once the write has returned.
    QTRY_VERIFY(device.allSent());
    QTest::qWait(200);
    QCOMPARE(log.received, count);
    QCOMPARE(log.emitted.load(), count);
}

void TestQAsyncSerial::closeWhileTheReaderWaitsIsPrompt()
{
    const int count = QAsyncSerial::maxLinesInFlight + 20000;
    PtyLine pty;
    QVERIFY(pty.isValid());
    auto port = std::make_unique<QAsyncSerial>();
    FlowLog log(*port);
    port->open(pty.qpath(), 115200);
    QVERIFY(port->isOpen());
    Device device(pty, numberedLines(count, 7));
    const int waiting = log.emittedOnceStill(QAsyncSerial::maxLinesInFlight);
    QVERIFY(waiting >= QAsyncSerial::maxLinesInFlight);

    // The reader looks for a close every 10 ms while it waits; only a close
    // that waits for the receiver, which never comes, takes a second.
    QElapsedTimer timer;
    timer.start();
    port->close();
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!port->isOpen());

    // Destroyed while waiting, with its acknowledgements still queued: they
    // go with it; the lines already emitted still reach the receiver. The
    // new reader waits after its first read.
    port->open(pty.qpath(), 115200);
    QVERIFY(port->isOpen());
    QVERIFY(log.emittedOnceStill(waiting + 1) > waiting);
    timer.start();
    port.reset();
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    const int emitted = log.emitted;
    QTRY_COMPARE(log.received, emitted);
    QTest::qWait(100);
    QCOMPARE(log.received, emitted);
}

void TestQAsyncSerial::closeWhileTheReaderWaitsLeavesTheRestUnread()
{
    // Exactly the bound: the reader takes them all, then waits.
    const int bound = QAsyncSerial::maxLinesInFlight;
    PtyLine pty;
    QVERIFY(pty.isValid());
    QAsyncSerial port;
    FlowLog log(port);
    port.open(pty.qpath(), 115200);
    QVERIFY(port.isOpen());
    QVERIFY(pty.send(numberedLines(bound, 7)));
    QCOMPARE(log.emittedOnceStill(bound), bound);

    // What comes meanwhile stays in the kernel's buffer, through the close
    // too: no read follows the wait.
    const QByteArray rest = numberedLines(2, 7, bound);
    QVERIFY(pty.send(rest));
    QVERIFY(pty.waitUntilQueued(int(rest.size())));
    port.close();
    QCOMPARE(pty.queued(), int(rest.size()));

    port.open(pty.qpath(), 115200);
    QVERIFY(port.isOpen());
    QTRY_COMPARE_WITH_TIMEOUT(log.received, bound + 2, 30000);
    QCOMPARE(log.firstMismatch, -1);
}

void TestQAsyncSerial::boundHoldsAcrossReopening()
{
    const int bound = QAsyncSerial::maxLinesInFlight;
    const int first = bound + 20000;
    PtyLine pty;
    QVERIFY(pty.isValid());
    QAsyncSerial port;
    FlowLog log(port);
    port.open(pty.qpath(), 115200);
    Device device(pty, numberedLines(first, 7));
    const int before = log.emittedOnceStill(bound);
    QVERIFY(before >= bound);

    // Closed and opened again while the lines of the first opening wait to
    // be delivered: they still count, so the new reader stops after its
    // first read. The close drops only the start of a line the old reader
    // had read part of; what it had not read stays for the new one.
    port.close();
    port.open(pty.qpath(), 115200);
    QVERIFY(port.isOpen());
    const int reopened = log.emittedOnceStill(before + 1);
    QVERIFY2(reopened > before && reopened <= before + readLines(7),
             qPrintable(QString::number(reopened - before)));
    QCOMPARE(log.received, 0);

    // Once they are delivered the new reader reads on to the end of the
    // stream: every line once and in order, the first of the new opening
    // perhaps without its start.
    QTRY_VERIFY_WITH_TIMEOUT(log.received >= first, 60000);
    QTRY_VERIFY(device.allSent());
    QTest::qWait(200);
    const int delivered = log.received;
    QCOMPARE(delivered, first);
    if (log.firstMismatch >= 0) {
        QCOMPARE(log.firstMismatch, before);
        QCOMPARE(log.mismatches, 1);
        const QString cut = QString::number(before).rightJustified(7, QLatin1Char('0'));
        QVERIFY2(cut.endsWith(log.firstMismatchText), qPrintable(log.firstMismatchText));
    }

    // The counts came through the opening right: the bound holds as before.
    // (Connected while the port is closed: ThreadSanitizer cannot see how
    // Qt hands a new connection to a running reader.)
    port.close();
    FlowLog fresh(port);
    port.open(pty.qpath(), 115200);
    QVERIFY(port.isOpen());
    Device more(pty, numberedLines(bound + 20000, 7));
    const int stopped = fresh.emittedOnceStill(bound);
    QVERIFY2(stopped >= bound && stopped <= bound + readLines(7), qPrintable(QString::number(stopped)));
    QTRY_COMPARE_WITH_TIMEOUT(fresh.received, bound + 20000, 60000);
    QCOMPARE(fresh.firstMismatch, -1);
    QCOMPARE(log.received, delivered + bound + 20000);
}

int runQAsyncSerialTests(int argc, char **argv)
{
    TestQAsyncSerial test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qasyncserial.moc"

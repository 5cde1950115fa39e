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

#include <atomic>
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
    QTest::addColumn<int>("reason");

    QTest::newRow("missing device") << "missing" << 4800u << ENOENT;
    QTest::newRow("not a terminal") << "file" << 4800u << ENOTTY;
    QTest::newRow("rate not supported") << "pty" << 14400u << EINVAL;
    QTest::newRow("no permission") << "pty without access" << 4800u << EACCES;
}

void TestQAsyncSerial::openFailureTellsTheReason()
{
    QFETCH(QString, device);
    QFETCH(unsigned, rate);
    QFETCH(int, reason);

    PtyLine pty;
    QVERIFY(pty.isValid());
    QTemporaryDir dir;
    QString path = pty.qpath();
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
    QVERIFY(!port.isOpen());
    QCOMPARE(port.openErrorString(), QString::fromLocal8Bit(std::strerror(reason)));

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

int runQAsyncSerialTests(int argc, char **argv)
{
    TestQAsyncSerial test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qasyncserial.moc"

/*
 * Tests a callback-driven serial port against a pseudo-terminal: each test makes a fresh PtyLine,
 * opens the port on its slave path, and checks the line settings, open failures, writes, read
 * errors, close timing and callback delivery. Received gathers what the port's reader thread hands
 * the callback under one mutex and condition variable, so the test thread can wait on it. openPort
 * fixes 8N1 without flow control so that only path and rate vary, and portErrorOf turns a thrown
 * port error into its fixed message. Descriptor counts from openFdCount and per-thread syscall
 * counts from ioCount show whether an open or close leaked a descriptor or a reader spun.
 */
#include "AsyncSerial.h"
#include "PtyLine.h"
#include "ThreadStartFailure.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <boost/system/system_error.hpp>
#include <boost/thread/exceptions.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

using boost::asio::serial_port_base;
using namespace std::chrono_literals;

namespace {

// Used by every test except optionsChangeNothing, so only the path and the rate vary between
// calls.
void openPort(AsyncSerial& port, const std::string& path, unsigned int rate)
{
    port.open(path, rate, serial_port_base::parity(serial_port_base::parity::none),
              serial_port_base::character_size(8),
              serial_port_base::flow_control(serial_port_base::flow_control::none),
              serial_port_base::stop_bits(serial_port_base::stop_bits::one));
}

// The fixed message of a port error (what() appends the error code's text),
// or what happened instead.
template <typename Call>
QString portErrorOf(Call call)
{
    try {
        call();
    } catch (const boost::system::system_error& e) {
        // The port's own errors carry code 0 in the system category; any other code means some
        // other failure, reported with the full what() text so the comparison fails visibly.
        if (e.code() != boost::system::error_code(0, boost::system::system_category()))
            return QStringLiteral("unexpected error: %1").arg(QString::fromLocal8Bit(e.what()));
        // The qualified call bypasses system_error's override, so the caller compares the bare
        // message, e.g. "Unsupported baud rate".
        return QString::fromLatin1(e.std::runtime_error::what());
    }
    // Reached only when call() returns normally; exceptions of other types are not caught and
    // reach the test.
    return QStringLiteral("no error");
}

// What the port's callback has been handed, for the test thread to wait on.
class Received
{
public:
    boost::function<void (const char*, size_t)> callback()
    {
        // The lambda keeps only this, so the Received must outlive every call that the port's
        // reader makes to it.
        return [this](const char *data, size_t size) { add(data, size); };
    }

    bool waitForBytes(const QByteArray& expected, std::chrono::milliseconds timeout = 2s)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Needs the gathered bytes to equal expected exactly, not just contain it; the predicate
        // is checked again on each notify from add and on spurious wakeups, and false means the
        // timeout passed.
        return changed.wait_for(lock, timeout, [&] { return bytes_ == expected; });
    }

    bool waitForCalls(int count, std::chrono::milliseconds timeout = 2s)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Counts calls, empty chunks included, so a test can wait for reads to happen on a line
        // that sends nothing.
        return changed.wait_for(lock, timeout, [&] { return calls_ >= count; });
    }

    QByteArray bytes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return bytes_;
    }

    int calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls_;
    }

    pid_t readerTid()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Kernel thread id of the latest callback, 0 before any; tests pass it to ioCount to read
        // that thread's syscall counts.
        return tid;
    }

private:
    // Runs on the port's reader thread; appending, counting and recording the tid under the one
    // mutex before notifying all waiters keeps every wait predicate consistent.
    void add(const char *data, size_t size)
    {
        std::lock_guard<std::mutex> lock(mutex);
        bytes_.append(data, static_cast<qsizetype>(size));
        ++calls_;
        tid = gettid();
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    QByteArray bytes_;
    int calls_ = 0;
    pid_t tid = 0;
};

// Leaves the line as a port must not find it: parity checking, two stop bits,
// flow control both ways, line editing and output processing, so that every
// flag word has to be assigned rather than amended.
bool presetBusyLine(PtyLine& pty)
{
    // Starts from the current settings and only ORs flags in, so any bit the port leaves set shows
    // up in verifyRawLine.
    termios t = pty.attributes();
    t.c_iflag |= INPCK | ISTRIP | PARMRK | ICRNL | IXON | IXOFF;
    t.c_oflag |= OPOST | ONLCR;
    t.c_cflag |= CSTOPB | CRTSCTS | HUPCL;
    t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    // VMIN 5 and VTIME 20 differ from the 0 and 1 that verifyRawLine expects, so a port that kept
    // them fails.
    t.c_cc[VMIN] = 5;
    t.c_cc[VTIME] = 20;
    // Applied through the master, the descriptor attributes() also reads; false if the terminal
    // rejects the settings.
    return tcsetattr(pty.master(), TCSANOW, &t) == 0;
}

// The raw 8N1 line at `speed`, with every other control character untouched.
void verifyRawLine(const termios& t, const termios& before, speed_t speed)
{
    // IGNBRK is the only input flag allowed, so every input flag presetBusyLine set must have been
    // cleared.
    QCOMPARE(t.c_iflag, tcflag_t(IGNBRK));
    QCOMPARE(t.c_oflag, tcflag_t(0));
    // The speed bits are masked out here and checked through cfgetospeed and cfgetispeed below;
    // the rest must be exactly 8 bits, receiver on and modem lines ignored, which also rules out
    // CSTOPB, CRTSCTS and HUPCL.
    QCOMPARE(t.c_cflag & ~tcflag_t(CBAUD | CIBAUD), tcflag_t(CS8 | CREAD | CLOCAL));
    QCOMPARE(t.c_lflag, tcflag_t(0));
    // With VMIN 0 and VTIME 1 a read returns as soon as any byte arrives, or after 0.1 s with
    // none.
    QCOMPARE(int(t.c_cc[VMIN]), 0);
    QCOMPARE(int(t.c_cc[VTIME]), 1);
    QCOMPARE(cfgetospeed(&t), speed);
    QCOMPARE(cfgetispeed(&t), speed);
    // Every other control character, and the line discipline below, must equal what the preset
    // left, so the port may assign the flag words but not reset c_cc as a whole.
    for (int i = 0; i < NCCS; ++i) {
        if (i != VMIN && i != VTIME)
            QCOMPARE(int(t.c_cc[i]), int(before.c_cc[i]));
    }
    QCOMPARE(int(t.c_line), int(before.c_line));
}

// SIGUSR1 handler for failingReadsSetErrorWithoutSpinning; installed without SA_RESTART, its only
// effect is to interrupt the reader's read.
void doNothing(int)
{
}

} // namespace

// Each slot is one Qt Test case run by runAsyncSerialTests; a slot with a _data twin runs once per
// row.
class TestAsyncSerial : public QObject
{
    Q_OBJECT

private slots:
    void opensRawLine_data();
    void opensRawLine();
    void optionsChangeNothing_data();
    void optionsChangeNothing();
    void failedOpenHoldsNothing_data();
    void failedOpenHoldsNothing();
    void reopenClosesFirst();
    void portIsItsOwnersAlone_data();
    void portIsItsOwnersAlone();
    void reopenAfterErrorsEndsClosed();
    void writesGoOutAsGiven_data();
    void writesGoOutAsGiven();
    void failedWriteSetsErrorUntilNextOpen();
    void failingReadsSetErrorWithoutSpinning();
    void silentLineClosesPromptly();
    void nothingReachesCallbackAfterCloseBegins();
    void destroyingOpenPortThrowsNothing();
    void hungUpLineDoesNotSpin();
    void readerThatCannotStart();
};

void TestAsyncSerial::opensRawLine_data()
{
    QTest::addColumn<unsigned int>("rate");
    QTest::addColumn<unsigned int>("speed");
    // Each rate the port must accept is paired with the termios speed constant the line must show;
    // rows are named by rate, e.g. "9600", so a failing rate is named in the output.
    const struct { unsigned int rate; speed_t speed; } rates[] = {
        {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150},
        {200, B200}, {300, B300}, {600, B600}, {1200, B1200}, {1800, B1800},
        {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200},
        {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
    };
    for (const auto& r : rates)
        QTest::addRow("%u", r.rate) << r.rate << static_cast<unsigned int>(r.speed);
}

void TestAsyncSerial::opensRawLine()
{
    QFETCH(unsigned int, rate);
    QFETCH(unsigned int, speed);

    PtyLine pty;
    QVERIFY(pty.isValid());
    QVERIFY(presetBusyLine(pty));
    // Taken after the preset, so verifyRawLine can tell which control characters the port should
    // have left alone.
    const termios before = pty.attributes();

    Received received;
    CallbackAsyncSerial port;
    port.setCallback(received.callback());
    openPort(port, pty.path(), rate);
    QVERIFY(port.isOpen());
    QVERIFY(!port.errorStatus());

    verifyRawLine(pty.attributes(), before, speed);
    // A failing QCOMPARE inside verifyRawLine returns only from that helper, so the test checks
    // for failure itself before going on to send.
    if (QTest::currentTestFailed())
        return;

    QVERIFY(pty.send("ping"));
    QVERIFY(received.waitForBytes("ping"));
}

void TestAsyncSerial::optionsChangeNothing_data()
{
    // A pseudo-terminal itself forces 8 data bits without parity, so only the
    // stop bits and the flow control rows would show options taking effect.
    QTest::addColumn<int>("parity");
    QTest::addColumn<unsigned int>("dataBits");
    QTest::addColumn<int>("flow");
    QTest::addColumn<int>("stop");
    QTest::newRow("odd parity") << int(serial_port_base::parity::odd) << 8u
                                << int(serial_port_base::flow_control::none)
                                << int(serial_port_base::stop_bits::one);
    QTest::newRow("even parity, 7 bits") << int(serial_port_base::parity::even) << 7u
                                         << int(serial_port_base::flow_control::none)
                                         << int(serial_port_base::stop_bits::one);
    QTest::newRow("two stop bits") << int(serial_port_base::parity::none) << 8u
                                   << int(serial_port_base::flow_control::none)
                                   << int(serial_port_base::stop_bits::two);
    QTest::newRow("hardware flow control") << int(serial_port_base::parity::none) << 8u
                                           << int(serial_port_base::flow_control::hardware)
                                           << int(serial_port_base::stop_bits::one);
    QTest::newRow("software flow control") << int(serial_port_base::parity::none) << 8u
                                           << int(serial_port_base::flow_control::software)
                                           << int(serial_port_base::stop_bits::onepointfive);
}

// Whatever parity, size, flow control and stop bits are passed (the software-flow row also gives
// one and a half stop bits), the line must end up as the same raw 8N1 at 4800 that opensRawLine
// checks.
void TestAsyncSerial::optionsChangeNothing()
{
    QFETCH(int, parity);
    QFETCH(unsigned int, dataBits);
    QFETCH(int, flow);
    QFETCH(int, stop);

    PtyLine pty;
    QVERIFY(pty.isValid());
    QVERIFY(presetBusyLine(pty));
    const termios before = pty.attributes();

    CallbackAsyncSerial port;
    port.open(pty.path(), 4800,
              serial_port_base::parity(serial_port_base::parity::type(parity)),
              serial_port_base::character_size(dataBits),
              serial_port_base::flow_control(serial_port_base::flow_control::type(flow)),
              serial_port_base::stop_bits(serial_port_base::stop_bits::type(stop)));
    QVERIFY(port.isOpen());
    verifyRawLine(pty.attributes(), before, B4800);
}

void TestAsyncSerial::failedOpenHoldsNothing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<unsigned int>("rate");
    QTest::addColumn<QString>("message");
    // Rates 0, 1 and 14400 have no termios speed constant; each row names the message the thrown
    // error must carry.
    QTest::newRow("rate 0") << "pty" << 0u << "Unsupported baud rate";
    QTest::newRow("rate 1") << "pty" << 1u << "Unsupported baud rate";
    QTest::newRow("rate 14400") << "pty" << 14400u << "Unsupported baud rate";
    // A speed Linux has a constant for, but not one of ours.
    QTest::newRow("rate 460800") << "pty" << 460800u << "Unsupported baud rate";
    QTest::newRow("missing path") << "missing" << 4800u << "Failed to open port";
    QTest::newRow("/dev/null") << "/dev/null" << 4800u << "Device is not a tty";
    QTest::newRow("regular file") << "file" << 4800u << "Device is not a tty";
}

void TestAsyncSerial::failedOpenHoldsNothing()
{
    QFETCH(QString, target);
    QFETCH(unsigned int, rate);
    QFETCH(QString, message);

    PtyLine pty;
    QVERIFY(pty.isValid());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::string path;
    // "pty" is the fixture's slave, "missing" a name in an empty temporary directory, "file" a
    // regular file written there, and any other target is used as the path itself.
    if (target == "pty") {
        path = pty.path();
    } else if (target == "missing") {
        path = QFile::encodeName(dir.filePath("ttyUSB9")).toStdString();
    } else if (target == "file") {
        QFile file(dir.filePath("not-a-tty"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("$GPRMC\r\n");
        file.close();
        path = QFile::encodeName(file.fileName()).toStdString();
    } else {
        path = target.toStdString();
    }

    CallbackAsyncSerial port;
    // Counted after the port exists and the target files are closed again, so any descriptor the
    // failed open keeps shows as a difference.
    const int fds = openFdCount();
    QCOMPARE(portErrorOf([&] { openPort(port, path, rate); }), message);
    QVERIFY(!port.isOpen());
    // A failed open leaves the port closed with its error flag set.
    QVERIFY(port.errorStatus());
    QCOMPARE(openFdCount(), fds);
}

// Opening an open port must close the first device and its reader: the descriptor count stays as
// after the first open, and the line takes the new speed.
void TestAsyncSerial::reopenClosesFirst()
{
    PtyLine pty;
    QVERIFY(pty.isValid());
    Received received;
    CallbackAsyncSerial port;
    port.setCallback(received.callback());

    openPort(port, pty.path(), 4800);
    // Taken with the first device open; a second open that did not close it first would raise this
    // count by one.
    const int fds = openFdCount();
    openPort(port, pty.path(), 115200);
    QVERIFY(port.isOpen());
    QVERIFY(!port.errorStatus());
    QCOMPARE(openFdCount(), fds);
    termios t = pty.attributes();
    QCOMPARE(cfgetospeed(&t), speed_t(B115200));

    QVERIFY(pty.send("x"));
    QVERIFY(received.waitForBytes("x"));
    // A first reader left running would fail on its closed descriptor once
    // its read had timed out, as the new reader's reads do meanwhile.
    QVERIFY(received.waitForCalls(received.calls() + 3, 10s));
    QVERIFY(!port.errorStatus());
}

void TestAsyncSerial::portIsItsOwnersAlone_data()
{
    // Root may open a terminal in exclusive mode; only the lock stops it.
    QTest::addColumn<bool>("asNormalUser");
    QTest::newRow("second opener as this process runs") << false;
    QTest::newRow("second opener as a normal user") << true;
}

// A second port must not open a line another port holds, whether or not the opener keeps the right
// to override exclusive mode; the refusal leaks no descriptor and leaves the owner's line
// untouched, and the owner's close releases both mode and lock.
void TestAsyncSerial::portIsItsOwnersAlone()
{
    QFETCH(bool, asNormalUser);

    PtyLine pty;
    QVERIFY(pty.isValid());
    Received received;
    CallbackAsyncSerial owner;
    owner.setCallback(received.callback());
    openPort(owner, pty.path(), 4800);
    QVERIFY(owner.isOpen());
    // The owner's open sets exclusive mode and takes a lock that the fixture's probe sees as held
    // by another descriptor.
    QCOMPARE(pty.exclusiveMode(), 1);
    QVERIFY(pty.lockedElsewhere());

    Received second;
    CallbackAsyncSerial other;
    other.setCallback(second.callback());
    const int fds = openFdCount();
    QString refusal;
    {
        // Scoped so the thread gets its right back on leaving the block, also when a failed
        // QVERIFY returns early.
        std::unique_ptr<AsNormalUser> normal;
        if (asNormalUser) {
            normal = std::make_unique<AsNormalUser>();
            QVERIFY(normal->ok());
        }
        refusal = portErrorOf([&] { openPort(other, pty.path(), 115200); });
    }
    QCOMPARE(refusal, QStringLiteral("Port in use by another program"));
    // Both rows must record EBUSY as the open error.
    QCOMPARE(other.openErrorCode(), EBUSY);
    QVERIFY(!other.isOpen());
    QVERIFY(other.errorStatus());
    QCOMPARE(openFdCount(), fds);

    // The owner's line is as it was: its speed, its exclusive mode, and
    // every byte the device sends.
    termios t = pty.attributes();
    QCOMPARE(cfgetospeed(&t), speed_t(B4800));
    QCOMPARE(pty.exclusiveMode(), 1);
    QVERIFY(pty.lockedElsewhere());
    // Several lines sent after the refusal must all arrive, unchanged, at the owner's callback.
    const QByteArray reply("#Ver:V2.0\r\n#mem:1536KB x 2048KB\r\n");
    QVERIFY(pty.send(reply));
    QVERIFY(received.waitForBytes(reply));

    // Both go with the owner's close, though the terminal stays open
    // elsewhere: a normal user opens it next.
    owner.close();
    QCOMPARE(pty.exclusiveMode(), 0);
    QVERIFY(!pty.lockedElsewhere());
    {
        // With the right dropped this open succeeds only if exclusive mode really went with the
        // owner's close, since a normal user is refused while it is on.
        AsNormalUser normal;
        QVERIFY(normal.ok());
        QCOMPARE(portErrorOf([&] { openPort(other, pty.path(), 115200); }), QStringLiteral("no error"));
    }
    QVERIFY(other.isOpen());
    QCOMPARE(other.openErrorCode(), 0);
    // The new owner sets exclusive mode in turn, and its close clears it again.
    QCOMPARE(pty.exclusiveMode(), 1);
    QVERIFY(pty.send("x"));
    QVERIFY(second.waitForBytes("x"));
    other.close();
    QCOMPARE(pty.exclusiveMode(), 0);
}

void TestAsyncSerial::reopenAfterErrorsEndsClosed()
{
    PtyLine first;
    PtyLine second;
    QVERIFY(first.isValid() && second.isValid());
    CallbackAsyncSerial port;
    // Counted with both fixtures holding master and slave; first.hangUp() then closes first's
    // master, hence fds - 1 at the end.
    const int fds = openFdCount();

    openPort(port, first.path(), 4800);
    first.hangUp();
    // The write fails on the hung-up line and sets the error flag, which the next open's implicit
    // close then reports.
    port.writeString("#ver\n");
    QVERIFY(port.errorStatus());

    // The error comes from closing the first device, so the second device is never opened.
    QCOMPARE(portErrorOf([&] { openPort(port, second.path(), 4800); }),
             QStringLiteral("Error while closing the device"));
    QVERIFY(!port.isOpen());
    QVERIFY(port.errorStatus());
    // Only the hung-up master is gone: the port holds neither device.
    QCOMPARE(openFdCount(), fds - 1);
}

void TestAsyncSerial::writesGoOutAsGiven_data()
{
    // overload picks the write entry point; every byte value 0 to 255 and bare CR and LF check
    // that nothing is translated, and the empty row checks a zero-length write.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("overload");
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    QTest::newRow("command") << QByteArray("#ver\n") << "string";
    QTest::newRow("every byte value") << all << "pointer";
    QTest::newRow("line ends as given") << QByteArray("a\r\nb\n\r") << "vector";
    QTest::newRow("nothing") << QByteArray() << "string";
}

void TestAsyncSerial::writesGoOutAsGiven()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, overload);

    PtyLine pty;
    QVERIFY(pty.isValid());
    CallbackAsyncSerial port;
    openPort(port, pty.path(), 4800);
    QVERIFY(port.isOpen());

    // syscw counts write system calls of this thread only, so a difference of exactly one shows
    // the port writes on the caller's thread in a single call, even for an empty buffer.
    const pid_t self = gettid();
    const long long writesBefore = ioCount(self, "syscw");
    QVERIFY(writesBefore >= 0);
    if (overload == "string")
        port.writeString(bytes.toStdString());
    else if (overload == "pointer")
        port.write(bytes.constData(), size_t(bytes.size()));
    else
        port.write(std::vector<char>(bytes.begin(), bytes.end()));
    QCOMPARE(ioCount(self, "syscw") - writesBefore, 1LL);

    // receive also takes extra bytes within a grace period, so any added byte, e.g. a CR inserted
    // before LF, makes the comparison fail.
    QCOMPARE(pty.receive(int(bytes.size())), bytes);
    QVERIFY(!port.errorStatus());
}

void TestAsyncSerial::failedWriteSetsErrorUntilNextOpen()
{
    PtyLine first;
    PtyLine second;
    QVERIFY(first.isValid() && second.isValid());
    CallbackAsyncSerial port;

    // A write on a port that was never opened fails and sets the error flag as well.
    port.writeString("#ver\n");
    QVERIFY(port.errorStatus());
    // Closing a closed port is quiet, error or not.
    QCOMPARE(portErrorOf([&] { port.close(); }), QStringLiteral("no error"));

    openPort(port, first.path(), 4800);
    QVERIFY(!port.errorStatus());
    first.hangUp();
    port.writeString("#ver\n");
    QVERIFY(port.errorStatus());
    // A failed write sets the flag but leaves the port open.
    QVERIFY(port.isOpen());

    // Counted after first's master is gone, so fds - 1 is the port's own descriptor on first's
    // slave, released even though the close reports an error.
    const int fds = openFdCount();
    QCOMPARE(portErrorOf([&] { port.close(); }),
             QStringLiteral("Error while closing the device"));
    QVERIFY(!port.isOpen());
    QCOMPARE(openFdCount(), fds - 1);
    // The flag outlives the close and clears only with the successful open below.
    QVERIFY(port.errorStatus());

    openPort(port, second.path(), 4800);
    QVERIFY(port.isOpen());
    QVERIFY(!port.errorStatus());
}

void TestAsyncSerial::failingReadsSetErrorWithoutSpinning()
{
    // A signal without SA_RESTART makes the reader's blocked read fail
    // (EINTR); a steady stream of them makes every read fail at once.
    struct sigaction action = {};
    // The old disposition is kept so it can be restored before any assertion could return early.
    struct sigaction previous = {};
    action.sa_handler = doNothing;
    sigemptyset(&action.sa_mask);
    QCOMPARE(sigaction(SIGUSR1, &action, &previous), 0);

    PtyLine pty;
    QVERIFY(pty.isValid());
    // The callback records the reader's pthread handle for pthread_kill and its kernel tid for
    // ioCount; it runs on the reader's first read or read time-out.
    std::atomic<pthread_t> reader(pthread_t{});
    std::atomic<pid_t> readerTid(0);
    CallbackAsyncSerial port;
    port.setCallback([&](const char*, size_t) {
        reader = pthread_self();
        readerTid = gettid();
    });
    openPort(port, pty.path(), 4800);
    QVERIFY(port.isOpen());

    QElapsedTimer timer;
    timer.start();
    while (readerTid == 0 && timer.elapsed() < 2000)
        std::this_thread::sleep_for(10ms);
    QVERIFY(readerTid != 0);

    const long long readsBefore = ioCount(readerTid, "syscr");
    timer.restart();
    // About a thousand signals in one second, each interrupting whatever read the reader is
    // blocked in.
    while (timer.elapsed() < 1000) {
        pthread_kill(reader, SIGUSR1);
        std::this_thread::sleep_for(1ms);
    }
    // All outcomes are taken, the port closed and SIGUSR1 restored before any check, so a failed
    // check cannot leave the handler installed or the port open.
    const long long reads = ioCount(readerTid, "syscr") - readsBefore;
    const bool failed = port.errorStatus();
    const bool stillOpen = port.isOpen();
    const QString closeError = portErrorOf([&] { port.close(); });
    sigaction(SIGUSR1, &previous, nullptr);

    QVERIFY(failed);
    QVERIFY(stillOpen);
    // Fewer than 30 reads in the second means a failing read is not retried in a tight loop; at
    // least one shows the reader was still reading.
    QVERIFY2(readsBefore >= 0 && reads >= 1 && reads < 30,
             qPrintable(QStringLiteral("%1 reads in 1 s").arg(reads)));
    // The read error recorded meanwhile makes the close report it.
    QCOMPARE(closeError, QStringLiteral("Error while closing the device"));
}

void TestAsyncSerial::silentLineClosesPromptly()
{
    PtyLine pty;
    QVERIFY(pty.isValid());
    Received received;
    CallbackAsyncSerial port;
    port.setCallback(received.callback());
    openPort(port, pty.path(), 4800);

    // An idle reader hands over an empty chunk at each read time-out.
    QVERIFY(received.waitForCalls(3));
    QCOMPARE(received.bytes(), QByteArray());

    QElapsedTimer timer;
    timer.start();
    port.close();
    // The close must return within a second although no byte will ever arrive to wake the reader.
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!port.isOpen());
}

void TestAsyncSerial::nothingReachesCallbackAfterCloseBegins()
{
    PtyLine pty;
    QVERIFY(pty.isValid());
    CallbackAsyncSerial port;
    std::atomic<bool> gotFirst(false);
    std::atomic<int> lateCalls(0);
    QByteArray firstBytes;  // reader's own until close() has joined it
    port.setCallback([&](const char *data, size_t size) {
        // Any call after the first non-empty chunk counts as late, empty time-out chunks included.
        if (gotFirst) {
            ++lateCalls;
            return;
        }
        // Empty chunks from idle reads before "1" arrives are ignored.
        if (size == 0)
            return;
        firstBytes = QByteArray(data, static_cast<qsizetype>(size));
        gotFirst = true;
        // Hold the reader here until close() has begun.
        QElapsedTimer held;
        held.start();
        // isOpen() turning false is taken as close() having begun; the 5 s cap keeps a close that
        // never starts from holding the reader forever.
        while (port.isOpen() && held.elapsed() < 5000)
            std::this_thread::sleep_for(1ms);
    });
    openPort(port, pty.path(), 4800);

    QVERIFY(pty.send("1"));
    QElapsedTimer timer;
    timer.start();
    while (!gotFirst && timer.elapsed() < 2000)
        std::this_thread::sleep_for(5ms);
    QVERIFY(gotFirst);
    // Sent while the reader is held: no read may take it once close() has
    // begun, it waits for the next opening.
    QVERIFY(pty.send("2"));
    // Waits until "2" sits unread in the slave's queue, so the close starts with data ready for
    // the reader once it is let go.
    QVERIFY(pty.waitUntilQueued(1));
    port.close();

    // Read only after close() returned, when the reader thread no longer writes it.
    QCOMPARE(firstBytes, QByteArray("1"));
    QCOMPARE(lateCalls.load(), 0);
    // The byte is still queued, so the released reader made no further read.
    QCOMPARE(pty.queued(), 1);
}

void TestAsyncSerial::destroyingOpenPortThrowsNothing()
{
    PtyLine pty;
    QVERIFY(pty.isValid());
    // Counted before the port exists; hangUp closes the fixture's master, so after the port is
    // destroyed one fewer descriptor remains.
    const int fds = openFdCount();
    auto port = std::make_unique<CallbackAsyncSerial>();
    Received received;
    port->setCallback(received.callback());
    openPort(*port, pty.path(), 4800);
    // One call shows the reader is running before the line is hung up.
    QVERIFY(received.waitForCalls(1));
    pty.hangUp();
    port->writeString("#ver\n");
    QVERIFY(port->errorStatus());

    // A close error escaping the destructor would end the program here.
    QElapsedTimer timer;
    timer.start();
    port.reset();
    // Destroying a port whose reader is blocked on a hung-up line must still finish within a
    // second.
    QVERIFY(timer.elapsed() < 1000);
    QCOMPARE(openFdCount(), fds - 1);
}

void TestAsyncSerial::hungUpLineDoesNotSpin()
{
    PtyLine pty;
    QVERIFY(pty.isValid());
    Received received;
    CallbackAsyncSerial port;
    port.setCallback(received.callback());
    openPort(port, pty.path(), 4800);
    QVERIFY(received.waitForCalls(1));
    const pid_t reader = received.readerTid();

    // From now on every read returns at once.
    pty.hangUp();
    // Gives the reader time to meet the hang-up, so the measured second sees only the steady
    // state.
    std::this_thread::sleep_for(200ms);
    const long long readsBefore = ioCount(reader, "syscr");
    QVERIFY(readsBefore >= 0);
    std::this_thread::sleep_for(1s);
    const long long reads = ioCount(reader, "syscr") - readsBefore;

    // A reader retrying at once would make far more than 30 read calls in the second; at least one
    // shows it is still reading rather than stopped.
    QVERIFY2(reads >= 1 && reads < 30, qPrintable(QStringLiteral("%1 reads in 1 s").arg(reads)));
    QVERIFY(port.isOpen());
    QElapsedTimer timer;
    timer.start();
    // Any close error is ignored here; only the time the close takes matters.
    portErrorOf([&] { port.close(); });
    QVERIFY(timer.elapsed() < 1000);
}

void TestAsyncSerial::readerThatCannotStart()
{
    PtyLine pty;
    QVERIFY(pty.isValid());
    CallbackAsyncSerial port;
    const int fds = openFdCount();

    // The next pthread_create in the process, expected to be the open's reader start, returns
    // EAGAIN, which Boost reports as thread_resource_error.
    failNextThreadStart();
    bool threadError = false;
    try {
        openPort(port, pty.path(), 4800);
    } catch (const boost::thread_resource_error&) {
        threadError = true;
    }
    QVERIFY(threadError);
    // The device stays open without an error although its reader never started.
    QVERIFY(port.isOpen());
    QVERIFY(!port.errorStatus());

    // Without a reader nothing notices the hang-up, so the flag below is the
    // failed write's own.
    pty.hangUp();
    std::this_thread::sleep_for(100ms);
    QVERIFY(!port.errorStatus());
    port.writeString("#ver\n");
    QVERIFY(port.errorStatus());

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(portErrorOf([&] { port.close(); }),
             QStringLiteral("Error while closing the device"));
    QVERIFY(timer.elapsed() < 1000);
    QVERIFY(!port.isOpen());
    // fds was counted with the fixture's master still open; hangUp closed it, and the close
    // released the port's descriptor as well.
    QCOMPARE(openFdCount(), fds - 1);

    // Closing without errors is quiet, and the next open gets its reader.
    PtyLine next;
    QVERIFY(next.isValid());
    // Fails the reader start again so that a port without a reader and without a recorded error is
    // closed below.
    failNextThreadStart();
    try {
        openPort(port, next.path(), 4800);
    } catch (const boost::thread_resource_error&) {
    }
    QVERIFY(port.isOpen());
    QCOMPARE(portErrorOf([&] { port.close(); }), QStringLiteral("no error"));
    Received received;
    port.setCallback(received.callback());
    // The failure was one-shot, so this open starts a reader and the callback set just before sees
    // the byte.
    openPort(port, next.path(), 4800);
    QVERIFY(next.send("x"));
    QVERIFY(received.waitForBytes("x"));
}

// Runs every slot of TestAsyncSerial and returns the count of failed tests, which main adds to the
// other suite's.
int runAsyncSerialTests(int argc, char **argv)
{
    TestAsyncSerial test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_asyncserial.moc"

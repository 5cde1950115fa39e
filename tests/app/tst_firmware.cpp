// The firmware upgrade through the window against the simulated logger:
// the file dialog, the checks of the start and of the image, whole upgrades
// paced by the logger's replies, a file changed while it goes out, the
// failure reply and the files the window holds.
#include "AppFixture.h"
#include "FirmwareFiles.h"
#include "MainWindowProbe.h"
#include "OpenWatch.h"
#include "firmwarecodec.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace {

// Every progress dialog shown: its maximum and every value it took.
class ProgressRecorder : public QObject
{
public:
    struct Record
    {
        QString label;
        int maximum = 0;
        QList<int> values;
    };

    ProgressRecorder() { qApp->installEventFilter(this); }
    ~ProgressRecorder() override { qApp->removeEventFilter(this); }

    QList<Record> records;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QProgressDialog *>(watched);
        if (dialog && event->type() == QEvent::Show && !seen.contains(dialog)) {
            seen << dialog;
            const int index = int(records.size());
            records.append({dialog->labelText(), dialog->maximum(), {}});
            connect(dialog->findChild<QProgressBar *>(), &QProgressBar::valueChanged, this,
                    [this, index](int v) { records[index].values << v; });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<QPointer<QProgressDialog>> seen;
};

// The window on a simulated logger (or on a port that does not open), the
// firmware section expanded and Check Info done.
struct Rig
{
    SimulatedLogger sim;
    PortsFile ports;
    DialogWatcher dialogs;
    ProgressRecorder progress;
    std::unique_ptr<MainWindow> w;

    explicit Rig(bool withLogger = true)
    {
        ports.setPorts({withLogger ? loggerPort(sim)
                                   : PortLine{QStringLiteral("/dev/no-such-logger"), 0x10c4, 0xea60,
                                              QStringLiteral("logger")}});
        w.reset(new MainWindow);
        if (withLogger) {
            waitForCommands(sim, 1, 5000);
        }
        w->show();
        QTest::keyClick(widget<QGroupBox>(*w, "groupBox_5"), Qt::Key_Space);
        if (withLogger)
            QTRY_COMPARE(widget<QLabel>(*w, "version_label")->text(), QStringLiteral("V2.0"));
        QTest::qWait(50);
        sim.clear();
        dialogs.clear();
    }

    QLineEdit *pathBox() { return widget<QLineEdit>(*w, "lineEdit_firmware_upgrade_path"); }

    void start(const QString &path)
    {
        pathBox()->setText(path);
        widget<QPushButton>(*w, "firmware_upgrade_pushButton")->click();
    }

    bool waitForMessage(const QString &text, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return dialogs.texts().contains(text); }, timeoutMs);
    }

    // What the user still sees of progress dialogs.
    bool progressOnScreen() const
    {
        for (QProgressDialog *d : w->findChildren<QProgressDialog *>()) {
            if (d->isVisible())
                return true;
        }
        return false;
    }
};

QByteArray numberedLines(int count, const char *end)
{
    QByteArray plain;
    for (int i = 0; i < count; ++i)
        plain += ":10" + QByteArray::number(i * 37) + QByteArray(i % 9, 'F') + end;
    return plain;
}

// Where each line of plain ends: the bytes read once it has gone out.
QList<int> lineEnds(const QByteArray &plain)
{
    QList<int> ends;
    for (qsizetype at = 0; at < plain.size();) {
        const qsizetype lf = plain.indexOf('\n', at);
        at = lf < 0 ? plain.size() : lf + 1;
        ends << int(at);
    }
    return ends;
}

// The first count lines of plain, line ends included.
QByteArray firstLines(const QByteArray &plain, int count)
{
    return count > 0 ? plain.left(lineEnds(plain).value(count - 1)) : QByteArray();
}

const QString kFinished = QStringLiteral("Firmware updating finished!");
const QString kFailed = QStringLiteral("Upgrade Failed.");
const QString kOpenFailed = QStringLiteral("Open firmware file failed! Please check the firmware file path.");
const QString kSize = QStringLiteral("check firmware file size!");
const QString kCable = QStringLiteral("Please check the usb cable.");
const QString kTimeOut = QStringLiteral("Connect Device Time Out failed!");
const QString kReadFailed = QStringLiteral("Read firmware file failed! Nothing was sent.");
const QString kLongLine = QStringLiteral("Firmware file has a line longer than 255 bytes! Nothing was sent.");
const QString kZeroByte = QStringLiteral("Firmware file holds a zero byte! Nothing was sent.");

void verifyBox(const ShownDialog &box, const QString &text, QMessageBox::Icon icon,
               QMessageBox::StandardButton button)
{
    QCOMPARE(box.kind, QStringLiteral("message"));
    QCOMPARE(box.title, QStringLiteral(" "));
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(button));
    QVERIFY(box.parentIsWindow);
}

int watchdogCount(MainWindow &w)
{
    return widget<QProgressBar>(w, "progressBar_MaxTimeOut")->value();
}

// Drives the window's ticks up to one short of the time-out, then the one
// that gives up.
void verifyTimeOutAfterTicks(Rig &rig)
{
    MainWindow &w = *rig.w;
    QCOMPARE(MainWindowProbe::workState(w), QStringLiteral("working"));
    const int count = watchdogCount(w);
    MainWindowProbe::tick(w, 49 - count);
    QVERIFY(!rig.dialogs.texts().contains(kTimeOut));
    MainWindowProbe::tick(w);
    QCOMPARE(rig.dialogs.texts().count(kTimeOut), 1);
    QVERIFY(!rig.progressOnScreen());
    QVERIFY(!MainWindowProbe::portOpen(w));
}

QList<ShownDialog> messages(const DialogWatcher &dialogs)
{
    QList<ShownDialog> out;
    for (const ShownDialog &d : dialogs.shown()) {
        if (d.kind == QLatin1String("message"))
            out << d;
    }
    return out;
}

} // namespace

class TestFirmware : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void browse();
    void startChecks_data();
    void startChecks();
    void nameTurnedIntoAFifoBeforeItsOpen();
    void wholeUpgrade_data();
    void wholeUpgrade();
    void fileChangedWhileItGoesOut_data();
    void fileChangedWhileItGoesOut();
    void errorReplyEndsTheUpgrade();
    void timeOutAfterTheLastReply_data();
    void timeOutAfterTheLastReply();
    void secondUpgradeAndReleasedFiles();
    void repliesWithoutAnUpgrade();
    void upgradeAfterADownloadLeftDataModeOn();
    void upgradeEndsWithItsLine_data();
    void upgradeEndsWithItsLine();
    void dialogCannotBeWavedAway();

private:
    QTemporaryDir dir;
};

void TestFirmware::init()
{
    QFile::remove(settingsFile());
}

void TestFirmware::browse()
{
    Rig rig;
    const QString path = makeFirmwareFile(dir, QStringLiteral("browse.bin"), "x\n");
    rig.dialogs.queueFileAnswer(path);
    QPushButton *browse = widget<QPushButton>(*rig.w, "firmware_upgrade_path_pushButton");
    browse->click();
    QCOMPARE(rig.pathBox()->text(), path);
    const ShownDialog file = rig.dialogs.shown().value(0);
    QCOMPARE(file.kind, QStringLiteral("file"));
    QCOMPARE(file.title, QStringLiteral("Open File"));
    QCOMPARE(file.informativeText, QStringLiteral("firmware file (*.bin *.hex)"));
    QVERIFY(file.parentIsWindow);

    // A cancelled dialog empties the box.
    browse->click();
    QCOMPARE(rig.pathBox()->text(), QString());
    QCOMPARE(rig.dialogs.shown().size(), 2);
}

void TestFirmware::startChecks_data()
{
    QTest::addColumn<bool>("withLogger");
    QTest::addColumn<QString>("file"); // a kind of file, made in the test
    QTest::addColumn<QString>("text");

    QTest::newRow("no port") << false << "good" << kCable;
    QTest::newRow("no port comes before no file") << false << "missing" << kCable;
    QTest::newRow("no file") << true << "missing" << kOpenFailed;
    QTest::newRow("empty path box after a cancelled dialog") << true << "cancelled" << kOpenFailed;
    QTest::newRow("does not open") << true << "folder" << kOpenFailed;
    // Only a regular file is an image; opening one of these must not hold
    // the window (a FIFO nobody writes to blocks a plain open for good).
    QTest::newRow("FIFO") << true << "fifo" << kOpenFailed;
    QTest::newRow("device") << true << "device" << kOpenFailed;
    // Opening a serial line can reset what hangs on it.
    QTest::newRow("terminal") << true << "terminal" << kOpenFailed;
    QTest::newRow("socket") << true << "socket" << kOpenFailed;
    QTest::newRow("empty file") << true << "empty" << kSize;
    QTest::newRow("larger than any image") << true << "above bound" << kSize;
    // Past the size check; its stored zeros make one line without an end.
    QTest::newRow("as large as an image may be") << true << "at bound" << kLongLine;
    QTest::newRow("opens but cannot be read") << true << "unreadable" << kReadFailed;
    // A fault late in the file keeps back the good lines before it too.
    QTest::newRow("line of 256 bytes") << true << "long line" << kLongLine;
    QTest::newRow("last line of 256 bytes without line feed") << true << "long last line" << kLongLine;
    QTest::newRow("zero byte in a line") << true << "zero byte" << kZeroByte;
}

// Each check shows its box and sends nothing; past the port check the port
// is left open at the upgrade speed, and the file is not held. A name that
// is no regular file is refused before anything opens it.
void TestFirmware::startChecks()
{
    QFETCH(bool, withLogger);
    QFETCH(QString, file);
    QFETCH(QString, text);

    const QByteArray good = numberedLines(5, "\r\n");
    QString path;
    std::thread writer;
    int socketFd = -1;
    int terminal[2] = {-1, -1};
    const auto cleanUp = qScopeGuard([&] {
        if (writer.joinable()) {
            // Lets a writer still waiting for a reader go.
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
            writer.join();
            if (fd >= 0)
                ::close(fd);
        }
        if (socketFd >= 0)
            ::close(socketFd);
        for (const int fd : terminal) {
            if (fd >= 0)
                ::close(fd);
        }
    });
    const auto sparse = [&](const char *name, qint64 size) {
        path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.resize(size); // takes no room
    };
    if (file == QLatin1String("good")) {
        path = makeFirmwareFile(dir, QStringLiteral("good.bin"), "line\n");
    } else if (file == QLatin1String("missing")) {
        path = dir.filePath(QStringLiteral("missing.bin"));
    } else if (file == QLatin1String("folder")) {
        path = dir.path();
    } else if (file == QLatin1String("fifo")) {
        path = dir.filePath(QStringLiteral("fifo.hex"));
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        // A writer that comes once a reader has opened the FIFO, then goes:
        // a window stuck in its open gets an empty file instead of hanging
        // the test.
        writer = std::thread([path] {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
            if (fd >= 0)
                ::close(fd);
        });
    } else if (file == QLatin1String("device")) {
        path = QStringLiteral("/dev/null");
    } else if (file == QLatin1String("terminal")) {
        char name[64];
        QVERIFY(::openpty(&terminal[0], &terminal[1], name, nullptr, nullptr) == 0);
        path = QString::fromLocal8Bit(name);
    } else if (file == QLatin1String("socket")) {
        path = dir.filePath(QStringLiteral("socket.hex"));
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(socketFd >= 0 && size_t(name.size()) < sizeof(address.sun_path));
        memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QVERIFY(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
    } else if (file == QLatin1String("empty")) {
        path = makeFirmwareFile(dir, QStringLiteral("empty.bin"), QByteArray());
    } else if (file == QLatin1String("above bound")) {
        QVERIFY(sparse("above.bin", (qint64(64) << 20) + 1));
    } else if (file == QLatin1String("at bound")) {
        QVERIFY(sparse("at.bin", qint64(64) << 20));
    } else if (file == QLatin1String("unreadable")) {
        // A network device's speed in sysfs: it has a size and opens, but a
        // loopback device has no speed to read.
        path = QStringLiteral("/sys/class/net/lo/speed");
        QFile probe(path);
        char c;
        if (!probe.open(QIODevice::ReadOnly) || probe.size() <= 0 || probe.read(&c, 1) >= 0)
            QSKIP("no file here that opens but fails to read");
    } else if (file == QLatin1String("long line")) {
        path = makeFirmwareFile(dir, QStringLiteral("long.bin"), good + QByteArray(255, 'L') + "\n");
    } else if (file == QLatin1String("long last line")) {
        path = makeFirmwareFile(dir, QStringLiteral("longlast.bin"), good + QByteArray(256, 'L'));
    } else if (file == QLatin1String("zero byte")) {
        path = makeFirmwareFile(dir, QStringLiteral("zero.bin"), good + QByteArray(":10\0AB\r\n", 8) + good);
    }
    Rig rig(withLogger);
    // A device such as /dev/null is open elsewhere in the process already.
    const int heldBefore = path.isEmpty() ? 0 : openDescriptors(path);
    const OpenWatch opens(path);
    if (file == QLatin1String("cancelled")) {
        rig.pathBox()->setText(makeFirmwareFile(dir, QStringLiteral("kept.bin"), "line\n"));
        widget<QPushButton>(*rig.w, "firmware_upgrade_path_pushButton")->click();
        QCOMPARE(rig.pathBox()->text(), QString());
        widget<QPushButton>(*rig.w, "firmware_upgrade_pushButton")->click();
    } else {
        rig.start(path);
    }

    const QList<ShownDialog> boxes = messages(rig.dialogs);
    QCOMPARE(boxes.size(), 1);
    verifyBox(boxes.first(), text, QMessageBox::Critical, QMessageBox::Abort);
    for (const ShownDialog &d : rig.dialogs.shown())
        QVERIFY(d.kind != QLatin1String("progress"));
    letTheLineSettle();
    QVERIFY(rig.sim.received().empty());
    if (withLogger)
        QCOMPARE(rig.sim.lineBaud(), 115200u);
    if (!path.isEmpty())
        QCOMPARE(openDescriptors(path), heldBefore);
    if (!path.isEmpty() && !QFileInfo(path).isFile())
        QVERIFY2(opens.flags().isEmpty(), "opened before it was refused");
    else if (withLogger && !path.isEmpty())
        QVERIFY2(!opens.flags().isEmpty(), "no open of the file seen");

    // Nothing of a refused file goes out on a later request either.
    invokeLine(*rig.w, QStringLiteral("@lok"));
    letTheLineSettle();
    QVERIFY(rig.sim.received().empty());
}

// Between the window's look at a good file's name and its open, the name
// becomes a FIFO that nobody writes to. The open waits for no writer, and
// what it opened is refused like any FIFO: nothing goes out, nothing stays
// open.
void TestFirmware::nameTurnedIntoAFifoBeforeItsOpen()
{
    const QString path = makeFirmwareFile(dir, QStringLiteral("raced.bin"), numberedLines(5, "\r\n"));
    QVERIFY(!path.isEmpty());
    const QByteArray name = QFile::encodeName(path);
    std::thread writer;
    const auto cleanUp = qScopeGuard([&] {
        if (writer.joinable()) {
            // Lets a writer still waiting for a reader go.
            const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
            writer.join();
            if (fd >= 0)
                ::close(fd);
        }
    });
    Rig rig;
    OpenWatch opens(path);
    opens.beforeFirstOpen([&] {
        if (::unlink(name.constData()) != 0 || ::mkfifo(name.constData(), 0600) != 0)
            return;
        // A writer for an open that waits for one: a window that would hang
        // gets through, and the flags below tell of it.
        writer = std::thread([name] {
            const int fd = ::open(name.constData(), O_WRONLY);
            if (fd >= 0)
                ::close(fd);
        });
    });
    rig.start(path);

    const QList<int> flags = opens.flags();
    QVERIFY2(!flags.isEmpty(), "no open of the file seen");
    QVERIFY2(writer.joinable(), "the name did not become a FIFO");
    QVERIFY2(flags.first() & O_NONBLOCK, "opened so that a FIFO without a writer holds the window for good");
    const QList<ShownDialog> boxes = messages(rig.dialogs);
    QCOMPARE(boxes.size(), 1);
    verifyBox(boxes.first(), kOpenFailed, QMessageBox::Critical, QMessageBox::Abort);
    QVERIFY(rig.progress.records.isEmpty());
    letTheLineSettle();
    QVERIFY(rig.sim.received().empty());
    QCOMPARE(openDescriptors(path), 0);
}

void TestFirmware::wholeUpgrade_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<int>("completeAfter");
    QTest::addColumn<int>("lines"); // writes the window makes for the file

    const QByteArray lf = numberedLines(12, "\n");
    QTest::newRow("@LReady and @lok mixed")
        << lf
        << QStringList{"@lok", "@LReady", "@LReady", "@lok", "@lok", "@LReady", "@lok", "@LReady",
                       "@LReady", "@LReady", "@lok"}
        << 12 << 12;

    // CR LF ends; lines of exactly 255 bytes, line end included, go out
    // whole; every byte value but zero; a last line of 255 bytes without a
    // line end.
    QByteArray values;
    for (int b = 1; b < 256; ++b) {
        if (b != '\n')
            values.append(char(b));
    }
    const QByteArray mixed = "head\r\n" + QByteArray(253, 'L') + "\r\n" + QByteArray(254, 'M') + "\n"
        + values.left(127) + "\n" + values.mid(127) + "\r\n" + QByteArray(255, 'T');
    QTest::newRow("CR LF, lines of 255 bytes, every byte value, no last line end")
        << mixed << QStringList{} << 6 << 6;

    // A finish before the whole file went out leaves no dialog behind.
    QTest::newRow("early finish") << numberedLines(5, "\n") << QStringList{} << 2 << 2;
}

// The logger gets the file byte for byte, one line a write; the progress
// after each line is the file's bytes up to that line's end.
void TestFirmware::wholeUpgrade()
{
    QFETCH(QByteArray, plain);
    QFETCH(QStringList, replies);
    QFETCH(int, completeAfter);
    QFETCH(int, lines);

    Rig rig;
    std::vector<std::string> chosen;
    for (const QString &r : replies)
        chosen.push_back(r.toStdString());
    rig.sim.setFirmwareReplies(chosen);
    rig.sim.setFirmwareCompleteAfter(completeAfter);
    const QString path = makeFirmwareFile(dir, QStringLiteral("whole.bin"), plain);
    rig.start(path);

    QVERIFY(rig.waitForMessage(kFinished));
    const QList<ShownDialog> boxes = messages(rig.dialogs);
    QCOMPARE(boxes.size(), 1);
    verifyBox(boxes.first(), kFinished, QMessageBox::Information, QMessageBox::Ok);

    // Byte for byte what the file holds unscrambled, one line a write, at
    // the upgrade speed.
    QCOMPARE(QByteArray::fromStdString(rig.sim.firmwareReceived()), firstLines(plain, lines));
    const auto commands = rig.sim.commands();
    QCOMPARE(int(commands.size()), lines);
    const QList<int> ends = lineEnds(plain).mid(0, lines);
    for (size_t i = 0; i < commands.size(); ++i) {
        QCOMPARE(commands[i].baud, 115200u);
        QCOMPARE(int(commands[i].text.size()), ends[int(i)] - (i ? ends[int(i) - 1] : 0));
    }

    // One dialog, its maximum the file's size, its value after each line
    // counted from the file, not from what went out.
    QCOMPARE(rig.progress.records.size(), qsizetype(1));
    const ProgressRecorder::Record &shown = rig.progress.records.first();
    QCOMPARE(shown.label, QStringLiteral("Firmware updating is in progress."));
    QCOMPARE(shown.maximum, int(plain.size()));
    QCOMPARE(shown.values, ends);

    // Nothing modal stays after the finish, and nothing more goes out.
    QVERIFY(!rig.progressOnScreen());
    QTRY_VERIFY(rig.w->findChildren<QProgressDialog *>().isEmpty());
    invokeLine(*rig.w, QStringLiteral("@lok"));
    letTheLineSettle();
    QCOMPARE(int(rig.sim.commands().size()), lines);
}

void TestFirmware::fileChangedWhileItGoesOut_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("truncated") << "truncate";
    QTest::newRow("saved over with other content") << "save over";
}

// The logger gets the file as it was when the upgrade started, whatever
// happens to the file on disk meanwhile. The file is well beyond what a
// file's read-ahead buffer holds, so only a copy of its own keeps it.
void TestFirmware::fileChangedWhileItGoesOut()
{
    QFETCH(QString, change);

    Rig rig;
    QByteArray plain;
    for (int i = 0; i < 300; ++i)
        plain += ":40" + QByteArray::number(i * 64, 16).rightJustified(4, '0') + "00"
                 + QByteArray(100, char('A' + i % 26)) + "\r\n";
    QVERIFY(plain.size() > 2 * 16384);
    const int lineCount = int(lineEnds(plain).size());
    const QString path = makeFirmwareFile(dir, QStringLiteral("changed.bin"), plain);
    // The logger holds on after the third line until the file has changed.
    rig.sim.setFirmwareReplies({"@LReady", "@lok", "@hold"});
    rig.sim.setFirmwareCompleteAfter(lineCount);
    rig.start(path);
    QVERIFY(waitForCommands(rig.sim, 3, 5000));
    QCOMPARE(openDescriptors(path), 0);

    if (change == QLatin1String("truncate")) {
        QVERIFY(QFile::resize(path, 20000));
    } else {
        QByteArray other = numberedLines(900, "\n");
        for (char &c : other)
            c = char(scrambleFirmwareByte(uchar(c)));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite)); // in place, as an editor saves
        QVERIFY(f.resize(0));
        QCOMPARE(f.write(other), other.size());
    }
    rig.sim.sendLine("@lok");

    // Until the finish, or until the lines stop coming.
    QElapsedTimer quiet;
    quiet.start();
    size_t seen = 0;
    while (!rig.dialogs.texts().contains(kFinished) && quiet.elapsed() < 3000) {
        QTest::qWait(50);
        if (rig.sim.commands().size() != seen) {
            seen = rig.sim.commands().size();
            quiet.restart();
        }
    }
    QCOMPARE(QByteArray::fromStdString(rig.sim.firmwareReceived()), plain);
    QCOMPARE(int(rig.sim.commands().size()), lineCount);
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
}

namespace {

// Looks at the window as the box "Upgrade Failed." comes up, and hands it
// one more request from the logger while the box is open.
class FailureBoxProbe : public QObject
{
public:
    explicit FailureBoxProbe(MainWindow &w) : m_w(w) { qApp->installEventFilter(this); }
    ~FailureBoxProbe() override { qApp->removeEventFilter(this); }

    bool seen = false;
    bool dialogShown = false;
    QString workState;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && event->type() == QEvent::Show && box->text() == kFailed && !seen) {
            seen = true;
            QProgressDialog *pd = MainWindowProbe::progressDialog(m_w);
            dialogShown = pd && pd->isVisible();
            workState = MainWindowProbe::workState(m_w);
            invokeLine(m_w, QStringLiteral("@lok"));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    MainWindow &m_w;
};

} // namespace

// "@lerror" ends the upgrade: the box over the dialog, then the dialog goes;
// nothing more of the file goes out, in the box or later, and no time-out
// box follows.
void TestFirmware::errorReplyEndsTheUpgrade()
{
    Rig rig;
    rig.sim.setFirmwareErrorAt(1);
    const QByteArray plain = numberedLines(6, "\r\n");
    FailureBoxProbe atBox(*rig.w);
    rig.start(makeFirmwareFile(dir, QStringLiteral("error.bin"), plain));

    QVERIFY(rig.waitForMessage(kFailed));
    QVERIFY(atBox.seen);
    QVERIFY(atBox.dialogShown);
    QCOMPARE(atBox.workState, QStringLiteral("complete"));
    QTRY_VERIFY(!rig.progressOnScreen());
    QVERIFY(!MainWindowProbe::progressDialog(*rig.w));
    const QList<ShownDialog> boxes = messages(rig.dialogs);
    QCOMPARE(boxes.size(), 1);
    verifyBox(boxes.first(), kFailed, QMessageBox::Critical, QMessageBox::Abort);

    // 15 s of ticks, a later request, 15 s more: only the first line ever
    // went out, and the failure stays the only box.
    MainWindowProbe::tick(*rig.w, 75);
    QSignalSpy asked(rig.w.get(), &MainWindow::upload_firmware_found_ready);
    rig.sim.sendLine("@lok");
    rig.sim.sendLine("@LReady");
    QTRY_COMPARE(asked.size(), qsizetype(1)); // the window has handled both
    QTest::qWait(300);
    MainWindowProbe::tick(*rig.w, 75);
    QVERIFY(rig.sim.waitUntilRead(10000));
    QCOMPARE(QByteArray::fromStdString(rig.sim.received()), firstLines(plain, 1));
    QCOMPARE(rig.dialogs.texts(), QStringList{kFailed});
}

void TestFirmware::timeOutAfterTheLastReply_data()
{
    QTest::addColumn<QString>("logger");
    // Replies after the last line send nothing but still count as waiting.
    QTest::newRow("file exhausted without @lcomplete") << "exhausted";
    // The first line is a command the window waits on.
    QTest::newRow("no reply to the first line") << "silent";
}

void TestFirmware::timeOutAfterTheLastReply()
{
    QFETCH(QString, logger);
    Rig rig;
    const QByteArray plain = numberedLines(4, "\n");
    if (logger == QLatin1String("exhausted")) {
        // The last reply is the only "@LReady", so its signal tells when it
        // was handled.
        rig.sim.setFirmwareReplies({"@lok", "@lok", "@lok", "@LReady"});
    } else {
        rig.sim.setSilent(true);
    }
    QSignalSpy lastReady(rig.w.get(), &MainWindow::upload_firmware_found_ready);
    rig.start(makeFirmwareFile(dir, QStringLiteral("timeout.bin"), plain));
    if (logger == QLatin1String("exhausted")) {
        QTRY_COMPARE_WITH_TIMEOUT(lastReady.size(), qsizetype(1), 10000);
        QCOMPARE(QByteArray::fromStdString(rig.sim.firmwareReceived()), plain);
    } else {
        // Waited for without serving events: the real timer's ticks, which
        // would count meanwhile, wait too.
        QVERIFY(rig.sim.waitForCommands(1, 10000));
    }
    // The last reply or command reset the count; the real 200 ms timer may have added a
    // tick or two since.
    QVERIFY2(watchdogCount(*rig.w) < 5, qPrintable(QString::number(watchdogCount(*rig.w))));
    verifyTimeOutAfterTicks(rig);

    // The upgrade is over: a late request on a later opening sends nothing
    // of it.
    rig.sim.setSilent(false);
    rig.sim.clear();
    widget<QPushButton>(*rig.w, "open_Button")->click();
    QVERIFY(MainWindowProbe::portOpen(*rig.w));
    invokeLine(*rig.w, QStringLiteral("@lok"));
    letTheLineSettle();
    QVERIFY(rig.sim.received().empty());
}

// A second upgrade starts over with its own file. The window holds no file
// once its copy is taken.
void TestFirmware::secondUpgradeAndReleasedFiles()
{
    Rig rig;
    const QByteArray first = numberedLines(7, "\n");
    const QByteArray second = "second one\r\n" + QByteArray(243, 'S') + "\n" + "end\n";
    const QString firstPath = makeFirmwareFile(dir, QStringLiteral("first.bin"), first);
    const QString secondPath = makeFirmwareFile(dir, QStringLiteral("second.bin"), second);

    rig.sim.setFirmwareReplies({"@LReady", "@hold"});
    rig.sim.setFirmwareCompleteAfter(7);
    rig.start(firstPath);
    QVERIFY(waitForCommands(rig.sim, 2, 5000));
    QCOMPARE(openDescriptors(firstPath), 0); // while the upgrade runs
    rig.sim.sendLine("@lok");
    QVERIFY(rig.waitForMessage(kFinished));
    QCOMPARE(QByteArray::fromStdString(rig.sim.firmwareReceived()), first);

    rig.sim.clear();
    rig.dialogs.clear();
    rig.sim.setFirmwareReplies({});
    rig.sim.setFirmwareCompleteAfter(3);
    rig.start(secondPath);
    QVERIFY(rig.waitForMessage(kFinished));
    QCOMPARE(QByteArray::fromStdString(rig.sim.firmwareReceived()), second);

    QCOMPARE(rig.progress.records.size(), qsizetype(2));
    const ProgressRecorder::Record &again = rig.progress.records[1];
    QCOMPARE(again.maximum, int(second.size()));
    QCOMPARE(again.values, (QList<int>{12, 12 + 244, int(second.size())}));
    QCOMPARE(openDescriptors(firstPath), 0);
    QCOMPARE(openDescriptors(secondPath), 0);
}

// Requests that no upgrade awaits send nothing and start no wait.
void TestFirmware::repliesWithoutAnUpgrade()
{
    Rig rig;
    QCOMPARE(MainWindowProbe::workState(*rig.w), QStringLiteral("complete"));
    invokeLine(*rig.w, QStringLiteral("@LReady"));
    invokeLine(*rig.w, QStringLiteral("@lok"));
    QCOMPARE(MainWindowProbe::workState(*rig.w), QStringLiteral("complete"));
    MainWindowProbe::tick(*rig.w, 60);
    letTheLineSettle();
    QVERIFY(rig.sim.received().empty());
    QVERIFY(rig.dialogs.shown().isEmpty());

    invokeLine(*rig.w, QStringLiteral("@lcomplete"));
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
}

// A "#download" that no download asked for turns data mode on at rest; an
// upgrade started then still reads the logger's replies as replies.
void TestFirmware::upgradeAfterADownloadLeftDataModeOn()
{
    Rig rig;
    invokeLine(*rig.w, QStringLiteral("#download1")); // 255 + 20480 bytes
    invokeLine(*rig.w, QString(20735 - 2, u'x'));
    QVERIFY(MainWindowProbe::isDownloading(*rig.w));
    rig.sim.clear();

    const QByteArray plain = numberedLines(5, "\n");
    rig.sim.setFirmwareCompleteAfter(5);
    rig.start(makeFirmwareFile(dir, QStringLiteral("after.bin"), plain));
    QVERIFY(rig.waitForMessage(kFinished));
    QCOMPARE(QByteArray::fromStdString(rig.sim.firmwareReceived()), plain);
    QVERIFY(!MainWindowProbe::isDownloading(*rig.w));
}

void TestFirmware::upgradeEndsWithItsLine_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("commands"); // what the logger has got by then, the two lines included
    QTest::newRow("logger unplugged and plugged in again") << "unplugged" << 3;
    QTest::newRow("the wait for the logger runs out") << "time-out" << 2;
}

// An upgrade whose line is lost, or whose wait for the logger runs out, is
// over: requests the logger sends later take nothing more of its image.
// Until then it is the window's only action: a click on another button
// starts nothing and leaves it running.
void TestFirmware::upgradeEndsWithItsLine()
{
    QFETCH(QString, end);
    QFETCH(int, commands);
    Rig rig;
    const QByteArray plain = numberedLines(8, "\n");
    rig.sim.setFirmwareReplies({"@LReady", "@hold"}); // the logger holds after the second line
    rig.start(makeFirmwareFile(dir, QStringLiteral("held.bin"), plain));
    QVERIFY(waitForCommands(rig.sim, 2, 5000));
    QVERIFY(MainWindowProbe::upgrading(*rig.w));
    for (const char *button : {"checkinfo_pushButton_", "download_pushButton", "stop_Button"}) {
        widget<QPushButton>(*rig.w, button)->click();
        QVERIFY2(MainWindowProbe::upgrading(*rig.w), button);
    }

    if (end == QLatin1String("unplugged")) {
        rig.ports.setPorts({});
        QTRY_VERIFY(!MainWindowProbe::progressDialog(*rig.w));
        QTRY_COMPARE(rig.dialogs.texts(), QStringList{kCable});
        rig.ports.setPorts({loggerPort(rig.sim)}); // its refresh reads the version
    } else {
        verifyTimeOutAfterTicks(rig);
    }
    QTRY_COMPARE(int(rig.sim.commands().size()), commands);
    QTRY_VERIFY(!MainWindowProbe::progressDialog(*rig.w));
    QVERIFY(!MainWindowProbe::upgrading(*rig.w));

    // Requests the window handles where its port still takes them.
    QSignalSpy asked(rig.w.get(), &MainWindow::upload_firmware_found_ready);
    rig.sim.sendLine("@lok");
    rig.sim.sendLine("@LReady");
    if (MainWindowProbe::portOpen(*rig.w) && !rig.sim.isHungUp())
        QTRY_COMPARE(asked.size(), qsizetype(1));
    letTheLineSettle(300);
    QCOMPARE(int(rig.sim.commands().size()), commands);
    QCOMPARE(QByteArray::fromStdString(rig.sim.firmwareReceived()), firstLines(plain, 2));
}

// Closing the upgrade's dialog from the title bar or with Escape does
// nothing: it stays over the window, which takes no click, and the logger
// gets the whole image. Once every line is out it stays, full, until the
// logger has taken the image.
void TestFirmware::dialogCannotBeWavedAway()
{
    Rig rig;
    const QByteArray plain = numberedLines(8, "\n");
    rig.sim.setFirmwareReplies({"@LReady", "@hold"});
    rig.sim.setFirmwareCompleteAfter(0);
    rig.start(makeFirmwareFile(dir, QStringLiteral("whole.bin"), plain));
    QVERIFY(waitForCommands(rig.sim, 2, 5000));
    // Guarded: the window deletes the dialog when the upgrade ends.
    const QPointer<QProgressDialog> pd = MainWindowProbe::progressDialog(*rig.w);
    QVERIFY(pd && pd->isVisible());

    QCOMPARE(tryToWaveAway(pd), QString());
    clickThroughTheWindow(*rig.w, widget<QPushButton>(*rig.w, "checkinfo_pushButton_"));
    QTest::qWait(100);
    QVERIFY(pd && pd->isVisible());
    QVERIFY(rig.sim.waitUntilRead(10000));
    QCOMPARE(int(rig.sim.commands().size()), 2);

    rig.sim.sendLine("@lok");
    QTRY_COMPARE(QByteArray::fromStdString(rig.sim.firmwareReceived()), plain);
    QCOMPARE(tryToWaveAway(pd), QString());
    QTest::qWait(100);
    QVERIFY(pd && pd->isVisible());
    QCOMPARE(pd->value(), int(plain.size()));

    rig.sim.sendLine("@lcomplete");
    QVERIFY(rig.waitForMessage(kFinished));
    QTRY_VERIFY(!rig.progressOnScreen());
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
}

QTEST_MAIN(TestFirmware)
#include "tst_firmware.moc"

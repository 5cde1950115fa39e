// The firmware upgrade through the window against the simulated logger:
// the file dialog, the checks of the start, whole upgrades paced by the
// logger's replies, the failure reply and the files the window holds.
#include "AppFixture.h"
#include "FirmwareFiles.h"
#include "MainWindowProbe.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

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

    QList<int> cumulativeSent() const
    {
        QList<int> sums;
        int sum = 0;
        for (const auto &c : sim.commands())
            sums << (sum += int(c.text.size()));
        return sums;
    }
};

QByteArray numberedLines(int count, const char *end)
{
    QByteArray plain;
    for (int i = 0; i < count; ++i)
        plain += ":10" + QByteArray::number(i * 37) + QByteArray(i % 9, 'F') + end;
    return plain;
}

// The first count lines of plain, line feeds included.
QByteArray firstLines(const QByteArray &plain, int count)
{
    qsizetype end = 0;
    for (int i = 0; i < count; ++i)
        end = plain.indexOf('\n', end) + 1;
    return plain.left(end);
}

const QString kFinished = QStringLiteral("Firmware updating finished!");
const QString kFailed = QStringLiteral("Upgrade Failed.");
const QString kOpenFailed = QStringLiteral("Open firmware file failed! Please check the firmware file path.");
const QString kSize = QStringLiteral("check firmware file size!");
const QString kCable = QStringLiteral("Please check the usb cable.");
const QString kTimeOut = QStringLiteral("Connect Device Time Out failed!");
const QString kReadFailed = QStringLiteral("Read firmware file failed! The upgrade was stopped.");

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
    void wholeUpgrade_data();
    void wholeUpgrade();
    void errorReply();
    void timeOutAfterTheLastReply_data();
    void timeOutAfterTheLastReply();
    void answerAfterErrorRestartsTheWait();
    void secondUpgradeAndReleasedFiles();
    void repliesWithoutAFile();
    void readFailure();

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
    QTest::newRow("empty file") << true << "empty" << kSize;
    QTest::newRow("larger than the progress counts") << true << "huge" << kSize;
}

// Each check shows its box and sends nothing; past the port check the port
// is left open at the upgrade speed.
void TestFirmware::startChecks()
{
    QFETCH(bool, withLogger);
    QFETCH(QString, file);
    QFETCH(QString, text);

    Rig rig(withLogger);
    QString path;
    if (file == QLatin1String("good")) {
        path = makeFirmwareFile(dir, QStringLiteral("good.bin"), "line\n");
    } else if (file == QLatin1String("missing")) {
        path = dir.filePath(QStringLiteral("missing.bin"));
    } else if (file == QLatin1String("folder")) {
        path = dir.path();
    } else if (file == QLatin1String("empty")) {
        path = makeFirmwareFile(dir, QStringLiteral("empty.bin"), QByteArray());
    } else if (file == QLatin1String("huge")) {
        path = dir.filePath(QStringLiteral("huge.bin"));
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(qint64(1) << 31)); // sparse: takes no room
    }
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
    QTest::qWait(200);
    QVERIFY(rig.sim.received().empty());
    if (withLogger)
        QCOMPARE(rig.sim.lineBaud(), 115200u);
}

void TestFirmware::wholeUpgrade_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<int>("completeAfter");
    QTest::addColumn<int>("lines"); // writes the window makes for the file
    QTest::addColumn<QByteArray>("sent");

    const QByteArray lf = numberedLines(12, "\n");
    QTest::newRow("@LReady and @lok mixed")
        << lf
        << QStringList{"@lok", "@LReady", "@LReady", "@lok", "@lok", "@LReady", "@lok", "@LReady",
                       "@LReady", "@LReady", "@lok"}
        << 12 << 12 << lf;

    // CR LF ends; a 1000-byte line in four pieces; every byte value but the
    // line feed and zero, 256 bytes with its line end, so its line feed goes
    // alone; a last line without a line end.
    QByteArray values;
    for (int b = 1; b < 256; ++b) {
        if (b != '\n')
            values.append(char(b));
    }
    const QByteArray mixed = "head\r\n" + QByteArray(998, 'L') + "\r\n" + values + "\r\n" + "tail";
    QTest::newRow("CR LF, long lines in pieces, no last line end")
        << mixed << QStringList{} << 8 << 8 << mixed;

    // A finish before the whole file went out leaves no dialog behind.
    const QByteArray five = numberedLines(5, "\n");
    QTest::newRow("early finish") << five << QStringList{} << 2 << 2 << firstLines(five, 2);
}

void TestFirmware::wholeUpgrade()
{
    QFETCH(QByteArray, plain);
    QFETCH(QStringList, replies);
    QFETCH(int, completeAfter);
    QFETCH(int, lines);
    QFETCH(QByteArray, sent);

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
    QCOMPARE(QByteArray::fromStdString(rig.sim.firmwareReceived()), sent);
    const auto commands = rig.sim.commands();
    QCOMPARE(int(commands.size()), lines);
    for (const auto &c : commands) {
        QCOMPARE(c.baud, 115200u);
        QVERIFY(c.text.size() <= 255);
    }

    // One dialog; its value after each line is the bytes read so far.
    QCOMPARE(rig.progress.records.size(), qsizetype(1));
    const ProgressRecorder::Record &shown = rig.progress.records.first();
    QCOMPARE(shown.label, QStringLiteral("Firmware updating is in progress."));
    QCOMPARE(shown.maximum, int(plain.size()));
    QCOMPARE(shown.values, rig.cumulativeSent());

    // Nothing modal stays after the finish.
    QVERIFY(!rig.progressOnScreen());
    QTRY_VERIFY(rig.w->findChildren<QProgressDialog *>().isEmpty());
}

void TestFirmware::errorReply()
{
    Rig rig;
    rig.sim.setFirmwareErrorAt(3);
    const QByteArray plain = numberedLines(6, "\r\n");
    rig.start(makeFirmwareFile(dir, QStringLiteral("error.bin"), plain));

    QVERIFY(rig.waitForMessage(kFailed));
    QTRY_VERIFY(!rig.progressOnScreen());
    const QList<ShownDialog> boxes = messages(rig.dialogs);
    QCOMPARE(boxes.size(), 1);
    verifyBox(boxes.first(), kFailed, QMessageBox::Critical, QMessageBox::Abort);

    // Nothing more goes out after the failure.
    QTest::qWait(300);
    QCOMPARE(rig.sim.commands().size(), size_t(3));
    QCOMPARE(QByteArray::fromStdString(rig.sim.firmwareReceived()), firstLines(plain, 3));
}

void TestFirmware::timeOutAfterTheLastReply_data()
{
    QTest::addColumn<QString>("logger");
    QTest::newRow("after @lerror") << "error";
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
    if (logger == QLatin1String("error")) {
        rig.sim.setFirmwareErrorAt(3);
    } else if (logger == QLatin1String("exhausted")) {
        // The last reply is the only "@LReady", so its signal tells when it
        // was handled.
        rig.sim.setFirmwareReplies({"@lok", "@lok", "@lok", "@LReady"});
    } else {
        rig.sim.setSilent(true);
    }
    QSignalSpy lastReady(rig.w.get(), &MainWindow::upload_firmware_found_ready);
    rig.start(makeFirmwareFile(dir, QStringLiteral("timeout.bin"), plain));
    if (logger == QLatin1String("error")) {
        QVERIFY(rig.waitForMessage(kFailed));
    } else if (logger == QLatin1String("exhausted")) {
        QTRY_COMPARE_WITH_TIMEOUT(lastReady.size(), qsizetype(1), 10000);
        QCOMPARE(QByteArray::fromStdString(rig.sim.firmwareReceived()), plain);
    } else {
        QVERIFY(waitForCommands(rig.sim, 1, 5000));
    }
    // The last reply or command reset the count; the real 200 ms timer may have added a
    // tick or two since.
    QVERIFY2(watchdogCount(*rig.w) < 5, qPrintable(QString::number(watchdogCount(*rig.w))));
    verifyTimeOutAfterTicks(rig);
}

// The logger may still answer after "@lerror": the next line goes out and
// the wait starts again from that reply.
void TestFirmware::answerAfterErrorRestartsTheWait()
{
    Rig rig;
    rig.sim.setFirmwareErrorAt(2);
    const QByteArray plain = numberedLines(4, "\n");
    rig.start(makeFirmwareFile(dir, QStringLiteral("again.bin"), plain));
    QVERIFY(rig.waitForMessage(kFailed));
    rig.sim.setSilent(true);

    MainWindowProbe::tick(*rig.w, 40);
    rig.sim.sendLine("@lok");
    QVERIFY(waitForCommands(rig.sim, 3, 5000));
    QCOMPARE(QByteArray::fromStdString(rig.sim.received()), firstLines(plain, 3));
    MainWindowProbe::tick(*rig.w, 40);
    QVERIFY(!rig.dialogs.texts().contains(kTimeOut));
    QVERIFY2(watchdogCount(*rig.w) < 45, qPrintable(QString::number(watchdogCount(*rig.w))));
    verifyTimeOutAfterTicks(rig);
}

// A second upgrade starts over with its own file; the window lets go of the
// earlier file then, and of the last one when it goes.
void TestFirmware::secondUpgradeAndReleasedFiles()
{
    Rig rig;
    const QByteArray first = numberedLines(7, "\n");
    const QByteArray second = "second one\r\n" + QByteArray(300, 'S') + "\n";
    const QString firstPath = makeFirmwareFile(dir, QStringLiteral("first.bin"), first);
    const QString secondPath = makeFirmwareFile(dir, QStringLiteral("second.bin"), second);

    rig.sim.setFirmwareCompleteAfter(7);
    rig.start(firstPath);
    QVERIFY(rig.waitForMessage(kFinished));
    QCOMPARE(QByteArray::fromStdString(rig.sim.firmwareReceived()), first);
    QCOMPARE(openDescriptors(firstPath), 1);

    rig.sim.clear();
    rig.dialogs.clear();
    rig.sim.setFirmwareCompleteAfter(3);
    rig.start(secondPath);
    QVERIFY(rig.waitForMessage(kFinished));
    QCOMPARE(QByteArray::fromStdString(rig.sim.firmwareReceived()), second);

    QCOMPARE(rig.progress.records.size(), qsizetype(2));
    const ProgressRecorder::Record &again = rig.progress.records[1];
    QCOMPARE(again.maximum, int(second.size()));
    QCOMPARE(again.values, (QList<int>{12, 12 + 255, int(second.size())}));

    QCOMPARE(openDescriptors(firstPath), 0);
    QCOMPARE(openDescriptors(secondPath), 1);
    rig.w.reset();
    QCOMPARE(openDescriptors(secondPath), 0);
}

// Replies without an upgrade: nothing to send, nothing breaks.
void TestFirmware::repliesWithoutAFile()
{
    Rig rig;
    invokeLine(*rig.w, QStringLiteral("@LReady"));
    invokeLine(*rig.w, QStringLiteral("@lok"));
    QTest::qWait(200);
    QVERIFY(rig.sim.received().empty());
    QVERIFY(rig.dialogs.shown().isEmpty());

    invokeLine(*rig.w, QStringLiteral("@lcomplete"));
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
}

// A file that opens but cannot be read ends the upgrade with a message;
// nothing of it goes out, then or on a later reply.
void TestFirmware::readFailure()
{
    // A network device's speed in sysfs: it has a size and opens, but a
    // loopback device has no speed to read.
    const QString path = QStringLiteral("/sys/class/net/lo/speed");
    {
        QFile probe(path);
        char c;
        if (!probe.open(QIODevice::ReadOnly) || probe.size() <= 0 || probe.read(&c, 1) >= 0)
            QSKIP("no file here that opens but fails to read");
    }
    Rig rig;
    // As if a reply had come just before, as it would for a later line.
    MainWindowProbe::setWorkState(*rig.w, QStringLiteral("working"));
    rig.start(path);
    QVERIFY(rig.waitForMessage(kReadFailed, 5000));
    const QList<ShownDialog> boxes = messages(rig.dialogs);
    QCOMPARE(boxes.size(), 1);
    verifyBox(boxes.first(), kReadFailed, QMessageBox::Critical, QMessageBox::Abort);
    QVERIFY(!rig.progressOnScreen());
    QCOMPARE(openDescriptors(path), 0);

    // Nothing is awaited from the logger, so the watchdog rests.
    MainWindowProbe::tick(*rig.w, 60);
    QVERIFY(!rig.dialogs.texts().contains(kTimeOut));

    invokeLine(*rig.w, QStringLiteral("@lok"));
    QTest::qWait(200);
    QVERIFY(rig.sim.received().empty());
}

QTEST_MAIN(TestFirmware)
#include "tst_firmware.moc"

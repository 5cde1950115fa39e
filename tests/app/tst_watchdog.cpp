// The status word and the reply watchdog: how each status change lands from
// each state, how the 200 ms ticks count towards the time-out, and the
// recovery as the user sees it when the logger falls silent.
#include "AppFixture.h"
#include "MainWindowProbe.h"
#include "PortReadFault.h"
#include "firmwarecodec.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QProgressBar *countOf(MainWindow &w)
{
    return widget<QProgressBar>(w, "progressBar_MaxTimeOut");
}

// Lets the clock move on, so the next "working" is not in the same
// millisecond as the change before it.
void nextMillisecond()
{
    QTest::qSleep(2);
}

// A window whose port is open on a logger that answers nothing yet: the
// status word is still null and the count at rest.
struct SilentLogger : LoggerWindow
{
    SilentLogger() : LoggerWindow([](SimulatedLogger &sim) { sim.setSilent(true); }) {}

    // The window as an erase leaves it: erasing, its dialog on screen.
    QProgressDialog *startErasing()
    {
        window->show();
        window->show_pd(QStringLiteral("Erasing memory"), 19);
        emit window->do_waitting(QStringLiteral("erasing"), QStringLiteral("#erase"));
        return MainWindowProbe::progressDialog(*window);
    }
};

const char *const kTimeOutText = "Connect Device Time Out failed!";

// A firmware file in dir that gives the logger plain, stored as the window
// reads it.
QString writeFirmware(const QTemporaryDir &dir, const QByteArray &plain)
{
    QByteArray stored;
    for (const char c : plain)
        stored += char(scrambleFirmwareByte(static_cast<unsigned char>(c)));
    QFile file(dir.filePath(QStringLiteral("fw.hex")));
    if (!file.open(QIODevice::WriteOnly) || file.write(stored) != stored.size())
        return QString();
    return file.fileName();
}

// Starts an upgrade of the file at path from the firmware section.
void startUpgrade(MainWindow &w, const QString &path)
{
    QTest::keyClick(widget<QGroupBox>(w, "groupBox_5"), Qt::Key_Space); // the firmware section
    widget<QLineEdit>(w, "lineEdit_firmware_upgrade_path")->setText(path);
    widget<QPushButton>(w, "firmware_upgrade_pushButton")->click();
}

} // namespace

class TestWatchdog : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void statusChange_data();
    void statusChange();
    void workingInTheSameMillisecond();
    void countStopsAtFifty();
    void ignoredWhilePortClosed();
    void portInError();

    void timeOutAfterTicks_data();
    void timeOutAfterTicks();
    void ticksRestUnlessWaiting_data();
    void ticksRestUnlessWaiting();
    void startEraseKeepsTheCount();
    void workingDuringEraseEndsErasing();
    void eraseTicksStepTheDialogWithoutHidingIt();
    void eraseOnALineInErrorTimesOut();
    void upgradeGoesOnWhileTheLineAnswersInError();
    void endCaughtByTheTimeOut_data();
    void endCaughtByTheTimeOut();
    void laterOpeningAnsweredWhileTheBoxIsOpen();

    void silentLoggerTimesOut();
};

void TestWatchdog::init()
{
    QFile::remove(settingsFile());
}

void TestWatchdog::statusChange_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("newState");
    QTest::addColumn<int>("newCount");

    const QString idle;
    const QString waiting = QStringLiteral("working");
    const QString done = QStringLiteral("complete");
    const QString erasing = QStringLiteral("erasing");
    const QString timedOut = QStringLiteral("ready");
    struct From
    {
        const char *name;
        QString state;
        int count;
    };
    // Waiting and Erasing hold a running count, to show whether it is kept.
    const From froms[] = {
        {"idle", idle, -1}, {"waiting", waiting, 3}, {"done", done, -1},
        {"erasing", erasing, 3}, {"timed out", timedOut, -1},
    };
    for (const From &from : froms) {
        const QByteArray name(from.name);
        QTest::newRow(name + ", working") << from.state << from.count << "working" << waiting
                                          << from.count + 1;
        // A reply's "ready" means more is expected: the word is "working".
        QTest::newRow(name + ", ready") << from.state << from.count << "ready" << waiting << -1;
        QTest::newRow(name + ", complete") << from.state << from.count << "complete" << done << -1;
        QTest::newRow(name + ", erasing") << from.state << from.count << "erasing" << erasing
                                          << from.count;
        QTest::newRow(name + ", other text") << from.state << from.count << "Working" << from.state
                                             << from.count;
    }
}

void TestWatchdog::statusChange()
{
    QFETCH(QString, state);
    QFETCH(int, count);
    QFETCH(QString, flag);

    SilentLogger f;
    MainWindow &w = f.w();
    QVERIFY(MainWindowProbe::portOpen(w));
    QVERIFY(MainWindowProbe::workState(w).isNull());
    MainWindowProbe::setWorkState(w, state);
    countOf(w)->setValue(count);
    QCOMPARE(countOf(w)->value(), count);

    nextMillisecond();
    emit w.do_waitting(flag, QStringLiteral("test"));
    QTEST(MainWindowProbe::workState(w), "newState");
    QTEST(countOf(w)->value(), "newCount");
}

void TestWatchdog::workingInTheSameMillisecond()
{
    SilentLogger f;
    MainWindow &w = f.w();
    // Two changes a few microseconds apart nearly always share a
    // millisecond; the second then changes nothing. Try until they do.
    bool sameMillisecondSeen = false;
    for (int attempt = 0; attempt < 50 && !sameMillisecondSeen; ++attempt) {
        nextMillisecond();
        emit w.found_ready(QStringLiteral("ready"), QStringLiteral("reply"));
        emit w.do_waitting(QStringLiteral("working"), QStringLiteral("command"));
        const int after = countOf(w)->value();
        QVERIFY2(after == -1 || after == 0, qPrintable(QString::number(after)));
        sameMillisecondSeen = after == -1;
        QCOMPARE(MainWindowProbe::workState(w), QStringLiteral("working"));
    }
    QVERIFY(sameMillisecondSeen);

    // A "working" in a later millisecond counts.
    nextMillisecond();
    emit w.do_waitting(QStringLiteral("working"), QStringLiteral("command"));
    QCOMPARE(countOf(w)->value(), 0);
}

void TestWatchdog::countStopsAtFifty()
{
    SilentLogger f;
    MainWindow &w = f.w();
    emit w.found_ready(QStringLiteral("ready"), QStringLiteral("reply"));
    countOf(w)->setValue(49);
    for (int i = 0; i < 3; ++i) {
        nextMillisecond();
        emit w.do_waitting(QStringLiteral("working"), QStringLiteral("command"));
    }
    QCOMPARE(countOf(w)->value(), 50);
    QVERIFY(f.dialogs.shown().isEmpty());
    // The next tick finds the count at its limit and gives up.
    MainWindowProbe::tick(w);
    QCOMPARE(f.dialogs.texts(), QStringList{QString::fromLatin1(kTimeOutText)});
}

void TestWatchdog::ignoredWhilePortClosed()
{
    SilentLogger f;
    MainWindow &w = f.w();
    emit w.found_ready(QStringLiteral("ready"), QStringLiteral("reply"));
    widget<QPushButton>(w, "stop_Button")->click();
    QVERIFY(!MainWindowProbe::portOpen(w));
    // Stop waited with the port open for a while; its ticks may have counted.
    const int frozen = countOf(w)->value();

    MainWindowProbe::tick(w, 60);
    emit w.found_ready(QStringLiteral("complete"), QStringLiteral("reply"));
    QCOMPARE(countOf(w)->value(), frozen);
    QCOMPARE(MainWindowProbe::workState(w), QStringLiteral("working"));
    QVERIFY(f.dialogs.shown().isEmpty());

    // A later opening goes on from the count where it stopped.
    widget<QPushButton>(w, "open_Button")->click();
    QVERIFY(MainWindowProbe::portOpen(w));
    QCOMPARE(countOf(w)->value(), frozen);
    MainWindowProbe::tick(w);
    QCOMPARE(countOf(w)->value(), frozen + 1);
}

void TestWatchdog::portInError()
{
    SilentLogger f;
    MainWindow &w = f.w();
    emit w.found_ready(QStringLiteral("ready"), QStringLiteral("reply"));
    // A write to a hung-up line fails: the port stays open, in error. (Its
    // reads need not fail: once hung up they may just come back empty.)
    f.sim.hangUp();
    MainWindowProbe::write(w, QStringLiteral("#ver\n"));
    QVERIFY(MainWindowProbe::portInError(w));
    QVERIFY(MainWindowProbe::portOpen(w));
    QCOMPARE(countOf(w)->value(), -1);

    // The flag alone decides nothing: a command counts, and a reply that
    // still comes puts the watchdog at rest...
    nextMillisecond();
    emit w.do_waitting(QStringLiteral("working"), QStringLiteral("command"));
    QCOMPARE(countOf(w)->value(), 0);
    emit w.found_ready(QStringLiteral("complete"), QStringLiteral("reply"));
    QCOMPARE(MainWindowProbe::workState(w), QStringLiteral("complete"));
    MainWindowProbe::tick(w, 60);
    QCOMPARE(countOf(w)->value(), -1);
    QVERIFY(f.dialogs.texts().isEmpty());

    // ...while a line that falls silent times out, as any other.
    nextMillisecond();
    emit w.do_waitting(QStringLiteral("working"), QStringLiteral("command"));
    MainWindowProbe::tick(w, 49);
    QCOMPARE(countOf(w)->value(), 49);
    QVERIFY(f.dialogs.texts().isEmpty());
    MainWindowProbe::tick(w);
    QCOMPARE(f.dialogs.texts(), (QStringList{QStringLiteral("Please check the usb cable."),
                                             QString::fromLatin1(kTimeOutText)}));
    QCOMPARE(MainWindowProbe::workState(w), QStringLiteral("ready"));
}

void TestWatchdog::timeOutAfterTicks_data()
{
    QTest::addColumn<bool>("commandAfterReply");
    QTest::addColumn<int>("ticks");
    // From a reset the count needs 51 ticks to reach 50; a command after the
    // reply takes it to 0 first, and then 50 ticks are enough.
    QTest::newRow("from a reset") << false << 51;
    QTest::newRow("command after a reply") << true << 50;
}

void TestWatchdog::timeOutAfterTicks()
{
    QFETCH(bool, commandAfterReply);
    QFETCH(int, ticks);

    SilentLogger f;
    MainWindow &w = f.w();
    w.show();
    w.show_pd(QStringLiteral("Data download is in progress."), 100);
    MainWindowProbe::setDownloadState(w, true, 40000, {QStringLiteral("$GPGGA\r\n")}, 1);

    emit w.found_ready(QStringLiteral("ready"), QStringLiteral("reply"));
    if (commandAfterReply) {
        nextMillisecond();
        emit w.do_waitting(QStringLiteral("working"), QStringLiteral("command"));
    }
    MainWindowProbe::tick(w, ticks - 1);
    QCOMPARE(countOf(w)->value(), 49);
    QVERIFY(f.dialogs.texts().isEmpty());
    QVERIFY(MainWindowProbe::progressDialog(w));

    MainWindowProbe::tick(w);
    QList<ShownDialog> boxes;
    for (const ShownDialog &d : f.dialogs.shown())
        if (d.kind == QLatin1String("message"))
            boxes << d;
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QStringLiteral("open port failed!"));
    QCOMPARE(boxes[0].text, QString::fromLatin1(kTimeOutText));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Abort));
    QVERIFY(boxes[0].parentIsWindow);

    // The window is back at rest, its port closed and ready for a new start.
    QVERIFY(!MainWindowProbe::progressDialog(w));
    QVERIFY(!MainWindowProbe::portOpen(w));
    QVERIFY(widget<QPushButton>(w, "open_Button")->isEnabled());
    QCOMPARE(shownIcon(w), iconImage(QStringLiteral(":/image/disconnction.ICO")));
    QCOMPARE(MainWindowProbe::workState(w), QStringLiteral("ready"));
    QCOMPARE(countOf(w)->value(), -1);
    QVERIFY(!MainWindowProbe::isDownloading(w));
    QCOMPARE(MainWindowProbe::expectedBytes(w), 0);
    QVERIFY(MainWindowProbe::sentences(w).isEmpty());
    QCOMPARE(MainWindowProbe::dayStart(w), 0);

    // After a time-out the ticks rest until the next command.
    widget<QPushButton>(w, "open_Button")->click();
    MainWindowProbe::tick(w, 60);
    QCOMPARE(countOf(w)->value(), -1);
    QCOMPARE(f.dialogs.texts().size(), 1);
}

void TestWatchdog::ticksRestUnlessWaiting_data()
{
    QTest::addColumn<QString>("flag");
    QTest::newRow("idle") << QString();
    QTest::newRow("done") << QStringLiteral("complete");
}

void TestWatchdog::ticksRestUnlessWaiting()
{
    QFETCH(QString, flag);
    SilentLogger f;
    MainWindow &w = f.w();
    if (!flag.isNull())
        emit w.found_ready(flag, QStringLiteral("reply"));
    MainWindowProbe::tick(w, 60);
    QCOMPARE(countOf(w)->value(), -1);
    QVERIFY(f.dialogs.shown().isEmpty());
}

void TestWatchdog::startEraseKeepsTheCount()
{
    SilentLogger f;
    MainWindow &w = f.w();
    emit w.found_ready(QStringLiteral("ready"), QStringLiteral("reply"));
    MainWindowProbe::tick(w, 6);
    QCOMPARE(countOf(w)->value(), 5);

    invokeLine(w, QStringLiteral("#StartErase"));
    QCOMPARE(MainWindowProbe::workState(w), QStringLiteral("erasing"));
    QCOMPARE(countOf(w)->value(), 5);
    MainWindowProbe::tick(w, 10);
    QCOMPARE(countOf(w)->value(), 5);

    // A later command goes on from that count.
    nextMillisecond();
    emit w.do_waitting(QStringLiteral("working"), QStringLiteral("command"));
    QCOMPARE(countOf(w)->value(), 6);
}

void TestWatchdog::workingDuringEraseEndsErasing()
{
    SilentLogger f;
    MainWindow &w = f.w();
    QProgressDialog *pd = f.startErasing();
    const int start = pd->value();
    MainWindowProbe::tick(w, 3);
    QCOMPARE(pd->value(), start + 3);
    QCOMPARE(countOf(w)->value(), -1);

    // Say a refresh ran Check Info meanwhile: now the watchdog counts and the
    // dialog no longer moves.
    nextMillisecond();
    emit w.do_waitting(QStringLiteral("working"), QStringLiteral("#ver"));
    MainWindowProbe::tick(w, 3);
    QCOMPARE(pd->value(), start + 3);
    QCOMPARE(countOf(w)->value(), 3);
}

void TestWatchdog::eraseTicksStepTheDialogWithoutHidingIt()
{
    SilentLogger f;
    MainWindow &w = f.w();
    QProgressDialog *pd = f.startErasing();
    // At its maximum the dialog would reset and hide itself, and come back
    // at the next tick: it stops one step short instead.
    for (int i = 0; i < 60; ++i) {
        MainWindowProbe::tick(w);
        QVERIFY2(pd->isVisible(), qPrintable(QStringLiteral("hidden at tick %1").arg(i + 1)));
    }
    QCOMPARE(pd->value(), 18);
    QCOMPARE(MainWindowProbe::workState(w), QStringLiteral("erasing"));
}

// A line whose reads fail gets no erase grace: the wait ends about 10 s
// later, not after the minute and a half an erase may take.
void TestWatchdog::eraseOnALineInErrorTimesOut()
{
    SilentLogger f;
    MainWindow &w = f.w();
    f.startErasing();
    f.sim.hangUp();
    MainWindowProbe::write(w, QStringLiteral("#ver\n"));
    QVERIFY(MainWindowProbe::portInError(w));
    MainWindowProbe::tick(w, 51);
    QVERIFY(f.dialogs.texts().isEmpty());
    MainWindowProbe::tick(w);
    QVERIFY(f.dialogs.texts().contains(QString::fromLatin1(kTimeOutText)));
    QVERIFY(!MainWindowProbe::progressDialog(w));
}

// A read of the port fails in the middle of an upgrade while the logger goes
// on answering every line: the upgrade runs to its end, its replies keep the
// wait alive, and no time-out follows the success.
void TestWatchdog::upgradeGoesOnWhileTheLineAnswersInError()
{
    LoggerWindow f([](SimulatedLogger &sim) { sim.setFirmwareCompleteAfter(400); });
    MainWindow &w = f.w();
    w.show();
    QVERIFY(f.started());
    QTRY_COMPARE(MainWindowProbe::workState(w), QStringLiteral("complete"));
    QByteArray plain;
    for (int i = 0; i < 400; ++i)
        plain += ":10" + QByteArray::number(i).rightJustified(4, '0') + "00FFEE\r\n";
    QTemporaryDir dir;
    const QString path = writeFirmware(dir, plain);
    QVERIFY(!path.isEmpty());
    f.sim.clear();
    startUpgrade(w, path);
    QVERIFY(waitForCommands(f.sim, 5, 5000));
    const QString device = QString::fromStdString(f.sim.devicePath());
    QVERIFY(QTest::qWaitFor([&] {
        interruptPortRead(device);
        return MainWindowProbe::portInError(w);
    }, 5000));
    QVERIFY(f.sim.commands().size() < 400);

    // The watchdog's ticks, far faster than the timer's: five for each line
    // the logger asks for, however slowly the replies come.
    QElapsedTimer elapsed;
    elapsed.start();
    size_t asked = f.sim.commands().size();
    while (f.dialogs.texts().isEmpty() && elapsed.elapsed() < 30000) {
        QTest::qWait(5);
        if (f.sim.commands().size() != asked) {
            asked = f.sim.commands().size();
            MainWindowProbe::tick(w, 5);
        }
    }
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Firmware updating finished!")});
    QVERIFY(QByteArray::fromStdString(f.sim.firmwareReceived()) == plain);
    MainWindowProbe::tick(w, 75);
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Firmware updating finished!")});
}

void TestWatchdog::endCaughtByTheTimeOut_data()
{
    QTest::addColumn<QString>("transfer");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("asThePortCloses");
    const char *const ends[][2] = {
        {"download", "#downcomplete"}, {"erase", "#erasecomplete"}, {"upgrade", "@lcomplete"}};
    for (const auto &e : ends) {
        QTest::newRow(e[0]) << e[0] << e[1] << false;
        QTest::newRow(QByteArray(e[0]) + ", read as the port closes") << e[0] << e[1] << true;
    }
}

// The logger's end of a transfer arrives once the time-out has begun: in the
// wait of its re-open while the port is still open, or read on the
// recovery's own opening just before it closes the port, still queued then.
// The time-out is the outcome. The end shows no box of its own, writes no
// file and runs nothing.
void TestWatchdog::endCaughtByTheTimeOut()
{
    QFETCH(QString, transfer);
    QFETCH(QString, end);
    QFETCH(bool, asThePortCloses);

    LoggerWindow f([](SimulatedLogger &sim) { sim.setEraseMs(-1); });
    MainWindow &w = f.w();
    w.show();
    QVERIFY(f.started());
    QTRY_COMPARE(MainWindowProbe::workState(w), QStringLiteral("complete"));
    QTemporaryDir dir, folder;
    widget<QComboBox>(w, "lineEdit_Gps_Data_path")->setEditText(folder.path());
    if (transfer == QLatin1String("download")) {
        invokeLine(w, QStringLiteral("#connect"));
        invokeLine(w, QStringLiteral("#download1"));
        invokeLine(w, QStringLiteral("$GPRMC,090000.000,A,5130.0000,N,00007.0000,W,0.0,0.0,270812,,,A*00"));
        QCOMPARE(MainWindowProbe::sentences(w).size(), qsizetype(1));
    } else if (transfer == QLatin1String("erase")) {
        f.dialogs.queueAnswer(QMessageBox::Yes);
        widget<QPushButton>(w, "erase_memory_pushButton")->click();
        QTRY_COMPARE(shownIcon(w), iconImage(QStringLiteral(":/image/doing.ICO"))); // "#StartErase"
        // 90 s without a sign of life: the erase falls to the watchdog.
        MainWindowProbe::tick(w, 451);
    } else {
        f.sim.setSilent(true);
        const QString path = writeFirmware(dir, ":00000001FF\r\n");
        QVERIFY(!path.isEmpty());
        startUpgrade(w, path);
        QVERIFY(MainWindowProbe::upgrading(w));
    }
    QCOMPARE(MainWindowProbe::workState(w), QStringLiteral("working"));
    QVERIFY(MainWindowProbe::progressDialog(w));
    QVERIFY(waitForCommands(f.sim, 2, 5000)); // "#ver\n" and the transfer's own
    f.sim.clear();
    f.dialogs.clear();

    while (countOf(w)->value() < 49)
        MainWindowProbe::tick(w);
    bool duringTheTimeOut = false;
    QObject injector;
    // The recovery opens the port once more and closes it at once: a line
    // the reader took meanwhile is still queued when it is closed.
    OnDiagnostic readOnTheLastOpening(QStringLiteral("open port finish !!"), [&] {
        duringTheTimeOut = !f.dialogs.texts().contains(QString::fromLatin1(kTimeOutText));
        QMetaObject::invokeMethod(&w, "onLineReceived", Qt::QueuedConnection, Q_ARG(QString, end));
    });
    if (asThePortCloses) {
        readOnTheLastOpening.arm();
    } else {
        QTimer::singleShot(0, &injector, [&] {
            duringTheTimeOut = !f.dialogs.texts().contains(QString::fromLatin1(kTimeOutText))
                && MainWindowProbe::portOpen(w);
            invokeLine(w, end);
        });
    }
    MainWindowProbe::tick(w);
    QVERIFY(duringTheTimeOut);

    letTheLineSettle(300);
    QCOMPARE(f.dialogs.texts(), QStringList{QString::fromLatin1(kTimeOutText)});
    QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    QVERIFY(f.sim.commands().empty()); // no Check Info after the erase
    QVERIFY(!MainWindowProbe::progressDialog(w));
    QVERIFY(!MainWindowProbe::upgrading(w));
    QCOMPARE(MainWindowProbe::workState(w), QStringLiteral("ready"));
}

// While the time-out's box is still open, a device plugged in refreshes the
// port list, and its Check Info re-opens the logger's port: what the logger
// answers on that opening is taken as at any other time.
void TestWatchdog::laterOpeningAnsweredWhileTheBoxIsOpen()
{
    SilentLogger f;
    MainWindow &w = f.w();
    w.show();
    QLabel *version = widget<QLabel>(w, "version_label");
    emit w.found_ready(QStringLiteral("ready"), QStringLiteral("reply"));
    MainWindowProbe::tick(w, 50);
    QVERIFY(f.dialogs.texts().isEmpty());

    // The user leaves the box open until the new version shows, or a while.
    f.dialogs.holdAnswersUntil([&] { return version->text() == QLatin1String("V9.9"); }, 5000);
    bool plugged = false;
    QTimer plugIn;
    QObject::connect(&plugIn, &QTimer::timeout, &plugIn, [&] {
        if (plugged || !f.dialogs.texts().contains(QString::fromLatin1(kTimeOutText)))
            return;
        plugged = true;
        f.sim.setVersion("V9.9");
        f.sim.setSilent(false);
        // Some other device: the event is the test's, the list stays.
        QextPortInfo other;
        other.portName = QStringLiteral("/dev/ttyS-other");
        other.vendorID = 0x0403;
        QMetaObject::invokeMethod(&w, "on_DeviceDiscovered", Qt::DirectConnection,
                                  Q_ARG(QextPortInfo, other));
    });
    plugIn.start(0);
    MainWindowProbe::tick(w);
    QVERIFY(plugged);
    QCOMPARE(version->text(), QStringLiteral("V9.9"));
    QCOMPARE(f.dialogs.texts(), QStringList{QString::fromLatin1(kTimeOutText)});
    QTRY_COMPARE(MainWindowProbe::workState(w), QStringLiteral("complete"));
    QVERIFY(MainWindowProbe::portOpen(w));
}

void TestWatchdog::silentLoggerTimesOut()
{
    // The one real wait: about 10 s of 200 ms ticks after the last command.
    SilentLogger f;
    MainWindow &w = f.w();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    f.sim.clear();

    // Timed from the status change that starts the count, just before the
    // write: the count's ticks are 200 ms apart at the least, however late.
    QElapsedTimer elapsed;
    QObject timing;
    connect(&w, &MainWindow::do_waitting, &timing, [&](const QString &flag) {
        if (flag == QLatin1String("working") && !elapsed.isValid())
            elapsed.start();
    });
    WindowLog log;
    widget<QPushButton>(w, "checkinfo_pushButton_")->click();
    QVERIFY(elapsed.isValid());
    QVERIFY(f.sim.waitForCommands(1, 5000));
    QCOMPARE(f.sim.commands()[0].text, std::string("#ver\n"));
    QVERIFY(QTest::qWaitFor([&] { return !f.dialogs.texts().isEmpty(); }, 20000));
    QVERIFY2(elapsed.elapsed() >= 9500, qPrintable(QString::number(elapsed.elapsed())));
    // The log names the wait in the seconds it lasted.
    const QStringList named = log.starting(QStringLiteral("time-out:"));
    QCOMPARE(named.size(), 1);
    const QRegularExpressionMatch silent =
        QRegularExpression(QStringLiteral("for (\\d+\\.\\d) s;")).match(named.first());
    QVERIFY2(silent.hasMatch() && silent.captured(1).toDouble() >= 9.5, qPrintable(named.first()));
    QCOMPARE(f.dialogs.texts(), QStringList{QString::fromLatin1(kTimeOutText)});
    QTRY_VERIFY(!MainWindowProbe::portOpen(w));
    QVERIFY(widget<QPushButton>(w, "open_Button")->isEnabled());

    // The window is usable again once the logger answers.
    f.sim.setSilent(false);
    f.sim.setVersion("V3.1");
    widget<QPushButton>(w, "checkinfo_pushButton_")->click();
    QTRY_COMPARE(widget<QLabel>(w, "version_label")->text(), QStringLiteral("V3.1"));
    QCOMPARE(MainWindowProbe::workState(w), QStringLiteral("complete"));
    QCOMPARE(f.dialogs.texts().size(), 1);
}

QTEST_MAIN(TestWatchdog)
#include "tst_watchdog.moc"

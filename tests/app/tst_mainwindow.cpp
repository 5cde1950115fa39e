// The main window against a simulated logger on a pseudo-terminal: start-up,
// Check Info, the port list with hot-plug refresh, Open and Stop, the reply
// dispatch, the progress dialog and the firmware section.
#include "AppFixture.h"
#include "MainWindowProbe.h"
#include "TextFit.h"
#include "centring.h"
#include "fixedlayoutfonts.h"

#include <QApplication>
#include <QGroupBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// Every signal of the window in the order emitted, with what the user saw
// and the data mode at that moment. Its slot runs after the window's own.
class EmissionLog : public QObject
{
    Q_OBJECT

public:
    struct Hit
    {
        QString signal;
        QImage icon;
        bool dataMode;
    };

    // Walks only MainWindow's own methods, from methodOffset on, so QObject's signals are not
    // logged. Every signal is connected to the one hit() slot.
    explicit EmissionLog(MainWindow &w) : m_window(w)
    {
        const QMetaObject *meta = w.metaObject();
        const QMetaMethod hit = staticMetaObject.method(staticMetaObject.indexOfSlot("hit()"));
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                connect(&w, meta->method(i), this, hit);
    }

    // One entry per emission, in emission order.
    QList<Hit> hits;

    QStringList names() const
    {
        QStringList out;
        for (const Hit &h : hits)
            out << h.signal;
        return out;
    }

private slots:
    // senderSignalIndex() indexes the sender's meta-object, so method(...).name() gives the bare
    // signal name without parameters. The icon and data mode are read at the moment of emission.
    void hit()
    {
        hits << Hit{QString::fromLatin1(m_window.metaObject()->method(senderSignalIndex()).name()),
                    shownIcon(m_window), MainWindowProbe::isDownloading(m_window)};
    }

private:
    // A reference, so the window must outlive the log.
    MainWindow &m_window;
};


} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void metaObjectOrder();
    void startupWithoutLogger();
    void startupWithLogger();
    void centring_data();
    void centring();

    void portListFiltersVendor();
    void hotPlugRefreshes();
    void openAndStop();
    void stopWithEmptyBox();
    void openFailureLogsTheReason();
    void reopenAtTransferSpeed();
    void checkInfoAnnouncesBeforeWriting();
    void waitServesEvents();

    void memoryGauge_data();
    void memoryGauge();
    void versionLabel_data();
    void versionLabel();
    void dispatch_data();
    void dispatch();
    void statusPictureIsDrawnOnce();
    void repeatedReplyOpensOneBox_data();
    void repeatedReplyOpensOneBox();

    void progressDialog();
    void versionInTheMiddleOfATransfer();
    void firmwareSection();
    void textsFitTheirWidgets();
};

// Runs before every test function. Deleting the settings file makes each window start from default
// settings.
void TestMainWindow::init()
{
    QFile::remove(settingsFile());
}

void TestMainWindow::metaObjectOrder()
{
    // Signals first, then the private slots, each in its fixed order.
    const QStringList expected = {
        "found_ver(QString)", "found_mem(QString)", "found_connect()", "found_download(QString)",
        "found_downcomplete()", "downloadstart(QString)", "found_starterase()",
        "found_erasecomplete()", "upload_firmware_found_ok()", "uplaod_firmware_found_error()",
        "upload_firmware_found_ready()", "upload_firmware_found_finish()",
        "upload_firmware_send_data(int)", "found_ready(QString,QString)",
        "do_waitting(QString,QString)",
        "on_toolButton_BrowseFolder_clicked()", "on_action_Varneol_triggered()",
        "on_DeviceDiscovered(QextPortInfo)", "on_DeviceRemoved(QextPortInfo)",
        "on_groupBox_5_clicked(bool)", "on_language_comboBox_currentIndexChanged(int)",
        "on_firmware_upgrade_pushButton_clicked()", "on_firmware_upgrade_path_pushButton_clicked()",
        "on_erase_memory_pushButton_clicked()", "on_stop_Button_clicked()",
        "on_checkinfo_pushButton__clicked()", "on_open_Button_clicked()",
        "on_download_pushButton_clicked()", "on_upload_firmware_found_ok()",
        "on_upload_firmware_found_error()", "on_upload_firmware_found_ready()",
        "on_upload_firmware_found_finish()", "on_upload_firmware_send_data(int)",
        "on_found_ver(QString)", "on_found_mem(QString)", "on_found_connect()",
        "on_found_download(QString)", "on_found_downcomplete()", "on_downloadstart(QString)",
        "on_found_starterase()", "on_found_erasecomplete()", "onLineReceived(QString)",
        "on_timeout(QString,QString)",
    };
    // Only methods declared in MainWindow itself, in declaration order.
    const QMetaObject &meta = MainWindow::staticMetaObject;
    QStringList actual;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        actual << QString::fromLatin1(m.methodSignature());
        // The first 15 methods must be signals and all the rest slots. That is the 15 signals of
        // the expected list.
        const bool isSignal = actual.size() <= 15;
        QCOMPARE(m.methodType(), isSignal ? QMetaMethod::Signal : QMetaMethod::Slot);
        // Every slot past the signals must be private.
        if (!isSignal)
            QCOMPARE(m.access(), QMetaMethod::Private);
    }
    QCOMPARE(actual, expected);
    // The Check Info button slot returns bool.
    const int checkInfo = meta.indexOfSlot("on_checkinfo_pushButton__clicked()");
    QCOMPARE(meta.method(checkInfo).returnType(), int(QMetaType::Bool));
    // Parameter names are part of the meta-object, so renaming them in the declaration changes
    // this list.
    QCOMPARE(meta.method(meta.indexOfSignal("do_waitting(QString,QString)")).parameterNames(),
             (QList<QByteArray>{"flag", "Sender"}));
}

void TestMainWindow::startupWithoutLogger()
{
    // No ports are set, so no logger is listed.
    PortsFile ports;
    DialogWatcher dialogs;
    MainWindow w;
    // The cable message comes from inside the constructor, before the window
    // is ever shown.
    QCOMPARE(dialogs.shown().size(), 1);
    const ShownDialog box = dialogs.shown().first();
    QCOMPARE(box.kind, QStringLiteral("message"));
    QCOMPARE(box.title, QStringLiteral(" "));
    QCOMPARE(box.text, QStringLiteral("Please check the usb cable."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Abort));
    QVERIFY(box.parentIsWindow);
    // The window was never shown, so the box appeared during construction.
    QVERIFY(!w.isVisible());

    // With no logger listed, the port box is empty while both Open and Stop stay enabled.
    QCOMPARE(widget<QComboBox>(w, "portName_comboBox")->count(), 0);
    QVERIFY(widget<QPushButton>(w, "open_Button")->isEnabled());
    QVERIFY(widget<QPushButton>(w, "stop_Button")->isEnabled());
    QCOMPARE(shownIcon(w), iconImage(QStringLiteral(":/image/disconnction.ICO")));
    // The start-up geometry, with the firmware group collapsed to a 30-pixel strip and the
    // time-out bar hidden.
    QCOMPARE(w.geometry(), QRect(100, 100, 713, 400));
    QVERIFY(widget<QProgressBar>(w, "progressBar_MaxTimeOut")->isHidden());
    QCOMPARE(widget<QGroupBox>(w, "groupBox_5")->geometry(), QRect(10, 300, 691, 30));
}

void TestMainWindow::startupWithLogger()
{
    SimulatedLogger sim;
    PortsFile ports;
    // The simulator's pseudo-terminal is the one logger listed.
    ports.setPorts({loggerPort(sim)});
    DialogWatcher dialogs;
    MainWindow w;

    // "#ver\n" went out at 4800 baud while the window was being built.
    QVERIFY(waitForCommands(sim, 1, 5000));
    const auto commands = sim.commands();
    // Exactly one command went out during construction, and at 4800 baud.
    QCOMPARE(commands.size(), size_t(1));
    QCOMPARE(commands[0].text, std::string("#ver\n"));
    QCOMPARE(commands[0].baud, 4800u);
    QVERIFY(dialogs.shown().isEmpty());
    // Port names are listed with four leading spaces.
    QCOMPARE(widget<QComboBox>(w, "portName_comboBox")->currentText(),
             QStringLiteral("    ") + QString::fromStdString(sim.devicePath()));
    QCOMPARE(shownIcon(w), iconImage(QStringLiteral(":/image/connction.ICO")));
    // Open is disabled because the constructor left the port open.
    QVERIFY(!widget<QPushButton>(w, "open_Button")->isEnabled());

    // The replies are handled once the event loop runs.
    w.show();
    QTRY_COMPARE(widget<QLabel>(w, "version_label")->text(), QStringLiteral("V2.0"));
    // Used 25% matches 2048 - 1536 = 512 KB used, since 512 * 100 / 2048 = 25.
    QTRY_COMPARE(widget<QProgressBar>(w, "flashmemory_progressBar")->text(),
                 QStringLiteral("Used: 25%"));
    QCOMPARE(widget<QLabel>(w, "flashmemory_label")->text(),
             QStringLiteral("Free:  1536KB    Total:  2048KB"));
}

void TestMainWindow::centring_data()
{
    QTest::addColumn<QSize>("desktop");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("corner");
    // Corner = (desktop - window) / 2. For example, (1440 - 713) / 2 = 363 and (900 - 400) / 2 =
    // 250.
    QTest::newRow("wide desktop") << QSize(1440, 900) << QSize(713, 400) << QPoint(363, 250);
    // (700 - 713) / 2 = -13 / 2 truncates to -6, not -7.
    QTest::newRow("narrow desktop rounds toward zero") << QSize(700, 900) << QSize(713, 400)
                                                       << QPoint(-6, 250);
    // (1025 - 713) / 2 = 156 and (769 - 550) / 2 = 219 / 2 = 109, truncated.
    QTest::newRow("odd sizes") << QSize(1025, 769) << QSize(713, 550) << QPoint(156, 109);
}

void TestMainWindow::centring()
{
    QFETCH(QSize, desktop);
    QFETCH(QSize, window);
    QTEST(centredOnDesktop(desktop, window), "corner");
}

void TestMainWindow::portListFiltersVendor()
{
    SimulatedLogger first;
    SimulatedLogger second;
    PortsFile ports;
    // Only the two logger entries pass the filter. The other vendor, the port without a vendor and
    // the 0x10C5 entry are dropped, and list order is kept.
    ports.setPorts({
        PortLine{QStringLiteral("/dev/ttyOTHER0"), 0x0403, 0x6001, QStringLiteral("other vendor")},
        loggerPort(second),
        PortLine{QStringLiteral("/dev/ttyS0"), 0, 0, QStringLiteral("no vendor")},
        loggerPort(first),
        PortLine{QStringLiteral("/dev/ttyUPPER0"), 0x10C5, 0, QStringLiteral("near miss")},
    });
    DialogWatcher dialogs;
    MainWindow w;

    QComboBox *box = widget<QComboBox>(w, "portName_comboBox");
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(0), QStringLiteral("    ") + QString::fromStdString(second.devicePath()));
    QCOMPARE(box->itemText(1), QStringLiteral("    ") + QString::fromStdString(first.devicePath()));
    QVERIFY(box->itemIcon(0).isNull());
    // The first listed logger becomes current.
    QCOMPARE(box->currentIndex(), 0);
    // Check Info ran on the first listed logger only.
    QVERIFY(waitForCommands(second, 1, 5000));
    QCOMPARE(second.commands()[0].text, std::string("#ver\n"));
    // Gives any late command time to arrive before asserting that the second listed logger got
    // none.
    letTheLineSettle();
    QVERIFY(first.commands().empty());
    QVERIFY(dialogs.shown().isEmpty());
}

void TestMainWindow::hotPlugRefreshes()
{
    SimulatedLogger first;
    SimulatedLogger second;
    PortsFile ports;
    ports.setPorts({loggerPort(first)});
    DialogWatcher dialogs;
    MainWindow w;
    QComboBox *box = widget<QComboBox>(w, "portName_comboBox");
    // Start-up Check Info has reached the first logger.
    QVERIFY(waitForCommands(first, 1, 5000));
    QCOMPARE(box->count(), 1);

    // A second logger is listed first: the refresh makes it current and asks
    // it for its version.
    ports.setPorts({loggerPort(second), loggerPort(first)});
    QVERIFY(waitForCommands(second, 1, 10000));
    QTRY_COMPARE(box->count(), 2);
    QCOMPARE(box->currentText(), QStringLiteral("    ") + QString::fromStdString(second.devicePath()));
    // The re-run Check Info also uses 4800 baud.
    QCOMPARE(second.commands()[0].baud, 4800u);

    // Another vendor's device still refreshes the list and re-runs Check Info.
    second.clear();
    ports.setPorts({loggerPort(second), loggerPort(first),
                    PortLine{QStringLiteral("/dev/ttyOTHER0"), 0x0403, 0x6001, QString()}});
    QVERIFY(waitForCommands(second, 1, 10000));
    // Still 2, because the other vendor's device is filtered out of the list.
    QCOMPARE(box->count(), 2);

    // Both loggers unplugged: each removal refreshes the list, and the empty
    // list ends in the cable message.
    ports.setPorts({PortLine{QStringLiteral("/dev/ttyOTHER0"), 0x0403, 0x6001, QString()}});
    // One cable message per removal, as each refresh finds an empty list.
    QVERIFY(dialogs.waitForCount(2, 10000));
    // The wait lets a third, unwanted box show up before the count is checked.
    QTest::qWait(300);
    QCOMPARE(dialogs.texts(), QStringList(2, QStringLiteral("Please check the usb cable.")));
    QCOMPARE(box->count(), 0);
    QTRY_COMPARE(shownIcon(w), iconImage(QStringLiteral(":/image/disconnction.ICO")));
}

void TestMainWindow::openAndStop()
{
    LoggerWindow started;
    QVERIFY(started.started());
    MainWindow &w = *started.window;
    SimulatedLogger &sim = started.sim;
    // The pause lets the start-up "#ver\n" arrive, so clearing removes it and later checks see
    // only what Open and Stop send.
    QTest::qWait(100);
    sim.clear();

    QPushButton *open = widget<QPushButton>(w, "open_Button");
    QPushButton *stop = widget<QPushButton>(w, "stop_Button");

    // Open while open: closed and opened again; nothing is sent.
    open->setEnabled(true);
    open->click();
    QVERIFY(!open->isEnabled());
    QVERIFY(stop->isEnabled());
    QCOMPARE(shownIcon(w), iconImage(QStringLiteral(":/image/connction.ICO")));

    stop->click();
    QVERIFY(open->isEnabled());
    QVERIFY(stop->isEnabled());
    QCOMPARE(shownIcon(w), iconImage(QStringLiteral(":/image/disconnction.ICO")));

    // Stop on a closed port opens it and closes it again.
    stop->click();
    QVERIFY(open->isEnabled());
    QVERIFY(stop->isEnabled());
    QCOMPARE(shownIcon(w), iconImage(QStringLiteral(":/image/disconnction.ICO")));

    letTheLineSettle();
    // Open and Stop only open and close the line. They send nothing.
    QVERIFY(sim.commands().empty());
    QVERIFY(started.dialogs.shown().isEmpty());
}

void TestMainWindow::stopWithEmptyBox()
{
    PortsFile ports;
    DialogWatcher dialogs;
    MainWindow w;
    // Drops the start-up cable message so only the button clicks' boxes are counted.
    dialogs.clear();
    widget<QPushButton>(w, "stop_Button")->click();
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Please check the usb cable.")});
    // Check Info with no port also shows the cable message, a second box.
    widget<QPushButton>(w, "checkinfo_pushButton_")->click();
    QCOMPARE(dialogs.texts().size(), 2);
    QVERIFY(widget<QPushButton>(w, "open_Button")->isEnabled());
}

void TestMainWindow::openFailureLogsTheReason()
{
    // A logger the system will not open: the box is the cable message, and
    // the log says why.
    QTemporaryDir dir;
    // A path inside the empty temporary folder, so nothing exists there and opening fails with
    // ENOENT.
    const QString device = dir.filePath(QStringLiteral("ttyUSB0"));
    PortsFile ports;
    ports.setPorts({PortLine{device, 0x10c4, 0xea60, QStringLiteral("logger")}});
    DialogWatcher dialogs;
    QStringList logged;
    {
        // Captures the window's log output from construction until the window and the log leave
        // the scope.
        WindowLog log;
        MainWindow w;
        logged = log.lines();
    }
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Please check the usb cable.")});
    const qsizetype failed = logged.indexOf(QStringLiteral("open port failed !!"));
    QVERIFY2(failed >= 0, qPrintable(logged.join(QLatin1Char('\n'))));
    // The line after the failure line is the system's text for ENOENT, in local 8-bit encoding.
    QCOMPARE(logged.value(failed + 1), QString::fromLocal8Bit(std::strerror(ENOENT)));
}

void TestMainWindow::reopenAtTransferSpeed()
{
    LoggerWindow started;
    QVERIFY(started.started());
    MainWindow &w = *started.window;
    const SimulatedLogger &sim = started.sim;
    // The window is connected at 4800 baud before the reopen.
    QCOMPARE(sim.lineBaud(), 4800u);

    // What the status label shows whenever the window serves events inside
    // the call: its two waits, before and after the close.
    const QImage connected = iconImage(QStringLiteral(":/image/connction.ICO"));
    const QImage disconnected = iconImage(QStringLiteral(":/image/disconnction.ICO"));
    QStringList seen;
    // Fires only when the event loop runs. During init_serialport that happens only in its waits,
    // so the samples show what the label displays in each wait.
    QTimer sampler;
    sampler.setInterval(5);
    connect(&sampler, &QTimer::timeout, &w, [&] {
        const QImage now = shownIcon(w);
        const QString name = now == connected ? QStringLiteral("connected")
                             : now == disconnected ? QStringLiteral("disconnected")
                                                   : QStringLiteral("other");
        // Records a state only when it differs from the last one recorded.
        if (seen.isEmpty() || seen.last() != name)
            seen << name;
    });
    sampler.start();
    QVERIFY(w.init_serialport(widget<QComboBox>(w, "portName_comboBox")->currentText(), 115200));
    sampler.stop();

    // The wait before the close shows "connected" and the wait after it shows "disconnected". No
    // other picture appears in between.
    QCOMPARE(seen, (QStringList{QStringLiteral("connected"), QStringLiteral("disconnected")}));
    QCOMPARE(shownIcon(w), connected);
    // The simulator now sees the line at 115200 baud.
    QCOMPARE(sim.lineBaud(), 115200u);
    QVERIFY(!widget<QPushButton>(w, "open_Button")->isEnabled());
    QVERIFY(started.dialogs.shown().isEmpty());
}

void TestMainWindow::checkInfoAnnouncesBeforeWriting()
{
    LoggerWindow started;
    QVERIFY(started.started());
    MainWindow &w = *started.window;
    const SimulatedLogger &sim = started.sim;

    QStringList announced;
    bool alreadyWritten = false;
    // Same thread, so the lambda runs inside the emission, before the window goes on.
    connect(&w, &MainWindow::do_waitting, &w, [&](const QString &flag, const QString &sender) {
        announced << flag + QLatin1Char(' ') + sender;
        // Had "#ver\n" gone out already, the logger would have it once it
        // has read all the window wrote.
        alreadyWritten = alreadyWritten || (sim.waitUntilRead(10000) && sim.commands().size() >= 2);
    });
    widget<QPushButton>(w, "checkinfo_pushButton_")->click();

    // Exactly one announcement, flag "working" from sender "#ver".
    QCOMPARE(announced, QStringList{QStringLiteral("working #ver")});
    QVERIFY(!alreadyWritten);
    // The command does arrive afterwards, as the second one, at 4800 baud.
    QVERIFY(waitForCommands(sim, 2, 5000));
    QCOMPARE(sim.commands()[1].text, std::string("#ver\n"));
    QCOMPARE(sim.commands()[1].baud, 4800u);
}

void TestMainWindow::waitServesEvents()
{
    LoggerWindow started;
    MainWindow &w = *started.window;
    SimulatedLogger &sim = started.sim;
    QLabel *version = widget<QLabel>(w, "version_label");
    QTRY_COMPARE(version->text(), QStringLiteral("V2.0"));

    // A reply the port has read and handed on, its delivery to the window
    // still queued when the wait starts, is handled in the wait...
    std::atomic<bool> handedOn(false);
    QObject watcher;
    // A direct connection, so the lambda runs wherever the port emits, while the window's own
    // delivery of the line is queued. The flag is atomic because the two may run in different
    // threads.
    connect(&MainWindowProbe::port(w), &QAsyncSerial::lineReceived, &watcher,
            [&](const QString &line) { handedOn = handedOn || line == QLatin1String("#Ver:V2.1"); },
            Qt::DirectConnection);
    sim.sendLine("#Ver:V2.1");
    QDeadlineTimer deadline(10000);
    // The main thread sleeps instead of serving events, so the queued delivery to the window stays
    // pending.
    while (!handedOn && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QVERIFY(handedOn);
    // Still V2.0 shows the V2.1 line was handed on but not yet handled.
    QCOMPARE(version->text(), QStringLiteral("V2.0"));
    // ...and so is one that comes in while it runs, queued as the port
    // queues its lines, from an event the wait itself serves.
    QString duringTheWait;
    // Queued, so it runs only once ao_sleep serves events. It reads the label and then queues V2.2
    // as the port would.
    QMetaObject::invokeMethod(&w, [&] {
        duringTheWait = version->text();
        QMetaObject::invokeMethod(&w, "onLineReceived", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("#Ver:V2.2")));
    }, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    w.ao_sleep();
    const qint64 waited = clock.elapsed();

    // V2.1 read inside the wait proves the pending delivery was handled first. V2.2 afterwards
    // proves the line queued during the wait was handled too.
    QCOMPARE(duringTheWait, QStringLiteral("V2.1"));
    QCOMPARE(version->text(), QStringLiteral("V2.2"));
    // The wait takes at least 250 ms and less than 1500 ms.
    QVERIFY2(waited >= 250, qPrintable(QString::number(waited)));
    QVERIFY2(waited < 1500, qPrintable(QString::number(waited)));
}

void TestMainWindow::memoryGauge_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("reading");

    const QString none;
    // The gauge maximum is the total and the reading is (total - free) * 100 / total. For example,
    // (2048 - 1536) * 100 / 2048 = 25.
    QTest::newRow("usual") << none << "1536KB x 2048KB"
                           << "Free:  1536KB    Total:  2048KB" << 2048 << "Used: 25%";
    // The free fraction is dropped: 100 of 200 gives (200 - 100) * 100 / 200 = 50%.
    QTest::newRow("free fraction") << none << "100.9KB x 200KB"
                                   << "Free:  100KB    Total:  200KB" << 200 << "Used: 50%";
    // A 0 maximum with an empty reading is the 0–0 busy range, for which QProgressBar::text()
    // returns an empty string.
    QTest::newRow("total fraction: busy") << none << "100KB x 200.5KB"
                                          << "Free:  100KB    Total:  200.5KB" << 0 << "";
    QTest::newRow("one field: busy") << none << "100KB" << "Free:  100KB    Total:  KB" << 0 << "";
    QTest::newRow("bare prefix: busy") << none << "" << "Free:  0KB    Total:  KB" << 0 << "";
    QTest::newRow("leading blank") << none << " 100KB x 200KB" << "Free:  0KB    Total:  xKB" << 0
                                   << "";
    QTest::newRow("lower-case kb") << none << "100kb x 200kb" << "Free:  0KB    Total:  200kbKB" << 0
                                   << "";
    // A free value that is not a number counts as 0, so all 2048 KB read as used, 100%.
    QTest::newRow("free not a number") << none << "abc x 2048KB"
                                       << "Free:  0KB    Total:  2048KB" << 2048 << "Used: 100%";
    // Free above total would give a negative use, yet the reading stays at 0%.
    QTest::newRow("free above total keeps a value in range")
        << none << "300KB x 200KB" << "Free:  300KB    Total:  200KB" << 200 << "Used: 0%";
    // The same line after a 2048 KB gauge shows no reading: the earlier gauge's value lies outside
    // the new 0–200 range.
    QTest::newRow("free above total after a larger gauge")
        << "1536KB x 2048KB" << "300KB x 200KB" << "Free:  300KB    Total:  200KB" << 200 << "";
}

void TestMainWindow::memoryGauge()
{
    QFETCH(QString, before);
    QFETCH(QString, text);
    PortsFile ports;
    DialogWatcher dialogs;
    MainWindow w;
    // A null `before` means no earlier line. The "bare prefix" row's text is an empty string,
    // which is not null, so it is still sent.
    if (!before.isNull())
        invokeLine(w, QStringLiteral("#mem:") + before);
    invokeLine(w, QStringLiteral("#mem:") + text);
    QProgressBar *gauge = widget<QProgressBar>(w, "flashmemory_progressBar");
    QTEST(widget<QLabel>(w, "flashmemory_label")->text(), "label");
    QCOMPARE(gauge->minimum(), 0);
    QTEST(gauge->maximum(), "maximum");
    QTEST(gauge->text(), "reading");
    QVERIFY(gauge->isTextVisible());
}

void TestMainWindow::versionLabel_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "#Ver:V2.0" << "V2.0";
    QTest::newRow("blanks around") << "#Ver:  V2.1 beta \t" << "V2.1 beta";
    QTest::newRow("empty") << "#Ver:" << "";
    QTest::newRow("markup stays text") << "#Ver:<b>x</b>" << "<b>x</b>";
}

void TestMainWindow::versionLabel()
{
    QFETCH(QString, line);
    PortsFile ports;
    DialogWatcher dialogs;
    MainWindow w;
    // A known old value, so the "empty" row proves the label was overwritten with nothing.
    widget<QLabel>(w, "version_label")->setText(QStringLiteral("old"));
    invokeLine(w, line);
    QTEST(widget<QLabel>(w, "version_label")->text(), "shown");
}

void TestMainWindow::dispatch_data()
{
    QTest::addColumn<bool>("dataMode");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("statusSignal");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("icon");
    // Whether the icon changes only once the reply signal's slot has run.
    QTest::addColumn<bool>("iconAfterSlot");
    QTest::addColumn<bool>("upgrading");

    const QString unchanged;
    // The last two flags default to false, so most rows leave them out.
    const auto row = [](const char *name, bool dataMode, const QString &line, const QString &signal,
                        const QString &statusSignal, const QString &flag, const QString &icon,
                        bool iconAfterSlot = false, bool upgrading = false) {
        QTest::newRow(name) << dataMode << line << signal << statusSignal << flag << icon << iconAfterSlot
                            << upgrading;
    };
    const QString download = QStringLiteral(":/image/download.ICO");

    row("version", false, "#Ver:V2.0", "found_ver", "found_ready", "complete", unchanged);
    row("memory", false, "#mem:1KB x 2KB", "found_mem", "found_ready", "complete", unchanged);
    // The end-of-download reply is matched anywhere in the line and without regard to case, as the
    // data-mode "#DownComplete" row also shows.
    row("downcomplete anywhere", false, "xx#DOWNcomplete", "found_downcomplete", "found_ready",
        "complete", ":/image/connction.ICO");
    row("connect", false, "#connect", "found_connect", "found_ready", "ready", unchanged);
    row("download", false, "#download1f", "found_download", "found_ready", "ready", download);
    // A line starting "#download" counts as a download reply even when "complete" follows.
    row("downloadcomplete is a download", false, "#downloadcomplete", "found_download", "found_ready",
        "ready", download);
    // The erase start is the one reply announced through do_waitting, with flag "erasing".
    row("start erase", false, "#StartErase", "found_starterase", "do_waitting", "erasing",
        ":/image/doing.ICO");
    row("erase complete", false, "#erasecomplete", "found_erasecomplete", "found_ready", "complete",
        ":/image/connction.ICO");
    row("firmware ok", false, "@lok", "upload_firmware_found_ok", "found_ready", "ready",
        ":/image/upgrade.ICO", true, true);
    row("firmware error", false, "@lerror", "uplaod_firmware_found_error", "found_ready", "ready",
        ":/image/disconnction.ICO");
    row("firmware ready", false, "@LReady", "upload_firmware_found_ready", "found_ready", "ready",
        ":/image/doing.ICO", false, true);
    // A request that no running upgrade awaits is no answer to anything.
    row("firmware ok without an upgrade", false, "@lok", "upload_firmware_found_ok", "", "",
        ":/image/upgrade.ICO", true);
    row("firmware ready without an upgrade", false, "@LReady", "upload_firmware_found_ready", "", "",
        ":/image/doing.ICO");
    row("firmware done", false, "@lcomplete", "upload_firmware_found_finish", "found_ready",
        "complete", ":/image/connction.ICO");
    // The version reply is case-sensitive: "#VER:" matches nothing.
    row("unknown", false, "#VER:V2.0", "", "", "", unchanged);
    row("empty", false, "", "", "", "", unchanged);
    // "@LReady" matches but "@lready" does not.
    row("lower-case ready", false, "@lready", "", "", "", unchanged);
    row("NMEA outside data mode", false, "$GPRMC,1,A*00", "", "", "", unchanged);

    // In data mode every line that is not one of the four lasting replies is
    // data, handed on whole.
    row("data line", true, "$GPRMC,1,A*00$GPGGA,2*00", "downloadstart", "found_ready", "ready",
        download);
    row("empty line is data", true, "", "downloadstart", "found_ready", "ready", download);
    row("download reply is data", true, "#download1f", "downloadstart", "found_ready", "ready",
        download);
    row("start erase is data", true, "#StartErase", "downloadstart", "found_ready", "ready", download);
    row("firmware ok is data", true, "@lok", "downloadstart", "found_ready", "ready", download);
    // Replies, but the transfer goes on: they restart the wait as data does.
    row("version in data mode", true, "#Ver:V2.0", "found_ver", "found_ready", "ready", unchanged);
    row("memory in data mode", true, "#mem:1KB x 2KB", "found_mem", "found_ready", "ready", unchanged);
    row("connect ends data mode first", true, "#connect", "found_connect", "found_ready", "ready",
        unchanged);
    row("downcomplete in data mode", true, "#DownComplete", "found_downcomplete", "found_ready",
        "complete", ":/image/connction.ICO");
}

void TestMainWindow::dispatch()
{
    QFETCH(bool, dataMode);
    QFETCH(QString, line);
    QFETCH(QString, signal);
    QFETCH(QString, statusSignal);
    QFETCH(QString, flag);
    QFETCH(QString, icon);
    QFETCH(bool, iconAfterSlot);
    QFETCH(bool, upgrading);

    PortsFile ports;
    DialogWatcher dialogs;
    MainWindow w;
    // Puts the window in data mode, or out of it, as the row asks.
    MainWindowProbe::setDownloadState(w, dataMode, 0, {}, 0);
    MainWindowProbe::setUpgrading(w, upgrading);
    // The dispatcher alone: the features' slots would send signals and set
    // icons of their own.
    QObject::disconnect(&w, nullptr, &w, nullptr);
    // A picture none of the replies sets, so any change shows.
    const QImage before = iconImage(QStringLiteral(":/image/folder.ico"));
    widget<QLabel>(w, "label_connection_state")->setPixmap(QPixmap::fromImage(before));

    // Spy on every signal of the window.
    const QMetaObject *meta = w.metaObject();
    QList<QSignalSpy *> spies;
    QStringList names;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() != QMetaMethod::Signal)
            continue;
        spies << new QSignalSpy(&w, m);
        names << QString::fromLatin1(m.name());
    }
    // The signal count must match the 15 pinned by metaObjectOrder.
    QCOMPARE(names.size(), 15);
    // Created after the spies, so its hits record the state at each emission.
    EmissionLog log(w);

    invokeLine(w, line);

    // The status signal first, then the reply signal, and nothing else.
    QStringList expected;
    if (!statusSignal.isEmpty())
        expected << statusSignal;
    if (!signal.isEmpty())
        expected << signal;
    // With no status and no reply signal, the log must stay empty.
    QCOMPARE(log.names(), expected);

    for (int i = 0; i < spies.size(); ++i) {
        QSignalSpy *spy = spies[i];
        if (names[i] == signal) {
            QCOMPARE(spy->size(), 1);
            // A reply signal with text carries the whole line.
            if (!spy->first().isEmpty())
                QCOMPARE(spy->first().first().toString(), line);
        }
        if (names[i] == statusSignal) {
            QCOMPARE(spy->size(), 1);
            QCOMPARE(spy->first().at(0).toString(), flag);
        }
    }
    // The spies were allocated above and are freed here.
    qDeleteAll(spies);

    // A null icon column means the folder picture set before must still show.
    const QImage after = icon.isNull() ? before : iconImage(icon);
    QCOMPARE(shownIcon(w), after);
    // Only "#connect" leaves data mode, and before its slot runs.
    const bool modeAfter = signal == QLatin1String("found_connect") ? false : dataMode;
    QCOMPARE(MainWindowProbe::isDownloading(w), modeAfter);
    if (!signal.isEmpty()) {
        const EmissionLog::Hit &reply = log.hits.last();
        // The picture as seen at the reply signal: unchanged when the icon is set after the
        // emission, the final one otherwise.
        QCOMPARE(reply.icon, iconAfterSlot ? before : after);
        QCOMPARE(reply.dataMode, modeAfter);
    }
}

void TestMainWindow::repeatedReplyOpensOneBox_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("upgrading");
    QTest::addColumn<int>("checkInfos"); // the "#ver\n" that follow the box

    QTest::newRow("end of a download never announced")
        << "#downcomplete" << QByteArray(SIGNAL(found_downcomplete())) << " No Data Download! " << false << 0;
    QTest::newRow("end of an erase")
        << "#erasecomplete" << QByteArray(SIGNAL(found_erasecomplete())) << "Erase memory completed!" << false << 1;
    QTest::newRow("upgrade failed")
        << "@lerror" << QByteArray(SIGNAL(uplaod_firmware_found_error())) << "Upgrade Failed." << true << 0;
    QTest::newRow("upgrade finished") << "@lcomplete" << QByteArray(SIGNAL(upload_firmware_found_finish()))
                                      << "Firmware updating finished!" << true << 0;
}

// A logger that repeats a reply whose handling opens a box, while the user
// has not closed it yet: the box is open once, whatever comes meanwhile, and
// what the box ends runs once.
void TestMainWindow::repeatedReplyOpensOneBox()
{
    QFETCH(QString, reply);
    QFETCH(QByteArray, signal);
    QFETCH(QString, box);
    QFETCH(bool, upgrading);
    QFETCH(int, checkInfos);

    LoggerWindow f;
    QVERIFY(f.started());
    MainWindow &w = f.w();
    w.show();
    // The start-up Check Info has finished, so later command counts begin from this state.
    QTRY_COMPARE(MainWindowProbe::workState(w), QStringLiteral("complete"));
    MainWindowProbe::setUpgrading(w, upgrading);
    // Clears start-up commands and boxes so every count below covers only the repeats.
    f.sim.clear();
    f.dialogs.clear();

    const int repeats = 200;
    // SIGNAL() makes the normalized signature string QSignalSpy accepts.
    QSignalSpy handled(&w, signal.constData());
    // The box stays open until every repeat was handled. A handled reply
    // shows here once the window's own slot has returned: the first one's
    // is still in its box.
    f.dialogs.holdAnswersUntil([&] { return handled.size() == repeats - 1; }, 10000);
    std::string lines;
    for (int i = 0; i < repeats; ++i)
        lines += reply.toStdString() + "\r\n";
    // All 200 replies go out in one write, CR LF separated.
    f.sim.sendRaw(lines);
    // Waits until the held answer was given and no box is left open.
    QTRY_VERIFY_WITH_TIMEOUT(!f.dialogs.holding() && DialogWatcher::boxesOpen() == 0, 60000);
    QTRY_COMPARE(handled.size(), qsizetype(repeats));
    // At no time were two boxes open.
    QCOMPARE(f.dialogs.mostBoxesOpen(), 1);
    QTRY_COMPARE(int(f.sim.commands().size()), checkInfos);
    // Lets any late command or box arrive, then repeats both checks, so nothing ran twice.
    letTheLineSettle(300);
    QCOMPARE(f.dialogs.texts(), QStringList{box});
    QCOMPARE(int(f.sim.commands().size()), checkInfos);
}

void TestMainWindow::statusPictureIsDrawnOnce()
{
    PortsFile ports;
    DialogWatcher dialogs;
    MainWindow w;
    QLabel *label = widget<QLabel>(w, "label_connection_state");
    // Data mode on, so each "$GPRMC" line shows the download picture.
    MainWindowProbe::setDownloadState(w, true, 0, {}, 0);
    // The dispatcher alone, so that "#downcomplete" leaves data mode on.
    QObject::disconnect(&w, nullptr, &w, nullptr);

    // The same picture every time an icon comes back, not a new one drawn
    // (and cached) for every line.
    invokeLine(w, QStringLiteral("$GPRMC,1*00"));
    // The cache key identifies the pixmap shown. Equal keys later mean the same pixmap was reused
    // rather than drawn anew.
    const qint64 shown = label->pixmap().cacheKey();
    QCOMPARE(shownIcon(w), iconImage(QStringLiteral(":/image/download.ICO")));
    for (int i = 0; i < 3; ++i) {
        invokeLine(w, QStringLiteral("#downcomplete"));
        QCOMPARE(shownIcon(w), iconImage(QStringLiteral(":/image/connction.ICO")));
        invokeLine(w, QStringLiteral("$GPRMC,1*00"));
        QCOMPARE(label->pixmap().cacheKey(), shown);
    }
}

void TestMainWindow::progressDialog()
{
    PortsFile ports;
    DialogWatcher dialogs;
    MainWindow w;
    w.show();

    // Closing with no dialog held does nothing.
    w.close_pd(); // nothing held: harmless
    w.show_pd(QStringLiteral("first"), 10);
    w.show_pd(QStringLiteral("second"), 5);
    // Runs pending deleteLater() calls, so a dialog replaced by the second call is really gone
    // before the children are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QProgressDialog *> held = w.findChildren<QProgressDialog *>();
    // The second call replaced the first, leaving one dialog.
    QCOMPARE(held.size(), 1);
    QProgressDialog *pd = held.first();
    QVERIFY(pd->isVisible());
    QCOMPARE(pd->labelText(), QStringLiteral("second"));
    QCOMPARE(pd->windowTitle(), QStringLiteral("Varnelo Utility"));
    QCOMPARE(pd->windowModality(), Qt::WindowModal);
    QCOMPARE(pd->minimum(), 0);
    // The range comes from the second call's 5.
    QCOMPARE(pd->maximum(), 5);
    // No buttons, so the transfer cannot be cancelled from the dialog.
    QVERIFY(pd->findChildren<QPushButton *>().isEmpty());
    QVERIFY(!(pd->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                                   | Qt::WindowContextHelpButtonHint)));

    // Closed from a handler that may run inside the dialog's own value
    // update: it is hidden at once but stays valid until control is back in
    // the event loop.
    QPointer<QProgressDialog> watched(pd);
    w.close_pd();
    QVERIFY(watched);
    QVERIFY(!watched->isVisible());
    // Setting a value on the hidden dialog is still valid.
    watched->setValue(2);
    // QTRY serves events, which runs the deferred deletion.
    QTRY_VERIFY(!watched);
    QVERIFY(w.findChildren<QProgressDialog *>().isEmpty());
}

// "#Ver:" and "#mem:" in the middle of a download fill their labels, and a
// logger that falls silent after them still ends in the time-out, which
// takes the window-modal dialog away.
void TestMainWindow::versionInTheMiddleOfATransfer()
{
    LoggerWindow f;
    QVERIFY(f.started());
    MainWindow &w = f.w();
    w.show();
    QTRY_COMPARE(widget<QLabel>(w, "version_label")->text(), QStringLiteral("V2.0"));
    invokeLine(w, QStringLiteral("#connect"));
    // "#download1" starts the transfer: the window enters data mode and shows the window-modal
    // progress dialog.
    invokeLine(w, QStringLiteral("#download1"));
    invokeLine(w, QStringLiteral("$GPGGA,1*00"));
    invokeLine(w, QStringLiteral("#Ver:V2.1"));
    invokeLine(w, QStringLiteral("#mem:0KB x 2048KB"));
    // The version line in data mode still fills the label.
    QCOMPARE(widget<QLabel>(w, "version_label")->text(), QStringLiteral("V2.1"));
    QVERIFY(MainWindowProbe::isDownloading(w));
    QProgressDialog *pd = MainWindowProbe::progressDialog(w);
    QVERIFY(pd && pd->isVisible());

    f.dialogs.clear();
    // The probe's tick with 60 drives the window's time-out handling on the silent logger.
    MainWindowProbe::tick(w, 60);
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Connect Device Time Out failed!")});
    // The time-out removes the progress dialog and leaves data mode.
    QVERIFY(!MainWindowProbe::progressDialog(w));
    QVERIFY(!MainWindowProbe::isDownloading(w));
}

void TestMainWindow::firmwareSection()
{
    PortsFile ports;
    DialogWatcher dialogs;
    MainWindow w;
    w.show();
    QGroupBox *section = widget<QGroupBox>(w, "groupBox_5");
    QPushButton *upgrade = widget<QPushButton>(w, "firmware_upgrade_pushButton");
    // The firmware group starts unchecked, with the upgrade button disabled.
    QVERIFY(!section->isChecked());
    QVERIFY(!upgrade->isEnabled());

    const QSize desktop = desktopSize();
    // The centre for the collapsed window's size, taken before expanding.
    QPoint at = centredOnDesktop(desktop, w.size());
    QTest::keyClick(section, Qt::Key_Space);
    QVERIFY(section->isChecked());
    QVERIFY(upgrade->isEnabled());
    QCOMPARE(section->geometry(), QRect(10, 300, 691, 189));
    // Expanded, the window is 713 by 550 with its corner at the centre computed for the collapsed
    // size.
    QCOMPARE(w.geometry(), QRect(at.x(), at.y(), 713, 550));

    // The centre for the expanded size.
    at = centredOnDesktop(desktop, w.size());
    QTest::keyClick(section, Qt::Key_Space);
    QVERIFY(!section->isChecked());
    QVERIFY(!upgrade->isEnabled());
    QCOMPARE(section->geometry(), QRect(10, 300, 691, 30));
    // Collapsing does not re-centre. The top moves 135 down from the expanded corner, whereas
    // centring 400 on the same desktop would move it (550 - 400) / 2 = 75.
    QCOMPARE(w.geometry(), QRect(at.x(), at.y() + 135, 713, 400));
}

void TestMainWindow::textsFitTheirWidgets()
{
    PortsFile ports;
    DialogWatcher dialogs;
    MainWindow w;
    // Scales fonts to the fixed widget layout, which must end at a 13-pixel window font.
    fitFontsToFixedLayout(&w);
    QCOMPARE(QFontInfo(w.font()).pixelSize(), 13);

    const QStringList cut = cutOffTexts(&w);
    // cutOffTexts lists each text that does not fit its widget, and the failure message shows
    // them.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

// QTEST_MAIN creates the application object and runs each private slot in turn, with init() before
// each.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

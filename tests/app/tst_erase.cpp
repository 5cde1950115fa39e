// Erase Memory against the simulated logger: the confirmation, the command
// at the command speed, the erase dialog while the logger works, the end
// with its message, the emptied gauge and a fresh Check Info, and a command
// that never reached the logger.
#include "AppFixture.h"
#include "MainWindowProbe.h"

#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>

namespace {

// A window on a logger that has answered its first Check Info.
struct ReadyLogger : LoggerWindow
{
    ReadyLogger() { window->show(); }
    QProgressBar *gauge() { return widget<QProgressBar>(*window, "flashmemory_progressBar"); }
    bool answered()
    {
        return QTest::qWaitFor([&] { return gauge()->text() == QLatin1String("Used: 25%"); }, 5000);
    }
    void clickErase() { widget<QPushButton>(*window, "erase_memory_pushButton")->click(); }

    QList<ShownDialog> shown(const char *kind) const
    {
        QList<ShownDialog> out;
        for (const ShownDialog &d : dialogs.shown())
            if (d.kind == QLatin1String(kind))
                out << d;
        return out;
    }
};

std::vector<std::string> texts(const std::vector<SimulatedLogger::Command> &commands)
{
    std::vector<std::string> out;
    for (const auto &c : commands)
        out.push_back(c.text);
    return out;
}

} // namespace

class TestErase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void answeringNoSendsNothing();
    void eraseEndToEnd();
    void twoErasesInOneWindow();
    void dialogStaysWhileTheLoggerWorks();
    void dialogCannotBeWavedAway();
    void eraseThatNeverEndsFallsToTheWatchdog();
    void emptyPortBox();
    void completionWithoutAnErase();
    void failedWriteTellsTheUser();
    void eraseAfterADownloadLeftDataModeOn();
};

void TestErase::init()
{
    QFile::remove(settingsFile());
}

void TestErase::answeringNoSendsNothing()
{
    ReadyLogger f;
    QVERIFY(f.answered());
    f.sim.clear();
    f.dialogs.clear();
    f.dialogs.queueAnswer(QMessageBox::No);
    f.clickErase();

    QCOMPARE(f.dialogs.shown().size(), 1);
    const ShownDialog box = f.dialogs.shown().first();
    QCOMPARE(box.kind, QStringLiteral("message"));
    QCOMPARE(box.title, QStringLiteral(" "));
    QCOMPARE(box.text, QString());
    QCOMPARE(box.informativeText, QStringLiteral("Are you sure you want to erase the memory?"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.pressed, QMessageBox::No);

    letTheLineSettle(600);
    QVERIFY(f.sim.commands().empty());
    QVERIFY(!MainWindowProbe::progressDialog(f.w()));
    QCOMPARE(MainWindowProbe::workState(f.w()), QStringLiteral("complete"));
}

void TestErase::eraseEndToEnd()
{
    ReadyLogger f;
    QVERIFY(f.answered());
    // The erase must re-open at the command speed, whatever ran before.
    QVERIFY(f.w().init_serialport(widget<QComboBox>(f.w(), "portName_comboBox")->currentText(), 115200));
    f.sim.clear();
    f.dialogs.clear();
    f.sim.setEraseMs(1500);
    // The Check Info that follows the erase goes unanswered at first, so the
    // emptied gauge can be seen.
    f.sim.setUnanswered({"#ver\n"});
    f.sim.setMemory(2048, 2048);
    f.dialogs.queueAnswer(QMessageBox::Yes);
    f.clickErase();

    QVERIFY(f.sim.waitForCommands(1, 5000));
    QCOMPARE(f.sim.commands()[0].text, std::string("#erase\n"));
    QCOMPARE(f.sim.commands()[0].baud, 4800u);
    QList<ShownDialog> progress = f.shown("progress");
    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress[0].text, QStringLiteral("Erasing memory"));
    QProgressDialog *pd = MainWindowProbe::progressDialog(f.w());
    QVERIFY(pd && pd->isVisible());
    QCOMPARE(pd->maximum(), 19);
    QCOMPARE(MainWindowProbe::workState(f.w()), QStringLiteral("erasing"));
    // "#StartErase" keeps it so.
    QTRY_COMPARE(shownIcon(f.w()), iconImage(QStringLiteral(":/image/doing.ICO")));
    QCOMPARE(MainWindowProbe::workState(f.w()), QStringLiteral("erasing"));

    // "#erasecomplete" after 1.5 s: the dialog goes, the user is told.
    QVERIFY(QTest::qWaitFor([&] { return f.dialogs.texts().contains(QStringLiteral("Erase memory completed!")); },
                            5000));
    QVERIFY(!MainWindowProbe::progressDialog(f.w()));
    const ShownDialog done = f.shown("message").last();
    QCOMPARE(done.title, QString());
    QCOMPARE(done.icon, QMessageBox::Information);
    QCOMPARE(done.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(done.parentIsWindow);

    // Then the gauge is emptied and Check Info asks again at 4800 baud.
    QVERIFY(f.sim.waitForCommands(2, 3000));
    QCOMPARE(texts(f.sim.commands()), (std::vector<std::string>{"#erase\n", "#ver\n"}));
    QCOMPARE(f.sim.commands()[1].baud, 4800u);
    QCOMPARE(f.gauge()->value(), f.gauge()->minimum() - 1);
    QCOMPARE(f.gauge()->text(), QString());
    QCOMPARE(MainWindowProbe::workState(f.w()), QStringLiteral("working"));

    // Once the logger answers, the gauge shows the emptied memory.
    f.sim.setUnanswered({});
    widget<QPushButton>(f.w(), "checkinfo_pushButton_")->click();
    QTRY_COMPARE(f.gauge()->text(), QStringLiteral("Used: 0%"));
    QCOMPARE(f.dialogs.texts().size(), 2); // the confirmation and the completion
}

// The end of one erase leaves nothing behind that would keep the next one's
// end from being told: each erase has its box, its emptied dialog and its
// Check Info.
void TestErase::twoErasesInOneWindow()
{
    ReadyLogger f;
    QVERIFY(f.answered());
    for (int erase = 1; erase <= 2; ++erase) {
        f.sim.clear();
        f.dialogs.clear();
        f.dialogs.queueAnswer(QMessageBox::Yes);
        f.clickErase();
        QVERIFY2(MainWindowProbe::progressDialog(f.w()),
                 qPrintable(QStringLiteral("erase %1 shows no dialog").arg(erase)));

        QVERIFY2(QTest::qWaitFor([&] { return f.dialogs.texts().contains(QStringLiteral("Erase memory completed!")); },
                                 5000),
                 qPrintable(QStringLiteral("erase %1 was never told its end").arg(erase)));
        QVERIFY(!MainWindowProbe::progressDialog(f.w()));
        QVERIFY(f.sim.waitForCommands(2, 3000));
        QCOMPARE(texts(f.sim.commands()), (std::vector<std::string>{"#erase\n", "#ver\n"}));
        QTRY_COMPARE(f.gauge()->text(), QStringLiteral("Used: 0%"));
        QTRY_COMPARE(MainWindowProbe::workState(f.w()), QStringLiteral("complete"));
    }
}

void TestErase::dialogStaysWhileTheLoggerWorks()
{
    ReadyLogger f;
    QVERIFY(f.answered());
    f.sim.setEraseMs(6000);
    f.dialogs.queueAnswer(QMessageBox::Yes);
    f.clickErase();
    QProgressDialog *pd = MainWindowProbe::progressDialog(f.w());
    QVERIFY(pd);
    // Five seconds of real ticks: the dialog never leaves the screen.
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 5000) {
        QVERIFY2(pd->isVisible(), qPrintable(QStringLiteral("hidden after %1 ms").arg(elapsed.elapsed())));
        QTest::qWait(20);
    }
    QVERIFY(pd->value() > 0 && pd->value() < pd->maximum());
    QCOMPARE(f.shown("progress").size(), 1);
    QVERIFY(QTest::qWaitFor([&] { return f.dialogs.texts().contains(QStringLiteral("Erase memory completed!")); },
                            5000));
}

// Closing the erase dialog from the title bar or with Escape does nothing:
// it stays over the window, which takes no click, until the logger ends the
// erase.
void TestErase::dialogCannotBeWavedAway()
{
    ReadyLogger f;
    QVERIFY(f.answered());
    f.sim.setEraseMs(-1);
    f.dialogs.queueAnswer(QMessageBox::Yes);
    f.clickErase();
    MainWindow &w = f.w();
    QTRY_COMPARE(shownIcon(w), iconImage(QStringLiteral(":/image/doing.ICO"))); // "#StartErase"
    // Guarded: the window deletes the dialog when the erase ends.
    const QPointer<QProgressDialog> pd = MainWindowProbe::progressDialog(w);
    QVERIFY(pd && pd->isVisible());
    f.sim.clear();
    f.dialogs.clear();

    QCOMPARE(tryToWaveAway(pd), QString());
    clickThroughTheWindow(w, widget<QPushButton>(w, "checkinfo_pushButton_"));
    MainWindowProbe::tick(w, 20); // 4 s of the dialog's steps
    QTest::qWait(100);
    QVERIFY(pd && pd->isVisible());
    QCOMPARE(MainWindowProbe::progressDialog(w), pd.data());
    QVERIFY(f.sim.waitUntilRead(10000));
    QVERIFY(f.sim.commands().empty());

    f.sim.sendLine("#erasecomplete");
    QTRY_COMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Erase memory completed!")});
    QTRY_VERIFY(!MainWindowProbe::progressDialog(w));
    QTRY_COMPARE(texts(f.sim.commands()), std::vector<std::string>{"#ver\n"});
}

void TestErase::eraseThatNeverEndsFallsToTheWatchdog()
{
    ReadyLogger f;
    QVERIFY(f.answered());
    f.sim.setEraseMs(-1);
    f.dialogs.queueAnswer(QMessageBox::Yes);
    f.clickErase();
    QTRY_COMPARE(shownIcon(f.w()), iconImage(QStringLiteral(":/image/doing.ICO")));
    MainWindow &w = f.w();
    // Counted from the logger's last sign of life, here a late "#StartErase".
    MainWindowProbe::tick(w, 100);
    invokeLine(w, QStringLiteral("#StartErase"));
    MainWindowProbe::tick(w, 450);
    QCOMPARE(MainWindowProbe::workState(w), QStringLiteral("erasing"));
    QVERIFY(MainWindowProbe::progressDialog(w)->isVisible());

    // After 90 s the watchdog takes over, and about 10 s later gives up.
    MainWindowProbe::tick(w);
    QCOMPARE(MainWindowProbe::workState(w), QStringLiteral("working"));
    MainWindowProbe::tick(w, 50);
    QVERIFY(!f.dialogs.texts().contains(QStringLiteral("Connect Device Time Out failed!")));
    MainWindowProbe::tick(w);
    QVERIFY(f.dialogs.texts().contains(QStringLiteral("Connect Device Time Out failed!")));
    QVERIFY(!MainWindowProbe::progressDialog(w));
    QVERIFY(!MainWindowProbe::portOpen(w));
}

void TestErase::emptyPortBox()
{
    PortsFile ports;
    DialogWatcher dialogs;
    MainWindow w;
    dialogs.clear();
    dialogs.queueAnswer(QMessageBox::Yes);
    widget<QPushButton>(w, "erase_memory_pushButton")->click();
    QCOMPARE(dialogs.texts(), (QStringList{QString(), QStringLiteral("Please check the usb cable.")}));
    QVERIFY(!MainWindowProbe::progressDialog(w));
    for (const ShownDialog &d : dialogs.shown())
        QVERIFY(d.kind != QLatin1String("progress"));
}

void TestErase::completionWithoutAnErase()
{
    // An end that no erase preceded runs the whole ending all the same.
    ReadyLogger f;
    QVERIFY(f.answered());
    f.w().show_pd(QStringLiteral("something else"), 10);
    f.sim.clear();
    invokeLine(f.w(), QStringLiteral("#erasecomplete"));
    QCOMPARE(f.dialogs.texts().last(), QStringLiteral("Erase memory completed!"));
    QVERIFY(!MainWindowProbe::progressDialog(f.w()));
    QVERIFY(f.sim.waitForCommands(1, 2000));
    QCOMPARE(f.sim.commands()[0].text, std::string("#ver\n"));
}

// The logger hangs up between the re-open and "#erase\n": the command never
// gets there, so no erase dialog waits for its end; the user is told at once,
// and no time-out follows, for nothing was awaited.
void TestErase::failedWriteTellsTheUser()
{
    ReadyLogger f;
    QVERIFY(f.answered());
    MainWindow &w = f.w();
    const QString before = MainWindowProbe::workState(w);
    QCOMPARE(before, QStringLiteral("complete"));
    f.dialogs.clear();
    // Between the re-open for the command and its write, where no event is
    // served.
    OnDiagnostic hangUp(QStringLiteral("open port finish !!"), [&] { f.sim.hangUp(); });
    hangUp.arm();
    f.dialogs.queueAnswer(QMessageBox::Yes);
    f.clickErase();

    QVERIFY2(f.sim.isHungUp(), "no cue: the window's diagnostics (varnelo.window) are off");
    QVERIFY(MainWindowProbe::portInError(w));
    const QList<ShownDialog> boxes = f.shown("message");
    QCOMPARE(boxes.size(), 2); // the confirmation, then the failure
    const ShownDialog &told = boxes[1];
    QCOMPARE(told.text, QStringLiteral("Please check the usb cable."));
    QCOMPARE(told.title, QStringLiteral(" "));
    QCOMPARE(told.icon, QMessageBox::Critical);
    QCOMPARE(told.buttons, QMessageBox::StandardButtons(QMessageBox::Abort));
    QVERIFY(told.parentIsWindow);
    QVERIFY(f.shown("progress").isEmpty());
    QVERIFY(!MainWindowProbe::progressDialog(w));

    // 15 s of ticks: the status word keeps its value, no other box comes.
    MainWindowProbe::tick(w, 75);
    QCOMPARE(MainWindowProbe::workState(w), before);
    QCOMPARE(f.shown("message").size(), 2);
    QVERIFY(!MainWindowProbe::progressDialog(w));
}

// A "#download" that no download asked for turns data mode on at rest. An
// erase then leaves data mode, so its replies are read as replies and it
// ends as any erase does.
void TestErase::eraseAfterADownloadLeftDataModeOn()
{
    ReadyLogger f;
    QVERIFY(f.answered());
    MainWindow &w = f.w();
    invokeLine(w, QStringLiteral("#download1")); // 255 + 20480 bytes
    invokeLine(w, QString(20735 - 2, u'x'));
    QVERIFY(MainWindowProbe::isDownloading(w));
    f.sim.clear();
    f.dialogs.clear();

    f.dialogs.queueAnswer(QMessageBox::Yes);
    f.clickErase();
    QVERIFY(!MainWindowProbe::isDownloading(w));
    QVERIFY(QTest::qWaitFor([&] { return f.dialogs.texts().contains(QStringLiteral("Erase memory completed!")); },
                            5000));
    QVERIFY(f.sim.waitForCommands(2, 3000));
    QCOMPARE(texts(f.sim.commands()), (std::vector<std::string>{"#erase\n", "#ver\n"}));
    QVERIFY(!MainWindowProbe::progressDialog(w));
}

QTEST_MAIN(TestErase)
#include "tst_erase.moc"

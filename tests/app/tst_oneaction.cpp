// From its click on, an action is the window's only one and stays with the
// logger it was started for. Its first second is spent in waits that serve
// events (the port's re-open, its question, its folder dialog, the time
// until the logger answers); a click, a device event or the watchdog that
// comes inside them is injected there by the test. None of them starts
// anything or moves the action to another logger.
#include "ActionDesk.h"

class TestOneAction : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void secondClickStartsNothing_data();
    void secondClickStartsNothing();
    void clickInsideARefreshStartsNothing();
    void deviceEventKeepsTheLogger_data();
    void deviceEventKeepsTheLogger();
    void portGoneEndsTheAction_data();
    void portGoneEndsTheAction();
    void loggerPluggedInDuringTheFailureBox_data();
    void loggerPluggedInDuringTheFailureBox();
    void timeOutWaitsForTheAction_data();
    void timeOutWaitsForTheAction();
};

void TestOneAction::init()
{
    QFile::remove(settingsFile());
}

void TestOneAction::secondClickStartsNothing_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("stage");
    const auto row = [](const QString &first, const QString &second, const char *stage) {
        QTest::newRow(qPrintable(first + QStringLiteral(", then ") + second + QStringLiteral(", ")
                                 + QLatin1String(stage)))
            << first << second << QString::fromLatin1(stage);
    };
    // Every button clicked twice, and each action with another's button.
    // Open is there to click only while the port is closed: after Stop, in
    // the one wait of a re-open.
    for (qsizetype i = 0; i < kActions.size(); ++i) {
        row(kActions[i], kActions[i], "port closed");
        row(kActions[i], kActions[(i + 1) % kActions.size()], "port closed");
        const QString other = kActions[(i + 3) % kActions.size()];
        if (kActions[i] != QLatin1String("open") && other != QLatin1String("open"))
            row(kActions[i], other, "port open");
    }
    // A double click on Download Update.
    row(QStringLiteral("upgrade"), QStringLiteral("upgrade"), "port open");
    // Erase clicked while a download starts, and the other way round.
    for (const char *stage : {"checked", "asked", "reopen"}) {
        row(QStringLiteral("download"), QStringLiteral("erase"), stage);
        row(QStringLiteral("download"), QStringLiteral("download"), stage);
    }
    row(QStringLiteral("download"), QStringLiteral("checkinfo"), "asked");
    row(QStringLiteral("download"), QStringLiteral("stop"), "asked");
    row(QStringLiteral("erase"), QStringLiteral("download"), "port open");
}

// A click on an action's button while another action starts: the logger
// gets what the first one alone sends, and the user sees what it alone
// shows.
void TestOneAction::secondClickStartsNothing()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, stage);

    Desk f;
    MainWindow &w = f.w();
    if (first == QLatin1String("open") || second == QLatin1String("open")) {
        start(w, QStringLiteral("stop"));
        QVERIFY(!MainWindowProbe::portOpen(w));
    }
    if (stage == QLatin1String("asked"))
        f.sim.holdReplies(true);
    Burst click(1, [&] {
        clickThroughTheWindow(w, buttonOf(w, second));
        f.sim.holdReplies(false);
    }, stageOf(w, f.sim, stage));
    click.runLater();
    start(w, first);
    QTRY_VERIFY(click.done());
    QString seen;
    QVERIFY2(sawSolo(f.sim, w, f.dialogs, first, &seen), qPrintable(seen));
}

// A logger plugged in refreshes the list and reads its version; a click
// inside that Check Info's waits starts nothing either.
void TestOneAction::clickInsideARefreshStartsNothing()
{
    Desk f;
    MainWindow &w = f.w();
    PortsFile list;
    Burst click(1, [&] { clickThroughTheWindow(w, buttonOf(w, QStringLiteral("download"))); },
                stageOf(w, f.sim, QStringLiteral("port closed")));
    click.runLater();
    deviceEvent(w, list, {loggerPort(f.sim), otherDevice()});
    QTRY_VERIFY(click.done());
    QString seen;
    QVERIFY2(sawSolo(f.sim, w, f.dialogs, QStringLiteral("checkinfo"), &seen), qPrintable(seen));
}

void TestOneAction::deviceEventKeepsTheLogger_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("stage");
    QTest::newRow("erase, its question open") << "erase" << "question";
    QTest::newRow("erase, its re-open") << "erase" << "port closed";
    QTest::newRow("download, its folder dialog open") << "download" << "folder";
    QTest::newRow("download, its Check Info") << "download" << "port closed";
    QTest::newRow("download, after its Check Info") << "download" << "checked";
    QTest::newRow("download, asked") << "download" << "asked";
    QTest::newRow("download, the re-open for #connect") << "download" << "reopen";
    QTest::newRow("upgrade, its re-open") << "upgrade" << "port closed";
    QTest::newRow("check info, its re-open") << "checkinfo" << "port closed";
}

// A device of another maker plugged in while an action on the picked
// logger starts: the list is read again, and that is all. The action goes
// on with the logger the user picked; the first listed one gets nothing.
void TestOneAction::deviceEventKeepsTheLogger()
{
    QFETCH(QString, action);
    QFETCH(QString, stage);

    TwoLoggers f;
    MainWindow &w = f.w();
    QVERIFY(f.startWithDeviceEvent(action, stage,
                                   {loggerPort(f.first), loggerPort(f.picked), otherDevice()}));

    QString seen;
    QVERIFY2(sawSolo(f.picked, w, f.dialogs, action, &seen), qPrintable(seen));
    QCOMPARE(lineTrace(f.first), QStringList());
    QComboBox *ports = widget<QComboBox>(w, "portName_comboBox");
    QCOMPARE(ports->count(), 2);
    QCOMPARE(ports->currentText(), f.pickedText());
}

void TestOneAction::portGoneEndsTheAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("stage");
    // What the picked logger had got, and the user had seen, before.
    QTest::addColumn<QStringList>("sentBefore");
    QTest::addColumn<QStringList>("shownBefore");
    // Whether the first logger stays listed.
    QTest::addColumn<bool>("firstStays");
    const QStringList none;
    const QStringList checked{QStringLiteral("#ver@4800")};
    QTest::newRow("erase, its question open") << "erase" << "question" << none << QStringList{kQuestion} << true;
    QTest::newRow("erase, its re-open") << "erase" << "port closed" << none << QStringList{kQuestion} << true;
    QTest::newRow("download, its folder dialog open") << "download" << "folder" << checked << none << true;
    QTest::newRow("download, its Check Info") << "download" << "port closed" << none << none << true;
    QTest::newRow("download, after its Check Info") << "download" << "checked" << checked << none << true;
    QTest::newRow("download, asked") << "download" << "asked"
                                     << QStringList{QStringLiteral("#ver@4800"), QStringLiteral("#down@4800")}
                                     << none << true;
    QTest::newRow("upgrade, its re-open") << "upgrade" << "port closed" << none << none << true;
    QTest::newRow("check info, its re-open") << "checkinfo" << "port closed" << none << none << true;
    QTest::newRow("erase, its question open, no logger left")
        << "erase" << "question" << none << QStringList{kQuestion} << false;
    QTest::newRow("download, asked, no logger left")
        << "download" << "asked" << QStringList{QStringLiteral("#ver@4800"), QStringLiteral("#down@4800")}
        << none << false;
}

// The picked logger is unplugged while its action starts: the action ends
// there with the cable box and sends nothing more, to it or to another
// logger. The window is at rest then: the refresh reads the version of the
// logger that is left, and the next click works.
void TestOneAction::portGoneEndsTheAction()
{
    QFETCH(QString, action);
    QFETCH(QString, stage);
    QFETCH(QStringList, sentBefore);
    QFETCH(QStringList, shownBefore);
    QFETCH(bool, firstStays);

    TwoLoggers f;
    MainWindow &w = f.w();
    QVERIFY(f.startWithDeviceEvent(action, stage,
                                   firstStays ? QList<PortLine>{loggerPort(f.first)} : QList<PortLine>{}));

    const QStringList firstGot = firstStays ? QStringList{QStringLiteral("#ver@4800")} : QStringList();
    QTRY_COMPARE(lineTrace(f.first), firstGot);
    QTRY_COMPARE(f.dialogs.texts(), shownBefore + QStringList{kCable});
    letTheLineSettle();
    QCOMPARE(lineTrace(f.picked), sentBefore);
    QCOMPARE(lineTrace(f.first), firstGot);
    QCOMPARE(f.dialogs.texts(), shownBefore + QStringList{kCable});
    QVERIFY(!MainWindowProbe::progressDialog(w));
    if (!firstStays)
        return;
    QTRY_COMPARE(widget<QLabel>(w, "version_label")->text(), QStringLiteral("V2.0"));
    f.first.clear();
    f.dialogs.clear();
    start(w, QStringLiteral("checkinfo"));
    QString seen;
    QVERIFY2(sawSolo(f.first, w, f.dialogs, QStringLiteral("checkinfo"), &seen), qPrintable(seen));
}

void TestOneAction::loggerPluggedInDuringTheFailureBox_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("failure");
    QTest::newRow("check info on a port that does not open") << "checkinfo" << kCable;
    QTest::newRow("upgrade with no firmware file") << "upgrade" << kNoFile;
}

// The box that tells of a failed action ends it: a logger plugged in while
// the box is still open is read at once, as at rest.
void TestOneAction::loggerPluggedInDuringTheFailureBox()
{
    QFETCH(QString, action);
    QFETCH(QString, failure);
    Desk f;
    MainWindow &w = f.w();
    QComboBox *ports = widget<QComboBox>(w, "portName_comboBox");
    if (action == QLatin1String("checkinfo")) {
        ports->addItem(QStringLiteral("    /nonexistent/port"));
        ports->setCurrentIndex(1);
    } else {
        widget<QLineEdit>(w, "lineEdit_firmware_upgrade_path")->setText(f.dir.filePath(QStringLiteral("none.hex")));
    }
    PortsFile list;
    bool read = false;
    f.dialogs.holdAnswersUntil([&] { return read; });
    // The port that failed stays listed, after the logger.
    const PortLine broken{QStringLiteral("/nonexistent/port"), 0x10c4, 0xea60, QStringLiteral("broken")};
    Burst plugIn(1, [&] {
        deviceEvent(w, list, {loggerPort(f.sim), broken, otherDevice()});
        read = f.sim.waitForCommands(1, 5000) && count(f.sim, "#ver\n", 4800) == 1;
    }, [] { return DialogWatcher::boxesOpen() > 0; });
    plugIn.runLater();
    start(w, action);
    QVERIFY(plugIn.done());
    QVERIFY2(read, "the logger plugged in was not read while the box was open");
    QCOMPARE(f.dialogs.texts(), QStringList{failure});
    QCOMPARE(ports->currentIndex(), 0);
}

void TestOneAction::timeOutWaitsForTheAction_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("answered No") << QMessageBox::No;
    QTest::newRow("answered Yes") << QMessageBox::Yes;
}

// The logger left a Check Info unanswered, and the wait for it runs out
// while the erase's question is open. The erase re-opens the port and asks
// anew, so the time-out waits for the question's answer: after No it
// follows, after Yes the erase runs its course.
void TestOneAction::timeOutWaitsForTheAction()
{
    QFETCH(QMessageBox::StandardButton, answer);
    Desk f;
    MainWindow &w = f.w();
    f.sim.setUnanswered({"#ver\n"});
    start(w, QStringLiteral("checkinfo"));
    QTRY_COMPARE(count(f.sim, "#ver\n"), 1);
    QProgressBar *wait = widget<QProgressBar>(w, "progressBar_MaxTimeOut");
    while (wait->value() < 49)
        MainWindowProbe::tick(w);
    f.sim.setUnanswered({});
    f.sim.clear();

    bool ticked = false;
    f.dialogs.queueAnswer(answer);
    f.dialogs.holdAnswersUntil([&] { return ticked; });
    Burst ticks(1, [&] {
        ticked = true;
        MainWindowProbe::tick(w, 3);
    }, stageOf(w, f.sim, QStringLiteral("question")));
    ticks.runLater();
    start(w, QStringLiteral("erase"));
    QVERIFY(ticks.done());
    QCOMPARE(f.dialogs.texts(), QStringList{kQuestion});

    if (answer == QMessageBox::No) {
        MainWindowProbe::tick(w);
        QTRY_COMPARE(f.dialogs.texts(), (QStringList{kQuestion, kTimeOut}));
        QCOMPARE(lineTrace(f.sim), QStringList());
        return;
    }
    QString seen;
    QVERIFY2(sawSolo(f.sim, w, f.dialogs, QStringLiteral("erase"), &seen), qPrintable(seen));
}

QTEST_MAIN(TestOneAction)
#include "tst_oneaction.moc"

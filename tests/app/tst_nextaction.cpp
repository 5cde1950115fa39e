// Whatever way an action ended, every action starts as usual afterwards:
// nothing of the one before is left to refuse the next.
#include "ActionDesk.h"

// Runs one data-driven slot: each row first ends an action in one way, then checks all six actions
// in turn on the same window and simulated logger.
class TestNextAction : public QObject
{
    Q_OBJECT

private slots:
    // Removes the stored settings before each row, so every row's window is built from the
    // first-run values and not from what an earlier window left behind.
    void init() { QFile::remove(settingsFile()); }
    void everyActionAfterEachEnd_data();
    void everyActionAfterEachEnd();
};

void TestNextAction::everyActionAfterEachEnd_data()
{
    QTest::addColumn<QString>("end");
    // Each row's name is also its value, and that value picks one branch below; "none" matches no
    // branch, so its row is the baseline on a fresh window.
    for (const char *end : {"none", "no transfer announced", "download timed out",
                            "download timed out, its Check Info answered late", "transfer timed out",
                            "port does not open", "firmware file refused", "upgrade failed",
                            "erase answered No", "click refused", "port gone"})
        QTest::newRow(end) << QString::fromLatin1(end);
}

// Whatever way an action ended (its end box, a failure box, the cable
// box, the time-out, a refusal), every action starts as usual afterwards.
void TestNextAction::everyActionAfterEachEnd()
{
    QFETCH(QString, end);
    Desk f;
    MainWindow &w = f.w();
    PortsFile list;
    // Leaves the download hanging at its request: "#down" goes unanswered, and the wait returns
    // once the logger has got it exactly once at 4800 baud.
    const auto downloadAsked = [&] {
        f.sim.setUnanswered({"#down\n"});
        start(w, QStringLiteral("download"));
        QTRY_COMPARE(count(f.sim, "#down\n", 4800), 1);
    };

    if (end == QLatin1String("no transfer announced")) {
        downloadAsked();
        f.sim.sendLine("#downcomplete");
        QTRY_COMPARE(f.dialogs.texts(), QStringList{kNoData});
    } else if (end == QLatin1String("download timed out")) {
        downloadAsked();
        MainWindowProbe::tick(w, 51);
        QTRY_COMPARE(f.dialogs.texts(), QStringList{kTimeOut});
    } else if (end == QLatin1String("download timed out, its Check Info answered late")) {
        // Replies are held while the download starts and let go after its request, so its Check
        // Info answer arrives late; the next two checks prove it was still taken in before the
        // time-out is forced.
        f.sim.holdReplies(true);
        downloadAsked();
        f.sim.holdReplies(false);
        QTRY_COMPARE(widget<QLabel>(w, "version_label")->text(), QStringLiteral("V2.0"));
        QTRY_COMPARE(MainWindowProbe::workState(w), QStringLiteral("complete"));
        MainWindowProbe::tick(w, 51);
        QTRY_COMPARE(f.dialogs.texts(), QStringList{kTimeOut});
    } else if (end == QLatin1String("transfer timed out")) {
        // The logger stops after two lines; switched off and on, it answers
        // again.
        const std::vector<std::string> track = shortTrack();
        // The limit is the wire size of the track's first two sentences, so the logger stops right
        // after them and the wait below sees exactly those two.
        f.sim.setStopAfterDataBytes(
            (long long)nmea::wireSize(std::vector<std::string>(track.begin(), track.begin() + 2)));
        start(w, QStringLiteral("download"));
        QTRY_COMPARE(MainWindowProbe::sentences(w).size(), qsizetype(2));
        MainWindowProbe::tick(w, 51);
        QTRY_COMPARE(f.dialogs.texts(), QStringList{kTimeOut});
        f.sim.startOver();
        f.sim.setStopAfterDataBytes(-1);
    } else if (end == QLatin1String("port does not open")) {
        QComboBox *ports = widget<QComboBox>(w, "portName_comboBox");
        // A port that does not exist is added and picked, so Check Info cannot open it; it is
        // removed afterwards so the loop uses the logger at index 0.
        ports->addItem(QStringLiteral("    /nonexistent/port"));
        ports->setCurrentIndex(1);
        start(w, QStringLiteral("checkinfo"));
        QTRY_COMPARE(f.dialogs.texts(), QStringList{kCable});
        ports->removeItem(1);
    } else if (end == QLatin1String("firmware file refused")) {
        QLineEdit *path = widget<QLineEdit>(w, "lineEdit_firmware_upgrade_path");
        // The working path is kept and put back after the refusal, so the upgrade in the loop
        // below finds its file.
        const QString kept = path->text();
        path->setText(f.dir.filePath(QStringLiteral("none.hex")));
        start(w, QStringLiteral("upgrade"));
        QTRY_COMPARE(f.dialogs.texts(), QStringList{kNoFile});
        path->setText(kept);
    } else if (end == QLatin1String("upgrade failed")) {
        f.sim.setFirmwareErrorAt(1);
        start(w, QStringLiteral("upgrade"));
        QTRY_COMPARE(f.dialogs.texts(), QStringList{kUpgradeFailed});
        f.sim.setFirmwareErrorAt(0);
    } else if (end == QLatin1String("erase answered No")) {
        f.dialogs.queueAnswer(QMessageBox::No);
        start(w, QStringLiteral("erase"));
        QCOMPARE(f.dialogs.texts(), QStringList{kQuestion});
    } else if (end == QLatin1String("click refused")) {
        // One Check Info click, fired once the action reaches its closed-port stage; it must be
        // refused, and done() proves the click really ran.
        Burst click(1, [&] { clickThroughTheWindow(w, buttonOf(w, QStringLiteral("checkinfo"))); },
                    stageOf(w, f.sim, QStringLiteral("port closed")));
        click.runLater();
        start(w, QStringLiteral("checkinfo"));
        QVERIFY(click.done());
    } else if (end == QLatin1String("port gone")) {
        bool unplugged = false;
        // The question box stays open until the unplug has run, so the empty device list arrives
        // while the erase waits for its answer and ends it with the cable box.
        f.dialogs.holdAnswersUntil([&] { return unplugged; });
        Burst unplug(1, [&] {
            unplugged = true;
            deviceEvent(w, list, {});
        }, stageOf(w, f.sim, QStringLiteral("question")));
        unplug.runLater();
        start(w, QStringLiteral("erase"));
        QTRY_COMPARE(f.dialogs.texts(), (QStringList{kQuestion, kCable}));
        // Plugged in again: the refresh reads its version.
        deviceEvent(w, list, {loggerPort(f.sim)});
        QTRY_COMPARE(count(f.sim, "#ver\n", 4800), 1);
    }
    letTheLineSettle();
    // Waits out late traffic, then lets every command be answered again for the actions below.
    f.sim.setUnanswered({});

    for (const QString &action : {QStringLiteral("checkinfo"), QStringLiteral("download"),
                                  QStringLiteral("erase"), QStringLiteral("upgrade"),
                                  QStringLiteral("stop"), QStringLiteral("open")}) {
        // Both recorders are cleared per action, so sawSolo judges only this action's traffic and
        // boxes; seen feeds the failure message.
        f.sim.clear();
        f.dialogs.clear();
        start(w, action);
        QString seen;
        QVERIFY2(sawSolo(f.sim, w, f.dialogs, action, &seen), qPrintable(seen));
    }
}

QTEST_MAIN(TestNextAction)
#include "tst_nextaction.moc"

// An action lasts until its transfer ends: a download until its end box, an
// erase until its end has been told, an upgrade until the logger's last
// answer. Its progress dialog is no guard: the download's hides itself when
// its value meets its maximum while the data goes on. Meanwhile no button
// starts anything, the action keeps its logger whatever the port box shows,
// and only its own end, the time-out or the loss of its port ends it.
#include "ActionDesk.h"

#include <QDir>
#include <QPointer>
#include <QProgressDialog>

namespace {

// The blocks the logger announces for the track below, and the estimate
// they give: blocks x 255 + 20480 bytes.
const int kBlocks = 4;
const int kEstimate = kBlocks * 255 + 20480;

// A track over midnight whose first part, counted as the window counts it
// (each line and its line end), meets the estimate exactly: the progress
// dialog hides there, in the middle of the 27th, and the rest follows.
struct HidingTrack
{
    std::vector<std::string> first, rest;
    // The sentences of the whole track, as the day files hold them.
    QByteArray sentences;

    HidingTrack()
    {
        const std::vector<std::string> lines =
            nmea::track(QDateTime(QDate(2023, 3, 27), QTime(23, 30), QTimeZone::utc()), 360, 10);
        std::size_t sent = 0, at = 0;
        while (sent + lines[at].size() + 2 + 2 <= std::size_t(kEstimate))
            sent += lines[at++].size() + 2;
        first.assign(lines.begin(), lines.begin() + qsizetype(at));
        // Text that is no sentence fills the part up to the estimate.
        first.push_back(std::string(kEstimate - sent - 2, 'x'));
        rest.assign(lines.begin() + qsizetype(at), lines.end());
        for (const std::string &line : lines)
            sentences += QByteArray::fromStdString(line) + "\r\n";
    }
    std::vector<std::string> all() const
    {
        std::vector<std::string> out = first;
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    }
    std::string restOnTheWire() const
    {
        std::string out;
        for (const std::string &line : rest)
            out += line + "\r\n";
        return out + "#downcomplete\r\n";
    }
};

// The day files in a folder, by name.
QMap<QString, QByteArray> dayFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo &info : QDir(folder).entryInfoList({QStringLiteral("*.nmea")}, QDir::Files)) {
        QFile f(info.absoluteFilePath());
        files[info.fileName()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

// Every line the logger got from the window up to now: what the window
// wrote before the call is on record once the logger has read the line.
QStringList traceUpToNow(SimulatedLogger &sim)
{
    if (!sim.waitUntilRead(30000))
        return {QStringLiteral("<the logger has not read what the window wrote>")};
    return lineTrace(sim);
}

// Ticks until the time-out box has been shown, at most limit of them.
void tickUntilTheTimeOut(MainWindow &w, DialogWatcher &dialogs, int limit)
{
    for (int i = 0; i < limit && !dialogs.texts().contains(kTimeOut); ++i)
        MainWindowProbe::tick(w);
}

// The buttons a user may click in the middle of a transfer. Open is left
// out: it is disabled while the port is open.
const QStringList kButtons{QStringLiteral("checkinfo"), QStringLiteral("download"), QStringLiteral("erase"),
                           QStringLiteral("upgrade"), QStringLiteral("stop")};

} // namespace

class TestTransfer : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void hiddenDialogLeavesTheDownloadAlone_data();
    void hiddenDialogLeavesTheDownloadAlone();
    void buttonsInsideATransfer_data();
    void buttonsInsideATransfer();
    void pickingAnotherLoggerMovesNothing_data();
    void pickingAnotherLoggerMovesNothing();
    void loggerUnpluggedWhileTheEraseIsTold();
    void loggerPluggedInDuringTheTimeOutBox();
    void lateReplyLeavesTheWaitCounting_data();
    void lateReplyLeavesTheWaitCounting();
    void strayReplyLeavesTheEraseItsGrace_data();
    void strayReplyLeavesTheEraseItsGrace();
    void endBoxHeldOpenPastTheWait_data();
    void endBoxHeldOpenPastTheWait();
    void firstReplyInsideTheFirstLinesProgress();
    void timeOutNamedInTheLog_data();
    void timeOutNamedInTheLog();
};

void TestTransfer::init()
{
    QFile::remove(settingsFile());
}

void TestTransfer::hiddenDialogLeavesTheDownloadAlone_data()
{
    QTest::addColumn<QString>("button");
    for (const QString &button : kButtons)
        QTest::newRow(qPrintable(button)) << button;
    // A device of another maker plugged in only refreshes the list.
    QTest::newRow("device event") << QString();
}

// The download's dialog has hidden itself at its maximum, and the logger
// pauses there. A click on a button then, through the window the dialog no
// longer covers, sends nothing: the rest of the track comes, the day files
// are whole, and "Data save finished!" ends it once.
void TestTransfer::hiddenDialogLeavesTheDownloadAlone()
{
    QFETCH(QString, button);
    const HidingTrack track;
    Desk f([&](SimulatedLogger &sim) {
        sim.setDownloadLines(track.all());
        sim.setDownloadCountHex(std::to_string(kBlocks));
        sim.setStopAfterDataBytes(kEstimate);
    });
    MainWindow &w = f.w();
    start(w, QStringLiteral("download"));
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowProbe::progressDialog(w), 30000);
    const QPointer<QProgressDialog> pd = MainWindowProbe::progressDialog(w);
    QTRY_VERIFY_WITH_TIMEOUT(!pd || !pd->isVisible(), 30000);
    QVERIFY2(pd && MainWindowProbe::progressDialog(w) == pd, "the dialog was let go of, not hidden");
    QCOMPARE(pd->maximum(), kEstimate);

    if (button.isEmpty()) {
        PortsFile list;
        deviceEvent(w, list, {loggerPort(f.sim), otherDevice()});
    } else {
        clickThroughTheWindow(w, buttonOf(w, button));
    }
    f.sim.startOver();
    f.sim.sendRaw(track.restOnTheWire());

    QTRY_VERIFY_WITH_TIMEOUT(f.dialogs.texts().contains(kSaved), 30000);
    QCOMPARE(traceUpToNow(f.sim), soloOf(QStringLiteral("download")).lines);
    QCOMPARE(f.dialogs.texts(), QStringList{kSaved});
    const QMap<QString, QByteArray> files = dayFiles(f.dir.path());
    QCOMPARE(files.keys(), (QStringList{QStringLiteral("Varnelo_2023-03-27-23-30-00.nmea"),
                                        QStringLiteral("Varnelo_2023-03-28-00-00-00.nmea")}));
    QCOMPARE(files.first() + files.last(), track.sentences);
    QVERIFY(files.last().startsWith("$GPRMC,000000"));
}

void TestTransfer::buttonsInsideATransfer_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("event");
    const auto row = [](const char *action, const QString &event) {
        QTest::newRow(qPrintable(QLatin1String(action) + QStringLiteral(", then ") + event))
            << QString::fromLatin1(action) << event;
    };
    for (const char *action : {"erase", "upgrade"}) {
        for (const QString &button : kButtons)
            row(action, button);
        row(action, QStringLiteral("a device event"));
        // The end of another transfer, and the logger's own "#connect".
        row(action, QStringLiteral("#downcomplete"));
        row(action, QStringLiteral("#connect"));
    }
    row("erase", QStringLiteral("@lcomplete"));
    row("erase", QStringLiteral("@lerror"));
    row("upgrade", QStringLiteral("#erasecomplete"));
}

// In the middle of an erase (the logger at work) or an upgrade (the logger
// holding its request for the next line), a click on any button starts
// nothing, and neither does a reply that ends another kind of transfer.
// The dialog covers the window, so the click goes to the button itself:
// what the window does with it is what counts. The transfer then ends as
// it would alone.
void TestTransfer::buttonsInsideATransfer()
{
    QFETCH(QString, action);
    QFETCH(QString, event);
    Desk f([](SimulatedLogger &sim) {
        sim.setEraseMs(-1);
        sim.setFirmwareReplies({"@LReady", "@hold"});
    });
    MainWindow &w = f.w();
    start(w, action);
    const bool erase = action == QLatin1String("erase");
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowProbe::progressDialog(w)
                                 && (erase ? count(f.sim, "#erase\n") == 1 : f.sim.commands().size() == 2),
                             30000);

    if (event.startsWith(u'#') || event.startsWith(u'@')) {
        invokeLine(w, event);
    } else if (kButtons.contains(event)) {
        buttonOf(w, event)->click();
    } else {
        PortsFile list;
        deviceEvent(w, list, {loggerPort(f.sim), otherDevice()});
    }
    f.sim.sendLine(erase ? "#erasecomplete" : "@lok");

    const Solo solo = soloOf(action);
    QTRY_VERIFY_WITH_TIMEOUT(f.dialogs.texts().contains(solo.boxes.last()), 30000);
    if (erase) // its end has been told once its Check Info is out
        QTRY_VERIFY_WITH_TIMEOUT(count(f.sim, "#ver\n") > 0, 30000);
    QCOMPARE(traceUpToNow(f.sim), solo.lines);
    QCOMPARE(f.dialogs.texts(), solo.boxes);
    QVERIFY(!MainWindowProbe::progressDialog(w));
}

void TestTransfer::pickingAnotherLoggerMovesNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("download, asked") << "download";
    QTest::newRow("erase, the logger at work") << "erase";
}

// The user picks the first logger in the port box while an action runs on
// the second: the action goes on with the second one to its end (the
// download's re-open for "#connect", the erase's Check Info); the first
// gets nothing.
void TestTransfer::pickingAnotherLoggerMovesNothing()
{
    QFETCH(QString, action);
    TwoLoggers f;
    MainWindow &w = f.w();
    QComboBox *ports = widget<QComboBox>(w, "portName_comboBox");
    if (action == QLatin1String("download")) {
        f.picked.holdReplies(true);
        Burst pick(1, [&] {
            ports->setCurrentIndex(0);
            f.picked.holdReplies(false);
        }, stageOf(w, f.picked, QStringLiteral("asked")));
        pick.runLater();
        start(w, action);
        QTRY_VERIFY(pick.done());
    } else {
        f.picked.setEraseMs(-1);
        start(w, action);
        QTRY_VERIFY_WITH_TIMEOUT(MainWindowProbe::progressDialog(w) && count(f.picked, "#erase\n") == 1, 30000);
        ports->setCurrentIndex(0);
        f.picked.sendLine("#erasecomplete");
    }

    QString seen;
    QVERIFY2(sawSolo(f.picked, w, f.dialogs, action, &seen), qPrintable(seen));
    QCOMPARE(traceUpToNow(f.picked), soloOf(action).lines);
    QCOMPARE(lineTrace(f.first), QStringList());
}

// The erase's logger is unplugged while "Erase memory completed!" is open:
// the erase ends there, and the Check Info that would have followed the box
// is not sent, to it or to the logger that is left (which the refresh has
// read already).
void TestTransfer::loggerUnpluggedWhileTheEraseIsTold()
{
    TwoLoggers f;
    MainWindow &w = f.w();
    f.picked.setEraseMs(-1);
    start(w, QStringLiteral("erase"));
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowProbe::progressDialog(w) && count(f.picked, "#erase\n") == 1, 30000);

    PortsFile list;
    bool unplugged = false;
    f.dialogs.holdAnswersUntil([&] { return unplugged; });
    Burst unplug(1, [&] {
        unplugged = true;
        deviceEvent(w, list, {loggerPort(f.first)});
    }, [] { return DialogWatcher::boxesOpen() > 0; });
    unplug.runLater();
    // The end as the logger brings it, handled to its last step before the
    // call returns.
    invokeLine(w, QStringLiteral("#erasecomplete"));
    QVERIFY(unplug.done());

    QCOMPARE(f.dialogs.texts(), (QStringList{kQuestion, kErased, kCable}));
    QCOMPARE(traceUpToNow(f.first), QStringList{QStringLiteral("#ver@4800")});
    QCOMPARE(lineTrace(f.picked), QStringList{QStringLiteral("#erase@4800")});
}

// The time-out ends its action before its box: a logger plugged in while
// the box is open is read at once, as at rest.
void TestTransfer::loggerPluggedInDuringTheTimeOutBox()
{
    Desk f;
    MainWindow &w = f.w();
    f.sim.setUnanswered({"#ver\n"});
    start(w, QStringLiteral("checkinfo"));
    QTRY_COMPARE_WITH_TIMEOUT(count(f.sim, "#ver\n"), 1, 30000);
    QProgressBar *wait = widget<QProgressBar>(w, "progressBar_MaxTimeOut");
    while (wait->value() < 49)
        MainWindowProbe::tick(w);
    f.sim.setUnanswered({});
    f.sim.clear();

    PortsFile list;
    SimulatedLogger second;
    bool read = false;
    f.dialogs.holdAnswersUntil([&] { return read; });
    Burst plugIn(1, [&] {
        deviceEvent(w, list, {loggerPort(f.sim), loggerPort(second)});
        read = f.sim.waitForCommands(1, 30000) && count(f.sim, "#ver\n", 4800) == 1;
    }, [] { return DialogWatcher::boxesOpen() > 0; });
    plugIn.runLater();
    MainWindowProbe::tick(w);
    QVERIFY(plugIn.done());
    QVERIFY2(read, "the logger plugged in was not read while the time-out box was open");
    QCOMPARE(f.dialogs.texts(), QStringList{kTimeOut});
}

void TestTransfer::lateReplyLeavesTheWaitCounting_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("download, re-opened for #connect") << "download";
    QTest::newRow("upgrade, the logger holding") << "upgrade";
}

// A late "#mem:" reply (to a Check Info long past) comes in the middle of a
// download or an upgrade and sets the status word to "complete". The
// transfer still waits for the logger, so the wait runs out and ends it;
// the window is at rest afterwards. (An erase leaves such a reply alone:
// strayReplyLeavesTheEraseItsGrace.)
void TestTransfer::lateReplyLeavesTheWaitCounting()
{
    QFETCH(QString, action);
    Desk f([](SimulatedLogger &sim) {
        sim.setEraseMs(-1);
        sim.setFirmwareReplies({"@LReady", "@hold"});
    });
    MainWindow &w = f.w();
    if (action == QLatin1String("download")) {
        // A "#connect" of the logger's own: the transfer it asks for never
        // comes, as the logger got no "#down" at the command speed.
        invokeLine(w, QStringLiteral("#connect"));
        QTRY_COMPARE_WITH_TIMEOUT(count(f.sim, "#down\n", 115200), 1, 30000);
    } else {
        start(w, action);
        // The second line went out on the logger's "@LReady"; it holds the
        // answer to that one.
        QTRY_COMPARE_WITH_TIMEOUT(int(f.sim.commands().size()), 2, 30000);
    }
    QVERIFY(MainWindowProbe::progressDialog(w));
    invokeLine(w, QStringLiteral("#mem:1536KB x 2048KB"));
    QCOMPARE(MainWindowProbe::workState(w), QStringLiteral("complete"));

    MainWindowProbe::tick(w, 51);
    QTRY_COMPARE(f.dialogs.texts().count(kTimeOut), 1);
    QVERIFY(!MainWindowProbe::progressDialog(w));
    f.sim.clear();
    f.dialogs.clear();
    start(w, QStringLiteral("checkinfo"));
    QString seen;
    QVERIFY2(sawSolo(f.sim, w, f.dialogs, QStringLiteral("checkinfo"), &seen), qPrintable(seen));
}

void TestTransfer::strayReplyLeavesTheEraseItsGrace_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("endComes");
    // Replies that would set the status word to "complete", and to
    // "working"; "#download" would turn data mode on besides.
    for (const char *reply : {"#Ver:V1.23 sim", "#mem:1536KB / 2048KB", "#downcomplete", "@lcomplete",
                              "#connect", "@lerror", "#download 4"}) {
        QTest::newRow(qPrintable(QLatin1String(reply) + QStringLiteral(", then the end")))
            << QString::fromLatin1(reply) << true;
        QTest::newRow(qPrintable(QLatin1String(reply) + QStringLiteral(", no end")))
            << QString::fromLatin1(reply) << false;
    }
}

// A line that no command of the erase asked for comes while the logger is
// at work. The erase's wait goes on as it was: no time-out within its 90 s
// of grace, then "Erase memory completed!" once when the end comes, or the
// time-out 10 s after the grace, at the same tick as without the line.
void TestTransfer::strayReplyLeavesTheEraseItsGrace()
{
    QFETCH(QString, reply);
    QFETCH(bool, endComes);
    Desk f([](SimulatedLogger &sim) { sim.setEraseMs(-1); });
    MainWindow &w = f.w();
    start(w, QStringLiteral("erase"));
    QTRY_VERIFY_WITH_TIMEOUT(shownIcon(w) == iconImage(QStringLiteral(":/image/doing.ICO")), 30000);
    // The grace counts from the logger's last "#StartErase": one given here
    // starts it at a known tick, as the ticks below are all the test's own.
    invokeLine(w, QStringLiteral("#StartErase"));
    MainWindowProbe::tick(w, 100);
    invokeLine(w, reply);
    MainWindowProbe::tick(w, 350);
    QCOMPARE(f.dialogs.texts(), QStringList{kQuestion});
    QCOMPARE(MainWindowProbe::workState(w), QStringLiteral("erasing"));
    QVERIFY(MainWindowProbe::progressDialog(w) && MainWindowProbe::progressDialog(w)->isVisible());
    QCOMPARE(shownIcon(w), iconImage(QStringLiteral(":/image/doing.ICO")));

    if (endComes) {
        f.sim.sendLine("#erasecomplete");
        QTRY_VERIFY_WITH_TIMEOUT(count(f.sim, "#ver\n") == 1, 30000);
        QCOMPARE(traceUpToNow(f.sim), soloOf(QStringLiteral("erase")).lines);
        QCOMPARE(f.dialogs.texts(), soloOf(QStringLiteral("erase")).boxes);
        QVERIFY(!MainWindowProbe::progressDialog(w));
        return;
    }
    // Past the grace the watchdog counts its usual 10 s.
    MainWindowProbe::tick(w, 51);
    QCOMPARE(f.dialogs.texts(), QStringList{kQuestion});
    MainWindowProbe::tick(w);
    QCOMPARE(f.dialogs.texts(), (QStringList{kQuestion, kTimeOut}));
    QVERIFY(!MainWindowProbe::progressDialog(w));
    QVERIFY(!MainWindowProbe::portOpen(w));
}

void TestTransfer::endBoxHeldOpenPastTheWait_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("box");
    QTest::newRow("download, saved") << "download" << kSaved;
    QTest::newRow("download, no transfer") << "download" << kNoData;
    QTest::newRow("upgrade, finished") << "upgrade" << kUpdated;
}

// The box that ends a transfer stays open for longer than the logger's
// wait: the transfer is over, so no time-out box follows it.
void TestTransfer::endBoxHeldOpenPastTheWait()
{
    QFETCH(QString, action);
    QFETCH(QString, box);
    Desk f;
    MainWindow &w = f.w();
    const bool noTransfer = box == kNoData;
    if (noTransfer)
        f.sim.setUnanswered({"#down\n"});

    bool ticked = false;
    f.dialogs.holdAnswersUntil([&] { return ticked || f.dialogs.texts().contains(kTimeOut); });
    Burst past(1, [&] {
        MainWindowProbe::tick(w, 60);
        ticked = true;
    }, [] { return DialogWatcher::boxesOpen() > 0; });
    past.runLater();
    start(w, action);
    if (noTransfer) {
        QTRY_VERIFY_WITH_TIMEOUT(count(f.sim, "#down\n", 4800) == 1, 30000);
        f.sim.sendLine("#downcomplete");
    }
    QTRY_VERIFY_WITH_TIMEOUT(past.done() && DialogWatcher::boxesOpen() == 0, 60000);
    QCOMPARE(f.dialogs.texts(), QStringList{box});
    QVERIFY(!MainWindowProbe::progressDialog(w));
    MainWindowProbe::tick(w, 60);
    QCOMPARE(f.dialogs.texts(), QStringList{box});
}

// The logger's first answer is handled inside the first line's progress
// update, as a modal progress dialog that serves events hands it on: it is
// the upgrade's own, and ends it.
void TestTransfer::firstReplyInsideTheFirstLinesProgress()
{
    // The logger's own answers say nothing the window acts on.
    Desk f([](SimulatedLogger &sim) { sim.setFirmwareReplies({"@hold"}); });
    MainWindow &w = f.w();
    QObject hook;
    bool delivered = false;
    // The first line is out and its progress not yet shown: the update to
    // come is the first line's.
    OnDiagnostic firstLine(QStringLiteral("write port:"), [&] {
        QProgressDialog *pd = MainWindowProbe::progressDialog(w);
        QProgressBar *bar = pd ? pd->findChild<QProgressBar *>() : nullptr;
        if (!bar)
            return;
        QObject::connect(bar, &QProgressBar::valueChanged, &hook, [&] {
            if (delivered)
                return;
            delivered = true;
            invokeLine(w, QStringLiteral("@lcomplete"));
        });
    });
    firstLine.arm();
    start(w, QStringLiteral("upgrade"));
    QVERIFY(delivered);
    QCOMPARE(f.dialogs.texts(), QStringList{kUpdated});
    QVERIFY(!MainWindowProbe::progressDialog(w));
    MainWindowProbe::tick(w, 60);
    QCOMPARE(f.dialogs.texts(), QStringList{kUpdated});
    QCOMPARE(traceUpToNow(f.sim), QStringList{kImageLines.first()});
}

void TestTransfer::timeOutNamedInTheLog_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");
    // Check Info is over once its "#ver" is out; its answer is still owed.
    QTest::newRow("checkinfo") << "checkinfo" << "under way: no action; last status change: #ver";
    QTest::newRow("download") << "download"
                              << "under way: Data Download; last status change: downloadstart";
    QTest::newRow("erase") << "erase"
                           << "under way: Erase Memory; last status change: on_found_starterase waiting";
}

// The default log says once that the wait ran out, and for what.
void TestTransfer::timeOutNamedInTheLog()
{
    QFETCH(QString, action);
    QFETCH(QString, expected);
    Desk f([](SimulatedLogger &sim) {
        sim.setEraseMs(-1);
        sim.setStopAfterDataBytes(200);
    });
    MainWindow &w = f.w();
    if (action == QLatin1String("checkinfo"))
        f.sim.setUnanswered({"#ver\n"});
    WindowLog log;
    start(w, action);
    if (action == QLatin1String("checkinfo"))
        QTRY_VERIFY_WITH_TIMEOUT(count(f.sim, "#ver\n") == 1, 30000);
    else if (action == QLatin1String("download"))
        QTRY_VERIFY_WITH_TIMEOUT(!MainWindowProbe::sentences(w).isEmpty(), 30000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(shownIcon(w) == iconImage(QStringLiteral(":/image/doing.ICO")), 30000);
    QVERIFY(log.starting(QStringLiteral("time-out")).isEmpty());

    tickUntilTheTimeOut(w, f.dialogs, 1000);
    QVERIFY(f.dialogs.texts().contains(kTimeOut));
    const QStringList named = log.starting(QStringLiteral("time-out"));
    QCOMPARE(named.size(), 1);
    const QRegularExpression shape(QStringLiteral("^time-out: no answer from the logger for \\d+\\.\\d s; (.*)$"));
    const QRegularExpressionMatch match = shape.match(named.first());
    QVERIFY2(match.hasMatch(), qPrintable(named.first()));
    QCOMPARE(match.captured(1), expected);
}

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"

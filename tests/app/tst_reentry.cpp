// What reaches the window while one of its handlers waits (the port's
// re-open, a box, the progress dialog's update all serve events): a burst
// of one reply, a port that leaves and rejoins the list, a close request.
// Each is injected by the test inside the wait it targets. A repeat joins
// the request under way, or runs once after it, and never nests a level
// deeper; a closed window sends nothing more.
#include "ActionDesk.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>

namespace {

const QString kCompleted = QStringLiteral("Erase memory completed!");

} // namespace

class TestReentry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void connectBurstReopensOnce_data();
    void connectBurstReopensOnce();
    void flappingPortSettles();
    void eraseEndRepeatedAfterItsBox();
    void closeDuringTheStartSendsNothing_data();
    void closeDuringTheStartSendsNothing();

private:
    QTemporaryDir dir;
};

void TestReentry::initTestCase()
{
    // Closing a window here must not end the test program's event loops.
    qApp->setQuitOnLastWindowClosed(false);
}

void TestReentry::init()
{
    QFile::remove(settingsFile());
}

void TestReentry::connectBurstReopensOnce_data()
{
    QTest::addColumn<bool>("midTransfer");
    QTest::newRow("at rest") << false;
    QTest::newRow("in the middle of a download") << true;
}

// A logger that sends "#connect" over and over, faster than a re-open
// takes: the first one re-opens the port at the transfer speed and asks for
// the transfer once; the others, handled in its waits, are the same
// request. A "#connect" after that re-open has finished starts over as
// usual.
void TestReentry::connectBurstReopensOnce()
{
    QFETCH(bool, midTransfer);
    // The logger asks for the transfer and then says nothing more.
    Rig f([](SimulatedLogger &sim) { sim.setUnanswered({"#down\n"}); });
    MainWindow &w = f.w();
    widget<QComboBox>(w, "lineEdit_Gps_Data_path")->setEditText(dir.path());
    if (midTransfer) {
        invokeLine(w, QStringLiteral("#connect"));
        invokeLine(w, QStringLiteral("#download1"));
        invokeLine(w, QStringLiteral("$GPRMC,090000.000,A,5130.0000,N,00007.0000,W,0.0,0.0,270812,,,A*00"));
        QVERIFY(MainWindowProbe::isDownloading(w));
        letTheLineSettle();
        f.sim.clear();
    }

    Burst burst(30, [&] { invokeLine(w, QStringLiteral("#connect")); });
    burst.run();
    QTRY_VERIFY(burst.done());
    QVERIFY2(burst.deepest <= 2, qPrintable(QStringLiteral("%1 re-opens nested").arg(burst.deepest)));
    letTheLineSettle();
    QCOMPARE(count(f.sim, "#down\n", 115200), 1);
    QCOMPARE(int(f.sim.commands().size()), 1);
    QVERIFY(MainWindowProbe::progressDialog(w));
    QCOMPARE(f.sim.lineBaud(), 115200u);

    f.sim.clear();
    invokeLine(w, QStringLiteral("#connect"));
    letTheLineSettle();
    QCOMPARE(count(f.sim, "#down\n", 115200), 1);
    QVERIFY(MainWindowProbe::progressDialog(w));
    QVERIFY(f.dialogs.texts().isEmpty());
}

// The logger's line leaves and rejoins the port list again and again (a
// cable that bounces), each change a device event inside the refresh that
// the one before started. The refresh under way is not nested: it runs once
// more after it ends, with the list as it stands then, and the window
// settles on the logger.
void TestReentry::flappingPortSettles()
{
    Rig f;
    MainWindow &w = f.w();
    // The window reads its list from here on; the enumerator still watches
    // the first file, so the device events are the test's alone.
    PortsFile list;
    list.setPorts({loggerPort(f.sim)});
    bool listed = true;
    Burst flap(20, [&] {
        listed = !listed;
        list.setPorts(listed ? QList<PortLine>{loggerPort(f.sim)} : QList<PortLine>{});
        QMetaObject::invokeMethod(&w, listed ? "on_DeviceDiscovered" : "on_DeviceRemoved",
                                  Qt::DirectConnection, Q_ARG(QextPortInfo, QextPortInfo()));
    });
    flap.run();
    QTRY_VERIFY(flap.done());
    QVERIFY2(flap.deepest <= 2, qPrintable(QStringLiteral("%1 refreshes nested").arg(flap.deepest)));
    QVERIFY(listed);

    // One refresh on the emptied list, one on the list as it ended.
    QTRY_COMPARE(count(f.sim, "#ver\n"), 1);
    letTheLineSettle();
    QCOMPARE(widget<QComboBox>(w, "portName_comboBox")->count(), 1);
    QVERIFY(MainWindowProbe::portOpen(w));
    QCOMPARE(f.sim.lineBaud(), 4800u);
    QCOMPARE(count(f.sim, "#ver\n"), 1);
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Please check the usb cable.")});
}

// The logger repeats the end of its erase, also once its box has been
// closed: the end is told once and one Check Info follows.
void TestReentry::eraseEndRepeatedAfterItsBox()
{
    Rig f([](SimulatedLogger &sim) { sim.setEraseMs(-1); });
    MainWindow &w = f.w();
    f.dialogs.queueAnswer(QMessageBox::Yes);
    widget<QPushButton>(w, "erase_memory_pushButton")->click();
    QTRY_COMPARE(MainWindowProbe::workState(w), QStringLiteral("erasing"));
    QVERIFY(MainWindowProbe::progressDialog(w));
    letTheLineSettle();
    f.sim.clear();
    f.dialogs.clear();

    Burst ends(20, [&] { invokeLine(w, QStringLiteral("#erasecomplete")); },
               [] { return DialogWatcher::boxesOpen() == 0; });
    ends.run();
    QTRY_VERIFY(ends.done());
    QVERIFY2(ends.deepest <= 2, qPrintable(QStringLiteral("%1 ends nested").arg(ends.deepest)));
    QTRY_COMPARE(count(f.sim, "#ver\n", 4800), 1);
    letTheLineSettle();
    QCOMPARE(f.dialogs.texts(), QStringList{kCompleted});
    QCOMPARE(count(f.sim, "#ver\n", 4800), 1);
    QVERIFY(!MainWindowProbe::progressDialog(w));
}

void TestReentry::closeDuringTheStartSendsNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("wait");
    for (const char *action : {"upgrade", "erase", "download"}) {
        // The waits of the port's re-open: before it closes the port, and
        // after.
        QTest::newRow(QByteArray(action) + ", port still open") << action << "open";
        QTest::newRow(QByteArray(action) + ", port closed") << action << "closed";
    }
    // The wait between the download's Check Info and its request.
    QTest::newRow("download, after its Check Info") << "download" << "reopened";
}

// The user closes the window while an action is still in the waits of its
// start, before its progress dialog is up: the window closes and nothing of
// the action reaches the logger, no box either.
void TestReentry::closeDuringTheStartSendsNothing()
{
    QFETCH(QString, action);
    QFETCH(QString, wait);

    Rig f;
    MainWindow &w = f.w();
    readyForAll(w, f.dialogs, dir);
    QVERIFY(!widget<QLineEdit>(w, "lineEdit_firmware_upgrade_path")->text().isEmpty());
    QVERIFY(MainWindowProbe::portOpen(w));

    bool closedSeen = false;
    const auto inTheWait = [&] {
        if (DialogWatcher::boxesOpen() > 0)
            return false; // the erase's confirmation
        const bool open = MainWindowProbe::portOpen(w);
        closedSeen = closedSeen || !open;
        if (wait == QLatin1String("open"))
            return open;
        if (wait == QLatin1String("closed"))
            return !open;
        return closedSeen && open;
    };
    Burst closeRequest(1, [&] {
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        QCoreApplication::sendEvent(w.windowHandle(), &close);
    }, inTheWait);
    QMetaObject::invokeMethod(&closeRequest, [&] { closeRequest.run(); }, Qt::QueuedConnection);

    if (action == QLatin1String("erase")) {
        f.dialogs.queueAnswer(QMessageBox::Yes);
        widget<QPushButton>(w, "erase_memory_pushButton")->click();
    } else if (action == QLatin1String("download")) {
        widget<QPushButton>(w, "download_pushButton")->click();
    } else {
        widget<QPushButton>(w, "firmware_upgrade_pushButton")->click();
    }
    QVERIFY(closeRequest.done());
    QVERIFY(!w.isVisible());

    letTheLineSettle();
    // Only a Check Info that was done before the close has asked.
    QCOMPARE(count(f.sim, "#ver\n"), wait == QLatin1String("reopened") ? 1 : 0);
    QCOMPARE(count(f.sim, "#erase\n"), 0);
    QCOMPARE(count(f.sim, "#down\n"), 0);
    QVERIFY(f.sim.firmwareReceived().empty());
    QVERIFY2(f.sim.received().find(":0") == std::string::npos, f.sim.received().c_str());
    QVERIFY(!MainWindowProbe::progressDialog(w));
    QVERIFY(!MainWindowProbe::upgrading(w));
    const QStringList confirmation = action == QLatin1String("erase")
        ? QStringList{QString()} // the question is in the informative text
        : QStringList{};
    QCOMPARE(f.dialogs.texts(), confirmation);
}

QTEST_MAIN(TestReentry)
#include "tst_reentry.moc"

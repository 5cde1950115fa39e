#ifndef ACTIONDESK_H
#define ACTIONDESK_H

// A window ready for every action, what each action alone sends and shows,
// and where in an action a test puts the event it injects.
#include "FirmwareFiles.h"
#include "MainWindowProbe.h"
#include "NmeaTrack.h"
#include "WaitInjection.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeZone>


inline const QString kSaved = QStringLiteral("Data save finished!");
inline const QString kNoData = QStringLiteral(" No Data Download! ");
inline const QString kErased = QStringLiteral("Erase memory completed!");
inline const QString kUpdated = QStringLiteral("Firmware updating finished!");
inline const QString kUpgradeFailed = QStringLiteral("Upgrade Failed.");
inline const QString kCable = QStringLiteral("Please check the usb cable.");
inline const QString kTimeOut = QStringLiteral("Connect Device Time Out failed!");
inline const QString kNoFile = QStringLiteral("Open firmware file failed! Please check the firmware file path.");
// The erase's question stands in its informative text; its text is empty.
inline const QString kQuestion;

inline const QByteArray kImage = ":020000040000FA\r\n:0400000000010203F2\r\n:00000001FF\r\n";
inline const QStringList kImageLines{QStringLiteral(":020000040000FA@115200"),
                              QStringLiteral(":0400000000010203F2@115200"),
                              QStringLiteral(":00000001FF@115200")};

inline const QStringList kActions{QStringLiteral("checkinfo"), QStringLiteral("download"),
                           QStringLiteral("erase"),     QStringLiteral("upgrade"),
                           QStringLiteral("open"),      QStringLiteral("stop")};

inline QPushButton *buttonOf(MainWindow &w, const QString &action)
{
    if (action == QLatin1String("checkinfo"))
        return widget<QPushButton>(w, "checkinfo_pushButton_");
    if (action == QLatin1String("download"))
        return widget<QPushButton>(w, "download_pushButton");
    if (action == QLatin1String("erase"))
        return widget<QPushButton>(w, "erase_memory_pushButton");
    if (action == QLatin1String("upgrade"))
        return widget<QPushButton>(w, "firmware_upgrade_pushButton");
    if (action == QLatin1String("open"))
        return widget<QPushButton>(w, "open_Button");
    return widget<QPushButton>(w, "stop_Button");
}

// What one action alone sends the logger and shows the user, answered Yes
// where it asks; and whether it leaves the port open.
struct Solo
{
    QStringList lines;
    QStringList boxes;
    bool portOpen = true;
};

inline Solo soloOf(const QString &action)
{
    if (action == QLatin1String("checkinfo"))
        return {{QStringLiteral("#ver@4800")}, {}};
    if (action == QLatin1String("download"))
        return {{QStringLiteral("#ver@4800"), QStringLiteral("#down@4800"), QStringLiteral("#down@115200")},
                {kSaved}};
    if (action == QLatin1String("erase"))
        return {{QStringLiteral("#erase@4800"), QStringLiteral("#ver@4800")}, {kQuestion, kErased}};
    if (action == QLatin1String("upgrade"))
        return {kImageLines, {kUpdated}};
    if (action == QLatin1String("open"))
        return {{}, {}};
    return {{}, {}, false};
}

inline std::vector<std::string> shortTrack()
{
    return nmea::track(QDateTime(QDate(2023, 3, 27), QTime(6, 0), QTimeZone::utc()), 3, 1);
}

// A logger ready for every action: a short track, a quick erase.
inline void readyForAll(SimulatedLogger &sim)
{
    sim.setDownloadLines(shortTrack());
    sim.setEraseMs(50);
}

// A window ready for every action: a data folder that exists, the firmware
// section open with a file in it, Yes to the erase's question.
inline void readyForAll(MainWindow &w, DialogWatcher &dialogs, const QTemporaryDir &dir)
{
    widget<QComboBox>(w, "lineEdit_Gps_Data_path")->setEditText(dir.path());
    QTest::keyClick(widget<QGroupBox>(w, "groupBox_5"), Qt::Key_Space);
    widget<QLineEdit>(w, "lineEdit_firmware_upgrade_path")
        ->setText(makeFirmwareFile(dir, QStringLiteral("update.hex"), kImage));
    dialogs.setDefaultAnswer(QMessageBox::Yes);
}

struct Desk : Rig
{
    QTemporaryDir dir;

    explicit Desk(const std::function<void(SimulatedLogger &)> &setUp = {})
        : Rig([&](SimulatedLogger &sim) {
              readyForAll(sim);
              if (setUp)
                  setUp(sim);
          })
    {
        readyForAll(w(), dialogs, dir);
    }
};

// Waits until the logger has got what the action alone sends and the user
// has seen what it alone shows, then lets the line settle and looks again:
// anything more came of something else. False with what was seen instead.
inline bool sawSolo(SimulatedLogger &sim, MainWindow &w, DialogWatcher &dialogs, const QString &action,
                    QString *seen)
{
    const Solo solo = soloOf(action);
    const auto matches = [&] {
        return lineTrace(sim) == solo.lines && dialogs.texts() == solo.boxes
            && MainWindowProbe::portOpen(w) == solo.portOpen;
    };
    (void)QTest::qWaitFor(matches, 15000);
    letTheLineSettle();
    if (matches())
        return true;
    *seen = QStringLiteral("%1 alone: lines [%2], boxes [%3]; seen: lines [%4], boxes [%5], port %6")
                .arg(action, solo.lines.join(QStringLiteral(", ")), solo.boxes.join(QStringLiteral(" | ")),
                     lineTrace(sim).join(QStringLiteral(", ")), dialogs.texts().join(QStringLiteral(" | ")),
                     MainWindowProbe::portOpen(w) ? QStringLiteral("open") : QStringLiteral("closed"));
    return false;
}

// Where in an action its event comes: the first wait of a re-open (the
// port still open) or the second (closed); the download's wait after its
// Check Info, after its request (the logger holding its answer), or in the
// re-open for "#connect".
inline std::function<bool()> stageOf(MainWindow &w, SimulatedLogger &sim, const QString &stage)
{
    if (stage == QLatin1String("port open"))
        return [&w] { return DialogWatcher::boxesOpen() == 0 && MainWindowProbe::portOpen(w); };
    if (stage == QLatin1String("port closed"))
        return [&w] { return DialogWatcher::boxesOpen() == 0 && !MainWindowProbe::portOpen(w); };
    if (stage == QLatin1String("checked"))
        return [&w, &sim] {
            return count(sim, "#ver\n") == 1 && count(sim, "#down\n") == 0 && MainWindowProbe::portOpen(w);
        };
    if (stage == QLatin1String("asked"))
        return [&sim] { return count(sim, "#down\n", 4800) == 1; };
    if (stage == QLatin1String("reopen"))
        return [&w, &sim] { return count(sim, "#down\n", 4800) == 1 && !MainWindowProbe::portOpen(w); };
    if (stage == QLatin1String("question"))
        return [] { return DialogWatcher::boxesOpen() > 0; };
    if (stage == QLatin1String("folder"))
        return [] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()) != nullptr; };
    qFatal("no stage %s", qPrintable(stage));
}

// The stages where the action waits for the user: the event comes while
// the user has not answered yet.
inline bool asks(const QString &stage)
{
    return stage == QLatin1String("question") || stage == QLatin1String("folder");
}

// Sets the action going as a user would: with its question answered Yes or
// a folder chosen where it asks.
inline void start(MainWindow &w, const QString &action)
{
    buttonOf(w, action)->click();
}


// A serial adapter of another maker.
inline PortLine otherDevice()
{
    return PortLine{QStringLiteral("/dev/ttyUSB7"), 0x0403, 0x6001, QStringLiteral("adapter")};
}

// The device event of a list that changed to ports: the list is read from
// there while the event runs.
inline void deviceEvent(MainWindow &w, PortsFile &list, const QList<PortLine> &ports)
{
    list.setPorts(ports);
    QMetaObject::invokeMethod(&w, "on_DeviceDiscovered", Qt::DirectConnection,
                              Q_ARG(QextPortInfo, QextPortInfo()));
}

// Two loggers listed, the user has picked the second one.
struct TwoLoggers
{
    SimulatedLogger first, picked;
    PortsFile ports;
    DialogWatcher dialogs;
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;

    TwoLoggers()
    {
        readyForAll(first);
        readyForAll(picked);
        picked.setVersion("V3.0");
        ports.setPorts({loggerPort(first), loggerPort(picked)});
        window = std::make_unique<MainWindow>();
        window->show();
        readyForAll(*window, dialogs, dir);
        QTRY_COMPARE(widget<QLabel>(*window, "version_label")->text(), QStringLiteral("V2.0"));
        QTRY_COMPARE(MainWindowProbe::workState(*window), QStringLiteral("complete"));
        widget<QComboBox>(*window, "portName_comboBox")->setCurrentIndex(1);
        first.clear();
        picked.clear();
    }
    MainWindow &w() { return *window; }
    QString pickedText() const { return QStringLiteral("    ") + QString::fromStdString(picked.devicePath()); }

    // Starts the action on the picked logger and, at the stage given, the
    // device event of a list changed to ports (where the action asks, the
    // user answers only once it has come). True once it has come.
    bool startWithDeviceEvent(const QString &action, const QString &stage, const QList<PortLine> &ports)
    {
        if (stage == QLatin1String("folder")) {
            widget<QComboBox>(*window, "lineEdit_Gps_Data_path")->setEditText(dir.filePath(QStringLiteral("none")));
            dialogs.queueFileAnswer(dir.path());
        }
        if (stage == QLatin1String("asked"))
            picked.holdReplies(true);
        list = std::make_unique<PortsFile>();
        if (asks(stage))
            dialogs.holdAnswersUntil([this] { return eventCame; });
        Burst event(1, [&] {
            eventCame = true;
            deviceEvent(*window, *list, ports);
            picked.holdReplies(false);
        }, stageOf(*window, picked, stage));
        event.runLater();
        start(*window, action);
        return QTest::qWaitFor([&] { return event.done(); }, 5000);
    }

private:
    // The list the window reads from the device event on.
    std::unique_ptr<PortsFile> list;
    bool eventCame = false;
};

#endif // ACTIONDESK_H

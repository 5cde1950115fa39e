#ifndef DOWNLOAD_RIG_H
#define DOWNLOAD_RIG_H

// What the download benchmarks share: the window on a simulated logger, a
// large multi-day track, a clock stopped by the end message, the heap in use,
// and a check that the day files hold the track byte for byte.
#include "DialogWatcher.h"
#include "MainWindow.h"
#include "NmeaTrack.h"
#include "PortsFile.h"
#include "SimulatedLogger.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

#include <malloc.h>

// The serial line's rate at 115200 baud, 8N1: the yardstick of the figures.
const double kLineRate = 11520.0;

inline qint64 heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

// Reads the clock when a message box with the given text shows.
class EndClock : public QObject
{
public:
    explicit EndClock(const QString &text) : m_text(text) { qApp->installEventFilter(this); }
    void start() { m_clock.start(); m_ms = -1; }
    qint64 ms() const { return m_ms; }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && m_ms < 0) {
            if (auto *box = qobject_cast<QMessageBox *>(o); box && box->text() == m_text)
                m_ms = m_clock.elapsed();
        }
        return false;
    }

private:
    QString m_text;
    QElapsedTimer m_clock;
    qint64 m_ms = -1;
};

// The window on a logger's port as the testbench starts it: the ports file
// lists the port, the dialog watcher answers for the user, and the day files
// go to a folder of their own. Returns once Check Info has shown the version.
struct WindowRig
{
    PortsFile ports;
    DialogWatcher dialogs;
    QTemporaryDir folder;
    std::unique_ptr<MainWindow> window;

    explicit WindowRig(const std::string &devicePath)
    {
        ports.setPorts({PortLine{QString::fromStdString(devicePath), 0x10c4, 0xea60, QStringLiteral("logger")}});
        window.reset(new MainWindow);
        window->show();
        window->findChild<QComboBox *>(QStringLiteral("lineEdit_Gps_Data_path"))->setEditText(folder.path());
        QLabel *version = window->findChild<QLabel *>(QStringLiteral("version_label"));
        if (!QTest::qWaitFor([&] { return version->text() == QLatin1String("V2.0"); }, 10000))
            std::fprintf(stderr, "the logger did not answer Check Info\n");
    }

    void waitFor(const EndClock &end) const
    {
        while (end.ms() < 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }

    // The day files end to end, in name order (a track's days come in
    // order); days: how many there are.
    QByteArray dayFiles(int *days) const
    {
        QByteArray all;
        const QStringList names = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
        for (const QString &name : names) {
            QFile f(QDir(folder.path()).filePath(name));
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        *days = int(names.size());
        return all;
    }
};

// The logger in this process, with its track, ahead of the window.
struct TrackLogger
{
    std::vector<std::string> track;
    SimulatedLogger sim;

    explicit TrackLogger(std::size_t trackBytes)
        : track(nmea::largeTrack(trackBytes))
    {
        sim.setDownloadLines(track);
    }
};

struct DownloadRig : TrackLogger, WindowRig
{
    explicit DownloadRig(std::size_t trackBytes)
        : TrackLogger(trackBytes), WindowRig(sim.devicePath())
    {
    }

    std::size_t bytes() const { return nmea::wireSize(track); }

    // Waits for the end message, checks that the day files hold exactly the
    // track, and prints the track. Returns the seconds on the clock, or -1
    // when the files differ.
    double finish(const EndClock &end) const
    {
        waitFor(end);
        int days = 0;
        const QByteArray all = dayFiles(&days);
        QByteArray expected;
        expected.reserve(qsizetype(bytes()));
        for (const std::string &l : track)
            expected.append(l.data(), qsizetype(l.size())).append("\r\n");
        const bool whole = all == expected;
        std::printf("track: %.1f MB in %zu lines over %d days; day files %s\n", double(bytes()) / 1e6,
                    track.size(), days, whole ? "hold it byte for byte" : "DIFFER FROM IT");
        return whole ? double(end.ms()) / 1000.0 : -1;
    }
};

#endif // DOWNLOAD_RIG_H

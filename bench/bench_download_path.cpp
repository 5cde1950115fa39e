// The download's data path in one process: a large multi-day track, line by
// line, from lineReceived's queued delivery (posted from a thread of its own,
// as the serial line's reader thread posts each line) through the reply
// dispatch, the watchdog, the status icon and the progress dialog to the day
// files on disk. Prints the rate as a multiple of the serial line's, and the
// memory the download holds as a multiple of its size.
#include "download_rig.h"
#include "verdict.h"

#include <QMetaObject>

#include <atomic>
#include <thread>

namespace {

void deliver(MainWindow &w, const QString &line)
{
    QMetaObject::invokeMethod(&w, "onLineReceived", Qt::QueuedConnection, Q_ARG(QString, line));
}

// What the data path must reach, and what the download may hold.
const double kRateTarget = 1000;  // times the line rate
const double kHeldTarget = 4;     // times the track

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const std::size_t size = 10 * 1024 * 1024 + 512 * 1024;
    DownloadRig rig(size);
    MainWindow &w = *rig.window;

    // The handshake as the logger would answer it; then the logger keeps
    // quiet and the lines come from here.
    rig.sim.setSilent(true);
    QMetaObject::invokeMethod(&w, "onLineReceived", Qt::DirectConnection, Q_ARG(QString, QStringLiteral("#connect")));

    QStringList lines;
    lines.reserve(qsizetype(rig.track.size()));
    for (const std::string &l : rig.track)
        lines << QString::fromLatin1(l.data(), qsizetype(l.size()));
    const QString announce = QStringLiteral("#download") + QString::number(qulonglong(rig.bytes() + 254) / 255, 16);

    // What the window has handled, and the heap once the last line is in.
    std::atomic<qsizetype> handled{0};
    qint64 heapBefore = 0, heapHeld = 0;
    QObject::connect(&w, &MainWindow::downloadstart, &w, [&](const QString &) {
        if (handled.fetch_add(1) + 1 == lines.size())
            heapHeld = heapInUse() - heapBefore;
    }, Qt::DirectConnection);

    EndClock end(QStringLiteral("Data save finished!"));
    QCoreApplication::processEvents();
    heapBefore = heapInUse();
    end.start();
    std::thread reader([&] {
        deliver(w, announce);
        // No further ahead of the window than a busy line would be.
        const qsizetype ahead = 1024;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            while (i - handled.load() > ahead)
                std::this_thread::yield();
            deliver(w, lines.at(i));
        }
        deliver(w, QStringLiteral("#downcomplete"));
    });
    const double seconds = rig.finish(end);
    reader.join();
    if (seconds < 0)
        return 1;
    const double bytes = double(rig.bytes());
    const double rate = bytes / seconds / kLineRate;
    std::printf("data path: %.3f s, %.1f MB/s = %.0fx the line rate (%s)\n", seconds, bytes / seconds / 1e6, rate,
                atLeast(rate, kRateTarget, "x").c_str());
    const double held = double(heapHeld) / bytes;
    std::printf("memory held for the download: %.1f MB = %.2fx its size (%s)\n", double(heapHeld) / 1e6, held,
                atMost(held, kHeldTarget, "x").c_str());
    return 0;
}

// The download end to end: the simulated logger sends a large multi-day
// track through a pseudo-terminal as fast as the line takes it; the clock
// runs from the Data Download click until the end message, by which time the
// last day file is written. Prints the rate as a multiple of the serial
// line's; the click's own waits (five of 250 ms around the port's re-opens)
// are part of it.
#include "download_rig.h"
#include "verdict.h"

#include <QPushButton>

// What the download must reach end to end, in times the line rate.
const double kRateTarget = 100;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const std::size_t size = 10 * 1024 * 1024 + 512 * 1024;
    DownloadRig rig(size);
    EndClock end(QStringLiteral("Data save finished!"));
    QPushButton *button = rig.window->findChild<QPushButton *>(QStringLiteral("download_pushButton"));

    end.start();
    button->click();
    const double seconds = rig.finish(end);
    if (seconds < 0)
        return 1;
    const double bytes = double(rig.bytes());
    const double rate = bytes / seconds / kLineRate;
    std::printf("end to end: %.2f s from the click to the end message, %.2f MB/s = %.0fx the line rate (%s)\n",
                seconds, bytes / seconds / 1e6, rate, atLeast(rate, kRateTarget, "x").c_str());
    return 0;
}

// The firmware image as the upgrade handles it: the check of the whole copy
// before anything goes out, and the line reader over that copy in memory.
// How much faster both are than the serial line at 115200 baud carries the
// lines away.
#include "firmwareline.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// The best of a few runs of one pass over the image, in nanoseconds; -1 when
// a pass did not see the whole image.
template <class Pass>
qint64 bestOf(int runs, const QByteArray &stored, Pass pass)
{
    qint64 best = -1;
    for (int run = 0; run < runs; ++run) {
        QBuffer image;
        image.setData(stored);
        image.open(QIODevice::ReadOnly);
        QElapsedTimer timer;
        timer.start();
        if (!pass(&image))
            return -1;
        const qint64 ns = timer.nsecsElapsed();
        if (best < 0 || ns < best)
            best = ns;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    // 4 MiB of record-like lines, a few of them as long as a line may be.
    QByteArray stored;
    for (int i = 0; stored.size() < 4 * 1024 * 1024; ++i) {
        stored += ":10" + QByteArray::number(i & 0xffff, 16).rightJustified(4, '0') + "00"
                  + QByteArray(i % 97 == 0 ? 244 : 32, 'A') + "\r\n";
    }
    for (char &c : stored)
        c = char(scrambleFirmwareByte(uchar(c)));

    const int runs = 5;
    const qint64 checkNs = bestOf(runs, stored, [](QIODevice *image) {
        return checkFirmwareImage(image) == FirmwareImageFault::None;
    });
    qint64 lines = 0;
    const qint64 readNs = bestOf(runs, stored, [&](QIODevice *image) {
        char buf[firmware_line_max + 1];
        int len = 0;
        qint64 bytes = 0;
        lines = 0;
        FirmwareLineEnd end;
        do {
            end = readFirmwareLine(image, buf, &len);
            bytes += len;
            ++lines;
        } while (end == FirmwareLineEnd::LineFeed);
        return end == FirmwareLineEnd::EndOfFile && bytes == stored.size();
    });
    if (checkNs < 0 || readNs < 0)
        return 1;

    const double line = 11520.0; // 115200 baud, 10 bits a byte
    const auto report = [&](const char *what, qint64 ns) {
        const double bytesPerSecond = double(stored.size()) * 1e9 / double(ns);
        std::printf("%s: %lld bytes, best of %d: %.1f MB/s, %.0fx the serial line (11520 B/s)\n", what,
                    static_cast<long long>(stored.size()), runs, bytesPerSecond / 1e6, bytesPerSecond / line);
    };
    report("image check", checkNs);
    report("line reader", readNs);
    std::printf("(%lld lines)\n", static_cast<long long>(lines));
    return 0;
}

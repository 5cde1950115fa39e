// The firmware line reader over a real scrambled file: how much faster it
// reads than the serial line at 115200 baud carries the lines away.
#include "firmwareline.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("firmware.hex"));

    // 4 MiB of record-like lines, a few of them longer than one piece.
    QByteArray plain;
    for (int i = 0; plain.size() < 4 * 1024 * 1024; ++i) {
        plain += ":10" + QByteArray::number(i, 16).rightJustified(4, '0') + "00"
                 + QByteArray(i % 97 == 0 ? 600 : 32, 'A') + "\r\n";
    }
    for (char &c : plain)
        c = char(scrambleFirmwareByte(uchar(c)));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(plain) != plain.size())
        return 1;
    out.close();

    const int runs = 5;
    qint64 bestNs = 0;
    qint64 pieces = 0;
    for (int run = 0; run < runs; ++run) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        char buf[firmware_piece_max + 1];
        int len = 0;
        qint64 bytes = 0;
        pieces = 0;
        QElapsedTimer timer;
        timer.start();
        FirmwareLineEnd end;
        do {
            end = readFirmwareLine(&file, buf, &len);
            bytes += len;
            ++pieces;
        } while (end != FirmwareLineEnd::EndOfFile && end != FirmwareLineEnd::ReadFailed);
        const qint64 ns = timer.nsecsElapsed();
        if (bytes != plain.size())
            return 1;
        if (run == 0 || ns < bestNs)
            bestNs = ns;
    }
    const double bytesPerSecond = double(plain.size()) * 1e9 / double(bestNs);
    const double line = 11520.0; // 115200 baud, 10 bits a byte
    std::printf("firmware line reader: %lld bytes in %lld pieces, best of %d: %.1f MB/s\n",
                static_cast<long long>(plain.size()), static_cast<long long>(pieces), runs,
                bytesPerSecond / 1e6);
    std::printf("ratio to the serial line (11520 B/s): %.0fx\n", bytesPerSecond / line);
    return 0;
}

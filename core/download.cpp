#include "download.h"

#include <QtGlobal>

#include <limits>

namespace {

int clampToInt(qint64 value)
{
    return int(qBound(qint64(std::numeric_limits<int>::min()), value,
                      qint64(std::numeric_limits<int>::max())));
}

} // namespace

int downloadEstimate(const QString &line, int freeKb, int totalKb)
{
    const qint64 slack = 20 * 1024;
    if (freeKb == 0 && totalKb > 0)
        return clampToInt(qint64(totalKb) * 1024 + slack);
    QString count = line;
    count.remove(QLatin1String("#download"));
    bool ok = false;
    int blocks = count.toInt(&ok, 16);
    // A count below zero is no count: an estimate of zero or less would
    // have every data line ignored.
    if (!ok || blocks < 0)
        blocks = 0;
    return clampToInt(qint64(blocks) * 255 + slack);
}

int progressAfterLine(int progress, qsizetype lineLength)
{
    return clampToInt(qint64(progress) + lineLength + 2);
}

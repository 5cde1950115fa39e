/*
 * Classifies each line received from the logger by a fixed order of prefix tests, and reads the
 * figures of a memory reply. The version, memory, end-of-download and connect tests come before
 * the data-mode test, so those replies are still recognised while data streams in. Every other
 * command test is reached only outside data mode. parseMemReply reads the text after "#mem:" by
 * its blank-separated positions, with a truncated fractional free figure and a whole-number total
 * figure.
 */
#include "protocol.h"

#include <cmath>
#include <limits>

ReplyKind classifyReply(const QString &line, bool dataMode)
{
    if (line.startsWith(QLatin1String("#Ver:")))
        return ReplyKind::Version;
    if (line.startsWith(QLatin1String("#mem:")))
        return ReplyKind::Memory;
    // Tested before dataMode, so a data line that carries the marker after its bytes is still
    // DownComplete.
    if (downCompleteAt(line) >= 0)
        return ReplyKind::DownComplete;
    if (line.startsWith(QLatin1String("#connect")))
        return ReplyKind::Connect;
    // Any line not caught above is Data here, so a data line starting "@lok" or "#download" is
    // never taken for a reply.
    if (dataMode)
        return ReplyKind::Data;
    if (line.startsWith(QLatin1String("#download")))
        return ReplyKind::Download;
    if (line.startsWith(QLatin1String("#StartErase")))
        return ReplyKind::StartErase;
    if (line.startsWith(QLatin1String("#erasecomplete")))
        return ReplyKind::EraseComplete;
    if (line.startsWith(QLatin1String("@lok")))
        return ReplyKind::FirmwareOk;
    if (line.startsWith(QLatin1String("@lerror")))
        return ReplyKind::FirmwareError;
    if (line.startsWith(QLatin1String("@LReady")))
        return ReplyKind::FirmwareReady;
    if (line.startsWith(QLatin1String("@lcomplete")))
        return ReplyKind::FirmwareDone;
    return ReplyKind::Unknown;
}

qsizetype downCompleteAt(const QString &line)
{
    return line.indexOf(QLatin1String("#downcomplete"), 0, Qt::CaseInsensitive);
}

namespace {

// A fractional figure in kilobytes, truncated toward zero. A figure that is
// not a finite number within int range counts as 0 rather than overflowing.
int truncatedKb(const QString &text)
{
    bool ok = false;
    const float value = text.toFloat(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    const float truncated = std::trunc(value);
    // The cast of int's maximum to float rounds up to 2147483648, hence >=; "12.9" gives 12,
    // "-3.7" gives -3.
    if (truncated >= static_cast<float>(std::numeric_limits<int>::max())
        || truncated < static_cast<float>(std::numeric_limits<int>::min()))
        return 0;
    return static_cast<int>(truncated);
}

} // namespace

MemFigures parseMemReply(const QString &text)
{
    const QChar blank(u' ');
    MemFigures figures;

    // Each single blank splits a field: "123.7KB x 512KB" gives free 123, freeText "123", total
    // 512, totalText "512". A doubled blank shifts the fields.
    QString freeField = text.section(blank, 0, 0);
    freeField.remove(QLatin1String("KB"));
    figures.freeKb = truncatedKb(freeField);
    figures.freeText = QString::number(figures.freeKb);

    QString totalField = text.section(blank, 2, 2);
    totalField.remove(QLatin1String("KB"));
    figures.totalText = totalField;
    bool ok = false;
    // "512.5" fails toInt, so totalKb is 0 while totalText keeps "512.5".
    figures.totalKb = totalField.toInt(&ok, 10);
    if (!ok)
        figures.totalKb = 0;
    return figures;
}

#include "nmea.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Field n of the sentence cut at ",", fields counted from 0; empty when the
// sentence has fewer fields. A view: the hot path builds no strings here.
QStringView field(QStringView sentence, int n)
{
    qsizetype start = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype comma = sentence.indexOf(u',', start);
        if (comma < 0)
            return QStringView();
        start = comma + 1;
    }
    const qsizetype end = sentence.indexOf(u',', start);
    return sentence.mid(start, end < 0 ? -1 : end - start);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int twoDigits(const QChar *p)
{
    return (p[0].unicode() - u'0') * 10 + (p[1].unicode() - u'0');
}

// Bytes handed to the file at a time while a day is written.
const qsizetype kWriteChunk = 64 * 1024;

} // namespace

bool isAcceptedSentence(QStringView sentence)
{
    const qsizetype commas = sentence.count(u',');
    if (sentence.count(u"GPRMC") == 1 && commas == 12 && field(sentence, 1).size() == 10
        && field(sentence, 9).size() == 6)
        return true;
    if (sentence.count(u"PTNTHPR") == 1 && commas == 7)
        return true;
    if (sentence.count(u"GPGGA") == 1 && commas == 14)
        return true;
    return sentence.count(u'#') == 1;
}

bool carriesFix(QStringView sentence)
{
    return sentence.count(u"GPRMC") == 1;
}

QDateTime fixDateTime(QStringView sentence)
{
    // ddMMyy then hhmmss.zzz, taken as one text as the two fields join.
    const QStringView date = field(sentence, 9);
    const QStringView time = field(sentence, 1);
    if (date.size() + time.size() != 16)
        return QDateTime();
    QChar text[16];
    std::copy(date.begin(), date.end(), text);
    std::copy(time.begin(), time.end(), text + date.size());
    for (int i = 0; i < 16; ++i) {
        if (i == 12 ? text[i] != u'.' : !isDigit(text[i]))
            return QDateTime();
    }
    const QDate day(2000 + twoDigits(text + 4), twoDigits(text + 2), twoDigits(text));
    const QTime clock(twoDigits(text + 6), twoDigits(text + 8), twoDigits(text + 10),
                      twoDigits(text + 13) * 10 + (text[15].unicode() - u'0'));
    if (!day.isValid() || !clock.isValid())
        return QDateTime();
    return QDateTime(day, clock, Qt::UTC);
}

QDateTime firstDayMarker()
{
    // In UTC like every fix, so telling the two apart is a plain compare.
    static const QDateTime marker = [] {
        const QDateTime parsed = QDateTime::fromString(QStringLiteral("M1d1y9800:01:02"),
                                                       QStringLiteral("'M'M'd'd'y'yyhh:mm:ss"));
        return QDateTime(parsed.date(), parsed.time(), Qt::UTC);
    }();
    return marker;
}

bool turnsDay(QStringView sentence, QDateTime &dayTime, QDateTime *endedDay)
{
    if (!carriesFix(sentence))
        return false;
    const QDateTime fix = fixDateTime(sentence);
    // A fix without a real date says nothing about the day: it stays with
    // the day being collected rather than opening a nameless one.
    if (!fix.isValid())
        return false;
    if (!dayTime.isValid() || dayTime == firstDayMarker())
        dayTime = fix;
    if (fix.date() == dayTime.date())
        return false;
    if (endedDay)
        *endedDay = dayTime;
    dayTime = fix;
    return true;
}

QString dayFilePath(const QString &folder, const QDateTime &dayTime)
{
    const QDateTime named = dayTime.isValid() ? dayTime : firstDayMarker();
    return folder + QLatin1String("/Varnelo_")
        + named.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")) + QLatin1String(".nmea");
}

bool writeDayFile(const QString &path, const QStringList &sentences, qsizetype from, qsizetype to)
{
    from = qMax<qsizetype>(from, 0);
    to = qMin<qsizetype>(to, sentences.size() - 1);
    // A day with nothing in it (a transfer restarted or cut short) must not
    // wipe out a file of that name: it may hold a whole day from before.
    if (from > to && QFileInfo(path).isFile())
        return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;

    // The sentences came in one byte to one character; each goes back out
    // the same way, so the file holds exactly what the logger sent.
    QByteArray chunk;
    chunk.reserve(kWriteChunk + 1024);
    for (qsizetype i = from; i <= to; ++i) {
        const QString &s = sentences.at(i);
        const qsizetype at = chunk.size();
        chunk.resize(at + s.size());
        char *out = chunk.data() + at;
        for (const QChar c : s)
            *out++ = c.unicode() < 0x100 ? char(c.unicode()) : '?';
        if (chunk.size() >= kWriteChunk || i == to) {
            if (file.write(chunk) != chunk.size())
                return false; // the unfinished copy goes with the QSaveFile
            chunk.resize(0);
        }
    }
    // This Qt's commit() renames the file into place even when the last
    // buffered bytes failed to go out on closing; flushing first catches
    // that.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool pathExists(const QString &name)
{
    return !name.isEmpty() && QDir().exists(name);
}

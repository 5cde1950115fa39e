#include "nmea.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A day's file while it is written: a fresh name beside the day's own, so
// that the rename putting it in place is atomic. Made exclusively, it is
// never something planted under that name; it goes again unless it was put
// in place.
class DayFileDraft
{
public:
    DayFileDraft(const QByteArray &finalName, mode_t mode) : m_final(finalName)
    {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_name = m_final + '.';
            for (int i = 0; i < 6; ++i)
                m_name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
            do
                m_fd = ::open(m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            while (m_fd < 0 && errno == EINTR);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        m_created = m_fd >= 0;
    }
    ~DayFileDraft()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_created && !m_placed)
            ::unlink(m_name.constData());
    }
    DayFileDraft(const DayFileDraft &) = delete;
    DayFileDraft &operator=(const DayFileDraft &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // All of it, however the kernel splits it.
    bool write(const char *data, qsizetype size)
    {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }

    // Synced before it takes the day's name, so a crash leaves the earlier
    // file or the whole new one. A sync that fails (EIO: the stick pulled
    // out while the day sat in the page cache) loses the day; a file system
    // that cannot sync at all still takes it. The rename replaces whatever
    // holds the name, a link too, without following it.
    bool place()
    {
        int synced;
        do
            synced = ::fdatasync(m_fd);
        while (synced != 0 && errno == EINTR);
        const bool onDisk = synced == 0 || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP;
        const int closed = ::close(m_fd);
        m_fd = -1;
        m_placed = onDisk && closed == 0 && std::rename(m_name.constData(), m_final.constData()) == 0;
        return m_placed;
    }

private:
    QByteArray m_final;
    QByteArray m_name;
    int m_fd = -1;
    bool m_created = false;
    bool m_placed = false;
};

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
    const QByteArray name = QFile::encodeName(path);
    // The name itself, never what a link there points at: only a regular
    // file is a day file of ours. In a folder others can write to, a link
    // planted there must not turn a download into a write to any file the
    // user may write.
    struct stat existing;
    const bool ours = ::lstat(name.constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    // A day with nothing in it (a transfer restarted or cut short) must not
    // wipe out a file of that name: it may hold a whole day from before.
    if (from > to && ours)
        return true;
    // A day file the user may not write stays as it is.
    if (ours && ::access(name.constData(), W_OK) != 0)
        return false;
    // A new file gets the usual permissions, the umask applied; a file
    // replaced keeps its own, and the copy is the owner's alone until then.
    DayFileDraft file(name, ours ? 0600 : 0666);
    if (!file.isOpen())
        return false;
    // A file system without modes (a FAT stick) takes the day all the same.
    if (ours)
        (void)::fchmod(file.fd(), existing.st_mode & 0777);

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
            if (!file.write(chunk.constData(), chunk.size()))
                return false; // the unfinished copy goes with the draft
            chunk.resize(0);
        }
    }
    return file.place();
}

bool pathExists(const QString &name)
{
    return !name.isEmpty() && QDir().exists(name);
}

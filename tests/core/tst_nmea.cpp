// The sentence filter, the fix date-time, the day file's name and writing,
// and the download's size estimate, as plain functions.
#include "PermissionsHonoured.h"
#include "SyncFault.h"
#include "download.h"
#include "nmea.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <limits>

#include <sys/stat.h>

class TestNmea : public QObject
{
    Q_OBJECT

private slots:
    void shape_data();
    void shape();
    void fixDateTime_data();
    void fixDateTime();
    void marker();
    void dayTurns();
    void dayFileName();
    void writeDayFileKeepsBytes();
    void writeDayFileReplacesOnlyWhole();
    void writeDayFileReplacesALink_data();
    void writeDayFileReplacesALink();
    void writeDayFileLeavesAReadOnlyFile_data();
    void writeDayFileLeavesAReadOnlyFile();
    void writeDayFileNeedsTheSync_data();
    void writeDayFileNeedsTheSync();
    void estimate_data();
    void estimate();
    void progress();
};

namespace {

// A sentence as the line cutter builds it.
QString sentence(const char *text)
{
    return QLatin1Char('$') + QString::fromLatin1(text) + QLatin1String("\r\n");
}

const char *const kRmc = "GPRMC,140305.000,A,4807.038,N,01131.000,E,022.4,084.4,270812,003.1,W,A*1D";
const char *const kGga = "GPGGA,140305.000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*5C";

// The permission bits of the name itself, a link not followed.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// An earlier day file of that name, holding "earlier".
bool plantEarlier(const QString &path)
{
    QFile old(path);
    return old.open(QIODevice::WriteOnly) && old.write("earlier") == 7;
}

// Everything in a folder, hidden names too.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System);
}

} // namespace

void TestNmea::shape_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("GPRMC 13 fields") << sentence(kRmc) << true;
    QTest::newRow("GPRMC time with two decimals")
        << sentence("GPRMC,140305.00,A,4807.038,N,01131.000,E,022.4,084.4,270812,003.1,W,A*1D") << false;
    QTest::newRow("GPRMC time of 11 characters")
        << sentence("GPRMC,140305.0000,A,4807.038,N,01131.000,E,022.4,084.4,270812,003.1,W,A*1D") << false;
    QTest::newRow("GPRMC without a date (no fix yet)")
        << sentence("GPRMC,140305.000,V,,,,,,,,,N*53") << false;
    QTest::newRow("GPRMC empty date field")
        << sentence("GPRMC,140305.000,V,4807.038,N,01131.000,E,022.4,084.4,,003.1,W,N*1D") << false;
    QTest::newRow("GPRMC older 12-field form (11 commas)")
        << sentence("GPRMC,140305.000,A,4807.038,N,01131.000,E,022.4,084.4,270812,003.1,W*6A") << false;
    QTest::newRow("GPRMC fields not looked into")
        << sentence("GPRMC,abcdefghij,A,4807.038,N,01131.000,E,022.4,084.4,xxxxxx,003.1,W,A*1D") << true;
    QTest::newRow("GPRMC twice") << sentence("GPRMC,140305.000,A,GPRMC,N,01131.000,E,022.4,084.4,270812,003.1,W,A*1D")
                                 << false;
    QTest::newRow("GNRMC") << sentence("GNRMC,140305.000,A,4807.038,N,01131.000,E,022.4,084.4,270812,003.1,W,A*1D")
                           << false;
    QTest::newRow("GPRMC short but one #") << sentence("GPRMC,140305.00,#") << true;
    QTest::newRow("GPGGA 15 fields") << sentence(kGga) << true;
    QTest::newRow("GPGGA 14 fields") << sentence("GPGGA,140305.000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M*5C")
                                     << false;
    QTest::newRow("gpgga lower case") << sentence("gpgga,140305.000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*5C")
                                      << false;
    QTest::newRow("GNGGA") << sentence("GNGGA,140305.000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*5C")
                           << false;
    QTest::newRow("PTNTHPR 8 fields") << sentence("PTNTHPR,85.9,N,-0.9,N,0.8,N,A*20") << true;
    QTest::newRow("PTNTHPR 7 fields") << sentence("PTNTHPR,85.9,N,-0.9,N,0.8,N*20") << false;
    QTest::newRow("one #") << sentence("#Ver:V2.0") << true;
    QTest::newRow("two #") << sentence("##") << false;
    QTest::newRow("two # in a good GPGGA")
        << sentence("GPGGA,#,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,#") << true;
    QTest::newRow("empty ($$)") << sentence("") << false;
    QTest::newRow("other talker") << sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39") << false;
}

void TestNmea::shape()
{
    QFETCH(QString, sentence);
    QTEST(isAcceptedSentence(sentence), "accepted");
}

void TestNmea::fixDateTime_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QDateTime>("fix"); // invalid: no fix

    const auto rmc = [](const char *time, const char *date) {
        return sentence(QStringLiteral("GPRMC,%1,A,4807.038,N,01131.000,E,022.4,084.4,%2,003.1,W,A*1D")
                            .arg(QLatin1String(time), QLatin1String(date)).toLatin1().constData());
    };
    const auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
    };
    QTest::newRow("usual") << rmc("140305.000", "270812") << utc(2012, 8, 27, 14, 3, 5, 0);
    QTest::newRow("milliseconds") << rmc("235959.999", "270812") << utc(2012, 8, 27, 23, 59, 59, 999);
    QTest::newRow("first day of the century") << rmc("000000.000", "010100") << utc(2000, 1, 1, 0, 0, 0, 0);
    QTest::newRow("last day of the century") << rmc("120000.000", "311299") << utc(2099, 12, 31, 12, 0, 0, 0);
    QTest::newRow("80 is 2080") << rmc("120000.000", "060180") << utc(2080, 1, 6, 12, 0, 0, 0);
    QTest::newRow("leap day 2000") << rmc("120000.000", "290200") << utc(2000, 2, 29, 12, 0, 0, 0);
    QTest::newRow("no leap day 2001") << rmc("120000.000", "290201") << QDateTime();
    QTest::newRow("date 000000") << rmc("120000.000", "000000") << QDateTime();
    QTest::newRow("month 13") << rmc("120000.000", "011312") << QDateTime();
    QTest::newRow("hour 24") << rmc("240000.000", "270812") << QDateTime();
    QTest::newRow("second 60") << rmc("235960.000", "270812") << QDateTime();
    QTest::newRow("comma for the dot") << rmc("140305;000", "270812") << QDateTime();
    QTest::newRow("letters") << rmc("14O305.000", "270812") << QDateTime();
    QTest::newRow("two decimals") << rmc("140305.00", "270812") << QDateTime();
    QTest::newRow("empty date") << rmc("140305.000", "") << QDateTime();
    QTest::newRow("too few fields") << sentence("GPRMC,140305.000,#") << QDateTime();
}

void TestNmea::fixDateTime()
{
    QFETCH(QString, sentence);
    QFETCH(QDateTime, fix);
    const QDateTime got = ::fixDateTime(sentence);
    QCOMPARE(got.isValid(), fix.isValid());
    if (fix.isValid()) {
        QCOMPARE(got, fix);
        QCOMPARE(got.timeSpec(), Qt::UTC);
    }
}

void TestNmea::marker()
{
    const QDateTime m = firstDayMarker();
    QCOMPARE(m.date(), QDate(1998, 1, 1));
    QCOMPARE(m.time(), QTime(0, 1, 2));
}

// The day turn for one sentence at a time; whole transfers go through the
// window in tst_download.
void TestNmea::dayTurns()
{
    const auto rmc = [](const char *time, const char *date) {
        return sentence(QStringLiteral("GPRMC,%1,A,4807.038,N,01131.000,E,022.4,084.4,%2,003.1,W,A*1D")
                            .arg(QLatin1String(time), QLatin1String(date)).toLatin1().constData());
    };
    QDateTime day = firstDayMarker();
    QDateTime ended;
    // The first fix only replaces the marker.
    QVERIFY(!turnsDay(rmc("235959.000", "270812"), day, &ended));
    QCOMPARE(day, QDateTime(QDate(2012, 8, 27), QTime(23, 59, 59), Qt::UTC));
    QVERIFY(!turnsDay(sentence(kGga), day, &ended));
    QVERIFY(!turnsDay(rmc("000000.000", "000000"), day, &ended)); // no valid date: same day
    QVERIFY(!turnsDay(rmc("235959.500", "270812"), day, &ended));
    QCOMPARE(day.time(), QTime(23, 59, 59)); // the day keeps its first fix
    QVERIFY(turnsDay(rmc("000000.000", "280812"), day, &ended));
    QCOMPARE(ended, QDateTime(QDate(2012, 8, 27), QTime(23, 59, 59), Qt::UTC));
    QCOMPARE(day, QDateTime(QDate(2012, 8, 28), QTime(0, 0), Qt::UTC));
    // Back to an earlier date is another day too.
    QVERIFY(turnsDay(rmc("010000.000", "270812"), day, &ended));
    QCOMPARE(ended.date(), QDate(2012, 8, 28));
    // Admitted by the "#" test, "GPRMC" once and a valid fix: it counts.
    QVERIFY(turnsDay(sentence("GPRMC,120000.000,A,,,,,,,290812,#"), day, &ended));
    QCOMPARE(day.date(), QDate(2012, 8, 29));

    // No day yet at all (a transfer the button did not start): as the marker.
    QDateTime unset;
    QVERIFY(!turnsDay(rmc("120000.000", "270812"), unset, &ended));
    QCOMPARE(unset.date(), QDate(2012, 8, 27));
}

void TestNmea::dayFileName()
{
    const QDateTime fix(QDate(2012, 8, 27), QTime(14, 3, 5, 250), Qt::UTC);
    QCOMPARE(dayFilePath(QStringLiteral("/data/track"), fix),
             QStringLiteral("/data/track/Varnelo_2012-08-27-14-03-05.nmea"));
    QCOMPARE(dayFilePath(QStringLiteral("/data/"), fix),
             QStringLiteral("/data//Varnelo_2012-08-27-14-03-05.nmea"));
    QCOMPARE(dayFilePath(QStringLiteral("d"), firstDayMarker()),
             QStringLiteral("d/Varnelo_1998-01-01-00-01-02.nmea"));
    QCOMPARE(dayFilePath(QStringLiteral("d"), QDateTime()),
             QStringLiteral("d/Varnelo_1998-01-01-00-01-02.nmea"));
}

void TestNmea::writeDayFileKeepsBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.nmea"));
    // Bytes above 0x7F as they came off the line, one character each.
    const QByteArray raw("$PTNTHPR,85.9,N,-0.9,N,0.8,N,A*20 \xb0\xff\xe9\r\n");
    const QStringList list = {sentence(kGga), QString::fromLatin1(raw), sentence(kRmc), sentence("#x")};
    QVERIFY(writeDayFile(path, list, 1, 2));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), raw + sentence(kRmc).toLatin1());
    f.close();

    // An empty range never replaces a file: a day that brought nothing must
    // not wipe out one saved before. Where there is none it gives an empty
    // file. A range past the list is clipped.
    QVERIFY(writeDayFile(path, list, 4, 3));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), raw + sentence(kRmc).toLatin1());
    f.close();
    const QString fresh = dir.filePath(QStringLiteral("fresh.nmea"));
    QVERIFY(writeDayFile(fresh, list, 4, 3));
    QVERIFY(QFileInfo(fresh).isFile());
    QCOMPARE(QFileInfo(fresh).size(), 0);
    QVERIFY(writeDayFile(path, list, 3, 99));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("$#x\r\n"));
    f.close();

    // Far more than one write's worth comes out whole.
    QStringList many;
    QByteArray expected;
    for (int i = 0; i < 5000; ++i) {
        many << sentence(kGga);
        expected += sentence(kGga).toLatin1();
    }
    QVERIFY(writeDayFile(path, many, 0, many.size() - 1));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == expected);
}

void TestNmea::writeDayFileReplacesOnlyWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.nmea"));
    QVERIFY(plantEarlier(path));
    QFile old(path);
    // A folder of that name cannot be replaced, nor a file in a missing
    // folder created; the earlier file stays as it was and no copy is left.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.nmea")));
    QVERIFY(!writeDayFile(dir.filePath(QStringLiteral("taken.nmea")), {sentence(kGga)}, 0, 0));
    QVERIFY(!writeDayFile(dir.filePath(QStringLiteral("taken.nmea")), {}, 0, -1));
    QVERIFY(!writeDayFile(dir.filePath(QStringLiteral("missing/day.nmea")), {sentence(kGga)}, 0, 0));
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             (QStringList{QStringLiteral("day.nmea"), QStringLiteral("taken.nmea")}));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("earlier"));
    old.close();
    // Replaced by a complete one, with the permissions the earlier had.
    QVERIFY(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(writeDayFile(path, {sentence(kGga)}, 0, 0));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), sentence(kGga).toLatin1());
    QCOMPARE(modeOf(path), mode_t(0640));
}

// A link planted under the day's name is not ours: it is replaced by the
// day's own file, and the file it points at is never written. The folder
// itself may be a link, the user's choice, and is followed.
void TestNmea::writeDayFileReplacesALink_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("emptyDay");
    QTest::addColumn<bool>("linkedFolder");

    QTest::newRow("link to a file") << true << false << false;
    QTest::newRow("dangling link") << false << false << false;
    QTest::newRow("link to a file, empty day") << true << true << false;
    QTest::newRow("dangling link, empty day") << false << true << false;
    QTest::newRow("link to a file, folder reached through a link") << true << false << true;
}

void TestNmea::writeDayFileReplacesALink()
{
    QFETCH(bool, targetExists);
    QFETCH(bool, emptyDay);
    QFETCH(bool, linkedFolder);
    QTemporaryDir dir;
    QDir top(dir.path());
    QVERIFY(top.mkdir(QStringLiteral("data")) && top.mkdir(QStringLiteral("elsewhere")));
    const QString target = dir.filePath(QStringLiteral("elsewhere/target"));
    if (targetExists) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not the logger's");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    const QString day = dir.filePath(QStringLiteral("data/day.nmea"));
    QVERIFY(QFile::link(target, day));
    QString folder = dir.filePath(QStringLiteral("data"));
    if (linkedFolder) {
        QVERIFY(QFile::link(folder, dir.filePath(QStringLiteral("via"))));
        folder = dir.filePath(QStringLiteral("via"));
    }

    const QStringList list = {sentence(kGga), sentence(kRmc)};
    const mode_t mask = umask(022);
    const bool written = writeDayFile(folder + QLatin1String("/day.nmea"), list, emptyDay ? 2 : 0, 1);
    umask(mask);
    QVERIFY(written);

    const QFileInfo info(day);
    QVERIFY(!info.isSymLink());
    QVERIFY(info.isFile());
    // A new file's permissions, not those of the file the link named.
    QCOMPARE(modeOf(day), mode_t(0644));
    QFile f(day);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), emptyDay ? QByteArray() : (sentence(kGga) + sentence(kRmc)).toLatin1());
    f.close();
    QCOMPARE(entriesOf(dir.filePath(QStringLiteral("data"))), QStringList{QStringLiteral("day.nmea")});
    const QStringList elsewhere = entriesOf(dir.filePath(QStringLiteral("elsewhere")));
    if (targetExists) {
        QCOMPARE(elsewhere, QStringList{QStringLiteral("target")});
        QFile t(target);
        QVERIFY(t.open(QIODevice::ReadOnly));
        QCOMPARE(t.readAll(), QByteArray("not the logger's"));
        QCOMPARE(modeOf(target), mode_t(0600));
    } else {
        QVERIFY(elsewhere.isEmpty());
    }
}

// A day file the user may not write is refused, although the folder would
// let it be replaced. Written without root's right to ignore permissions,
// as a normal user writes.
void TestNmea::writeDayFileLeavesAReadOnlyFile_data()
{
    QTest::addColumn<QFile::Permissions>("permissions");
    QTest::addColumn<bool>("saved");

    QTest::newRow("writable") << (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup) << true;
    QTest::newRow("read-only") << (QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther) << false;
}

void TestNmea::writeDayFileLeavesAReadOnlyFile()
{
    QFETCH(QFile::Permissions, permissions);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.nmea"));
    QVERIFY(plantEarlier(path));
    QFile old(path);
    QVERIFY(old.setPermissions(permissions));
    const mode_t mode = modeOf(path);

    bool written = false;
    QVERIFY(runHonouringPermissions([&] { written = writeDayFile(path, {sentence(kGga)}, 0, 0); }));
    QCOMPARE(written, saved);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), saved ? sentence(kGga).toLatin1() : QByteArray("earlier"));
    QCOMPARE(modeOf(path), mode);
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("day.nmea")});
}

// A day is saved only once the disk has it: a sync that fails (the stick
// pulled out while the day sits in the page cache) loses the day, and the
// earlier file of that name stays. A file system that cannot sync at all
// still takes it.
void TestNmea::writeDayFileNeedsTheSync_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("times"); // calls that fail; 0: every one
    QTest::addColumn<bool>("saved");

    QTest::newRow("I/O error") << EIO << 0 << false;
    QTest::newRow("no space") << ENOSPC << 0 << false;
    QTest::newRow("cannot sync: EINVAL") << EINVAL << 0 << true;
    QTest::newRow("cannot sync: ENOTSUP") << ENOTSUP << 0 << true; // EOPNOTSUPP too, the same here
    QTest::newRow("interrupted once") << EINTR << 1 << true;
}

void TestNmea::writeDayFileNeedsTheSync()
{
    QFETCH(int, error);
    QFETCH(int, times);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.nmea"));
    const QString fresh = dir.filePath(QStringLiteral("fresh.nmea"));
    QVERIFY(plantEarlier(path));
    QFile old(path);
    QVERIFY(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QStringList list = {sentence(kGga), sentence(kRmc)};
    const QByteArray day = (sentence(kGga) + sentence(kRmc)).toLatin1();

    bool replaced = false;
    bool created = false;
    int calls = 0;
    {
        SyncFault fault(error, times);
        replaced = writeDayFile(path, list, 0, 1);
        created = writeDayFile(fresh, list, 0, 1);
        calls = fault.calls();
    }
    QVERIFY2(calls >= (error == EINTR ? 3 : 2), qPrintable(QString::number(calls)));
    QCOMPARE(replaced, saved);
    QCOMPARE(created, saved);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), saved ? day : QByteArray("earlier"));
    old.close();
    QCOMPARE(modeOf(path), mode_t(0640));
    QCOMPARE(entriesOf(dir.path()), saved ? (QStringList{QStringLiteral("day.nmea"), QStringLiteral("fresh.nmea")})
                                          : QStringList{QStringLiteral("day.nmea")});
}

void TestNmea::estimate_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("freeKb");
    QTest::addColumn<int>("totalKb");
    QTest::addColumn<int>("expected");

    const int intMax = std::numeric_limits<int>::max();
    QTest::newRow("memory full: the whole memory") << "#download1A2B" << 0 << 2048 << 2117632;
    QTest::newRow("memory full, count ignored") << "#downloadxyz" << 0 << 2048 << 2117632;
    QTest::newRow("count") << "#download1A2B" << 512 << 2048 << 1728725;
    QTest::newRow("no memory figures: count") << "#download1A2B" << 0 << 0 << 1728725;
    QTest::newRow("lower-case hex") << "#download1a2b" << 512 << 2048 << 1728725;
    QTest::newRow("nothing after the prefix") << "#download" << 512 << 2048 << 20480;
    QTest::newRow("not hexadecimal") << "#downloadxyz" << 512 << 2048 << 20480;
    QTest::newRow("leading blank") << "#download 1A2B" << 512 << 2048 << 1728725;
    QTest::newRow("trailing blank") << "#download1A2B " << 512 << 2048 << 1728725;
    QTest::newRow("prefix repeated") << "#download1A#download2B" << 512 << 2048 << 1728725;
    QTest::newRow("beyond int: counts as 0") << "#download80000000" << 512 << 2048 << 20480;
    QTest::newRow("count times 255 beyond int: capped")
        << "#download7FFFFFFF" << 512 << 2048 << intMax;
    QTest::newRow("largest count that fits") << "#download808030" << 512 << 2048 << 2147483600;
    QTest::newRow("one more: capped") << "#download808031" << 512 << 2048 << intMax;
    QTest::newRow("whole memory beyond int: capped") << "#download1" << 0 << intMax << intMax;
    // Below zero is no count: the estimate stays positive, or every data
    // line would be ignored.
    QTest::newRow("negative count") << "#download-10" << 512 << 2048 << 20480;
    QTest::newRow("lowest int") << "#download-80000000" << 512 << 2048 << 20480;
}

void TestNmea::estimate()
{
    QFETCH(QString, line);
    QFETCH(int, freeKb);
    QFETCH(int, totalKb);
    QTEST(downloadEstimate(line, freeKb, totalKb), "expected");
}

void TestNmea::progress()
{
    QCOMPARE(progressAfterLine(0, 70), 72);
    QCOMPARE(progressAfterLine(100, 0), 102); // an empty line still ended in "\r\n"
    const int intMax = std::numeric_limits<int>::max();
    QCOMPARE(progressAfterLine(intMax - 10, 70), intMax);
    QCOMPARE(progressAfterLine(intMax, 70), intMax);
}

QTEST_APPLESS_MAIN(TestNmea)
#include "tst_nmea.moc"

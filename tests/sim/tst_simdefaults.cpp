// logger-sim as a newcomer starts it, with no options: the built-in track in
// its memory, memory figures that match what it holds, and an erase that
// empties both; and the figures it reports for a track of the user's.
#include "BuiltInTrack.h"
#include "SlavePort.h"

#include <QDateTime>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const int kReplyMs = 3000;

// Counts each line plus the two bytes of the CR LF it goes out with; lines "ab" and "cde" give 4 +
// 5 = 9.
std::size_t wireSize(const std::vector<std::string> &lines)
{
    std::size_t n = 0;
    for (const std::string &l : lines)
        n += l.size() + 2;
    return n;
}

// "$" + body + "*" + two hexadecimal digits, the XOR of the body's bytes.
bool hasValidChecksum(const QByteArray &sentence)
{
    // The star must sit exactly three bytes from the end so that two digits follow it; in "$A*41"
    // (size 5) the star is at index 2 = 5 - 3.
    const qsizetype star = sentence.lastIndexOf('*');
    if (!sentence.startsWith('$') || star < 0 || star != sentence.size() - 3)
        return false;
    unsigned char sum = 0;
    // Only the bytes between "$" and "*" enter the XOR; for "$A*41" the sum is 'A' = 0x41, which
    // matches the given "41".
    for (qsizetype i = 1; i < star; ++i)
        sum ^= static_cast<unsigned char>(sentence[i]);
    bool ok = false;
    const unsigned given = sentence.mid(star + 1).toUInt(&ok, 16);
    // The upper-case comparison rejects lower-case digits: "*6a" parses as hexadecimal but fails
    // here.
    return ok && given == sum && sentence.mid(star + 1) == sentence.mid(star + 1).toUpper();
}

// A logger-sim process and its device path.
struct Program
{
    // Started in the constructor; if the process does not start or prints no line within 10 s,
    // path stays empty, which the tests' startsWith("/dev/") checks catch.
    QProcess process;
    QByteArray path;

    explicit Program(const QStringList &args)
    {
        process.start(QStringLiteral(LOGGER_SIM_PATH), args);
        if (process.waitForStarted() && process.waitForReadyRead(10000))
            path = process.readLine().trimmed();
    }
    // Terminates and waits, so the process is stopped even when a failed check leaves the test
    // early.
    ~Program()
    {
        process.terminate();
        process.waitForFinished(10000);
    }
};

// Asks at the command speed, 4800, and returns the reply lines that the tests compare against
// version and memory.
QByteArrayList checkInfo(const QByteArray &path)
{
    SlavePort port(path, B4800);
    port.write("#ver\n");
    return port.readLines(2, kReplyMs);
}

// The whole download: "#download" + count, the data lines, "#downcomplete".
QByteArrayList download(const QByteArray &path, int expectedLines)
{
    {
        // The 4800 opening lives only in this scope, so it is closed before the 115200 opening;
        // without "#connect" an empty list comes back and the caller's size check fails.
        SlavePort first(path, B4800);
        first.write("#down\n");
        if (first.readLines(1, kReplyMs) != QByteArrayList{"#connect"})
            return {};
    }
    SlavePort port(path, B115200);
    port.write("#down\n");
    // A long time-out, since the built-in track runs to hundreds of kB.
    return port.readLines(expectedLines, 30000);
}

QByteArray memReply(long long freeKb, long long totalKb)
{
    // For example (1536, 2048) gives "#mem:1536KB x 2048KB".
    return "#mem:" + QByteArray::number(freeKb) + "KB x " + QByteArray::number(totalKb) + "KB";
}

long long kilobytes(std::size_t bytes)
{
    // Rounds up to whole kilobytes: 0 gives 0, 1 and 1024 give 1, 1025 gives 2.
    return static_cast<long long>((bytes + 1023) / 1024);
}

} // namespace

class TestSimDefaults : public QObject
{
    Q_OBJECT

private slots:
    void builtInTrackIsAMultiDayLog();
    void programServesTheBuiltInTrackUntilAnErase();
    void memoryFigures_data();
    void memoryFigures();
};

// Whole fixes with valid checksums, in time order over several UTC days, a
// few hundred kB: what a logger that was carried about for a week holds.
void TestSimDefaults::builtInTrackIsAMultiDayLog()
{
    const std::vector<std::string> track = builtInTrack();
    // A second call must give the same lines, so every caller sees one and the same track.
    QCOMPARE(builtInTrack(), track);
    const std::size_t bytes = wireSize(track);
    QVERIFY2(bytes >= 200 * 1000 && bytes <= 1000 * 1000, QByteArray::number(qulonglong(bytes)));
    // Each fix is three sentences, GGA, RMC and PTNTHPR, checked in that order below.
    QCOMPARE(track.size() % 3, std::size_t(0));

    QSet<QByteArray> dates;
    QDateTime previous;
    for (std::size_t i = 0; i < track.size(); i += 3) {
        const QByteArrayList fix{QByteArray::fromStdString(track[i]), QByteArray::fromStdString(track[i + 1]),
                                 QByteArray::fromStdString(track[i + 2])};
        for (const QByteArray &sentence : fix)
            QVERIFY2(hasValidChecksum(sentence), sentence.constData());
        const QByteArrayList gga = fix[0].split(',');
        const QByteArrayList rmc = fix[1].split(',');
        QCOMPARE(gga.first(), QByteArray("$GPGGA"));
        QCOMPARE(rmc.first(), QByteArray("$GPRMC"));
        QVERIFY2(fix[2].startsWith("$PTNTHPR,"), fix[2].constData());
        // One moment, one place.
        QCOMPARE(gga[1], rmc[1]);
        // GGA fields 2 to 5 (latitude, N/S, longitude, E/W) must equal RMC fields 3 to 6.
        QCOMPARE(gga.mid(2, 4), rmc.mid(3, 4));
        // RMC field 9 is ddmmyy; a two-digit year parses into the 1900s, so 100 years are added;
        // the time must carry its fraction to match "hhmmss.zzz".
        const QDateTime at(QDate::fromString(QString::fromLatin1(rmc[9]), QStringLiteral("ddMMyy")).addYears(100),
                           QTime::fromString(QString::fromLatin1(rmc[1]), QStringLiteral("hhmmss.zzz")), Qt::UTC);
        QVERIFY2(at.isValid(), fix[1].constData());
        // Strictly later: two fixes at the same moment fail as much as one that goes back.
        QVERIFY2(!previous.isValid() || at > previous, fix[1].constData());
        previous = at;
        dates.insert(rmc[9]);
    }
    QVERIFY2(dates.size() >= 3, QByteArray::number(dates.size()));
}

void TestSimDefaults::programServesTheBuiltInTrackUntilAnErase()
{
    const std::vector<std::string> track = builtInTrack();
    const long long used = kilobytes(wireSize(track));
    Program sim({"--erase-ms", "50"});
    QVERIFY(sim.path.startsWith("/dev/"));

    // The figures say what the memory holds.
    QCOMPARE(checkInfo(sim.path), (QByteArrayList{"#Ver:V2.0", memReply(2048 - used, 2048)}));
    // The announcement and "#downcomplete" come on top of the track's lines.
    const QByteArrayList got = download(sim.path, int(track.size()) + 2);
    QCOMPARE(got.size(), qsizetype(track.size()) + 2);
    QVERIFY(got.first().startsWith("#download"));
    for (std::size_t i = 0; i < track.size(); ++i)
        QCOMPARE(got[qsizetype(i) + 1], QByteArray::fromStdString(track[i]));
    QCOMPARE(got.last(), QByteArray("#downcomplete"));

    {
        SlavePort port(sim.path, B4800);
        port.write("#erase\n");
        QCOMPARE(port.readLines(2, kReplyMs), (QByteArrayList{"#StartErase", "#erasecomplete"}));
    }
    // After the erase, free equals total and a download carries no data.
    QCOMPARE(checkInfo(sim.path), (QByteArrayList{"#Ver:V2.0", memReply(2048, 2048)}));
    QCOMPARE(download(sim.path, 2), (QByteArrayList{"#download0", "#downcomplete"}));
}

void TestSimDefaults::memoryFigures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("track"); // the --nmea file, if any
    QTest::addColumn<QByteArray>("mem");

    const long long builtIn = kilobytes(wireSize(builtInTrack()));
    // A file's lines go out with CR LF whatever their line end in the file.
    const QByteArray small = "$GPGGA,a*00\r\n$GPRMC,b*00\n";
    QByteArray large;
    while (large.size() < 5000 * 1024)
        large += QByteArray(70, 'x') + "\n";
    // Lines of 71 bytes until the file reaches 5000 * 1024 bytes: 72113 lines, 72 bytes each on
    // the wire, 5192136 bytes, or 5071 KB; past 4096 KB, so the total doubles 2048 to 4096 to
    // 8192.
    const long long largeKb = kilobytes(std::size_t(large.size()) / 71 * 72);

    QTest::newRow("built-in track") << QStringList{} << QByteArray() << memReply(2048 - builtIn, 2048);
    QTest::newRow("own track") << QStringList{"--nmea"} << small << memReply(2047, 2048);
    QTest::newRow("empty track") << QStringList{"--nmea"} << QByteArray("") << memReply(2048, 2048);
    QTest::newRow("a track past 2048 KB doubles the memory till it fits")
        << QStringList{"--nmea"} << large << memReply(8192 - largeKb, 8192);
    // With only a total the built-in track still loads and takes all of it, so free is 0.
    QTest::newRow("total given, the track fills it") << QStringList{"--total", "100"} << QByteArray()
                                                     << memReply(0, 100);
    QTest::newRow("free given") << QStringList{"--free", "7"} << QByteArray() << memReply(7, 2048);
}

void TestSimDefaults::memoryFigures()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, track);
    QFETCH(QByteArray, mem);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file path goes in right after "--nmea" as its value; rows without the option write no
    // file.
    if (args.contains("--nmea")) {
        QFile file(dir.filePath("track.nmea"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(track);
        file.close();
        args << file.fileName();
    }
    Program sim(args);
    QVERIFY(sim.path.startsWith("/dev/"));
    QCOMPARE(checkInfo(sim.path), (QByteArrayList{"#Ver:V2.0", mem}));
}

QTEST_GUILESS_MAIN(TestSimDefaults)
#include "tst_simdefaults.moc"

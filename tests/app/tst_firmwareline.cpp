// The firmware line reader as a plain function over real files made by the
// scrambler, and the scrambler itself.
#include "FirmwareFiles.h"
#include "firmwareline.h"

#include <QtTest>

#include <cstring>

Q_DECLARE_METATYPE(FirmwareLineEnd)

namespace {

// One read: what goes out (the bytes before the first zero byte), how many
// bytes it counts, how it ended.
struct Piece
{
    // Only the bytes up to the first zero byte; the terminator itself is checked apart.
    QByteArray out;
    // Counts the whole piece, so it can exceed out's size: "ab\0cd\n" gives out "ab" with len 6.
    int len;
    FirmwareLineEnd end;
};

// Yields its bytes, then fails every read.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(const QByteArray &before) : m_before(before) {}

protected:
    // Hands out the stored bytes in chunks of at most maxSize, and -1 once they are gone, which
    // QIODevice reports as a read error.
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_before.isEmpty())
            return -1;
        const qint64 n = qMin<qint64>(maxSize, m_before.size());
        std::memcpy(data, m_before.constData(), size_t(n));
        // Drops what was handed out, so the next read goes on from there.
        m_before.remove(0, n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_before;
};

// Runs every byte through scrambleFirmwareByte, which gives the form a firmware file holds on disk
// and so the form readFirmwareLine expects to unscramble.
QByteArray scrambled(const QByteArray &plain)
{
    QByteArray out = plain;
    for (char &c : out)
        c = char(scrambleFirmwareByte(uchar(c)));
    return out;
}

} // namespace

// Lets QTest keep a list of pieces in a data column, which holds its values as QVariant.
Q_DECLARE_METATYPE(QList<Piece>)

class TestFirmwareLine : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void readFailure_data();
    void readFailure();
    void scramblerStoresEachBytePlusTheOffset();
    void scramblerRoundTrip();
    void scramblerErrors();

private:
    // Holds the files of every test; it is removed with the test object.
    QTemporaryDir dir;
};

void TestFirmwareLine::lines_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QList<Piece>>("pieces");

    using E = FirmwareLineEnd;
    // Lengths around the 255-byte limit of one piece.
    const QByteArray x254(254, 'x'), x255(255, 'x'), y(255, 'y');

    QTest::newRow("LF") << QByteArray("ab\ncd\n")
                        << QList<Piece>{{"ab\n", 3, E::LineFeed}, {"cd\n", 3, E::LineFeed}};
    QTest::newRow("CR LF") << QByteArray("ab\r\ncd\r\n")
                           << QList<Piece>{{"ab\r\n", 4, E::LineFeed}, {"cd\r\n", 4, E::LineFeed}};
    QTest::newRow("lone CR stays in the line")
        << QByteArray("a\rb\n") << QList<Piece>{{"a\rb\n", 4, E::LineFeed}};
    QTest::newRow("last line without line end")
        << QByteArray("ab\ncd") << QList<Piece>{{"ab\n", 3, E::LineFeed}, {"cd", 2, E::EndOfFile}};
    QTest::newRow("empty lines") << QByteArray("\n\n")
                                 << QList<Piece>{{"\n", 1, E::LineFeed}, {"\n", 1, E::LineFeed}};
    // Only the bytes before the zero go out; the count takes the whole line.
    QTest::newRow("zero byte inside a line")
        << QByteArray("ab\0cd\nef\n", 9) << QList<Piece>{{"ab", 6, E::LineFeed}, {"ef\n", 3, E::LineFeed}};
    QTest::newRow("zero byte first") << QByteArray("\0z\n", 3) << QList<Piece>{{"", 3, E::LineFeed}};
    QTest::newRow("line of exactly 255 bytes")
        << x254 + "\nz" << QList<Piece>{{x254 + "\n", 255, E::LineFeed}, {"z", 1, E::EndOfFile}};
    // 255 'x' fill a piece and end it as Full, so the next read returns the line feed alone, len
    // 1.
    QTest::newRow("line of 256 bytes: its line feed comes on its own")
        << x255 + "\n" << QList<Piece>{{x255, 255, E::Full}, {"\n", 1, E::LineFeed}};
    QTest::newRow("255 bytes and the end of the file")
        << x255 << QList<Piece>{{x255, 255, E::Full}};
    QTest::newRow("line of 1000 bytes")
        << x255 + y + x255 + QByteArray(234, 'w') + "\n"
        << QList<Piece>{{x255, 255, E::Full}, {y, 255, E::Full}, {x255, 255, E::Full},
                        {QByteArray(234, 'w') + "\n", 235, E::LineFeed}};
    // Plain bytes 0 to 255: the line feed 0x0A sits at index 10, so the first line is 11 bytes
    // starting with a zero (out empty, len 11), and the other 245 bytes run to the end of the
    // file.
    QByteArray everyValue;
    for (int b = 0; b < 256; ++b)
        everyValue.append(char(b));
    QTest::newRow("every byte value unscrambled")
        << everyValue
        << QList<Piece>{{"", 11, E::LineFeed}, {everyValue.mid(11), 245, E::EndOfFile}};
    // No pieces, but the reading loop still makes two reads, which must both give EndOfFile with
    // len 0.
    QTest::newRow("empty file") << QByteArray() << QList<Piece>{};
}

// Reads the file to its end and on: once exhausted, every further read is
// empty.
void TestFirmwareLine::lines()
{
    QFETCH(QByteArray, plain);
    QFETCH(QList<Piece>, pieces);

    const QString path = makeFirmwareFile(dir, QString::fromLatin1(QTest::currentDataTag()), plain);
    QVERIFY(!path.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));

    QByteArray counted;
    // Two reads past the expected pieces check that an exhausted file keeps giving empty EndOfFile
    // reads.
    for (int i = 0; i < pieces.size() + 2; ++i) {
        const Piece want = i < pieces.size() ? pieces[i] : Piece{"", 0, FirmwareLineEnd::EndOfFile};
        char buf[firmware_piece_max + 1];
        // Filling with 'G' makes a missing terminator show up, as QByteArray(buf) would run on
        // into the fill.
        std::memset(buf, 'G', sizeof buf);
        int len = -1;
        const FirmwareLineEnd end = readFirmwareLine(&file, buf, &len);
        QCOMPARE(end, want.end);
        QCOMPARE(len, want.len);
        QCOMPARE(buf[len], '\0');
        QCOMPARE(QByteArray(buf), want.out);
        // Takes all len bytes, those after a zero included, so the pieces joined must rebuild the
        // plain file.
        counted += QByteArray(buf, len);
    }
    // Every byte of the file once, in order.
    QCOMPARE(counted, plain);
}

void TestFirmwareLine::readFailure_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<Piece>>("pieces");

    using E = FirmwareLineEnd;
    QTest::newRow("at the start") << QByteArray() << QList<Piece>{{"", 0, E::ReadFailed}};
    // "ab" arrives and then the read fails: the reader returns nothing of the unfinished line.
    QTest::newRow("inside a line: no half line") << QByteArray("ab")
                                                 << QList<Piece>{{"", 0, E::ReadFailed}};
    QTest::newRow("after a line") << QByteArray("ab\n")
                                  << QList<Piece>{{"ab\n", 3, E::LineFeed}, {"", 0, E::ReadFailed}};
}

void TestFirmwareLine::readFailure()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<Piece>, pieces);

    // The device gets the bytes as they would be stored, as the reader unscrambles what it reads.
    FailingDevice device(scrambled(before));
    QVERIFY(device.open(QIODevice::ReadOnly));
    for (const Piece &want : pieces) {
        char buf[firmware_piece_max + 1];
        std::memset(buf, 'G', sizeof buf);
        int len = -1;
        QCOMPARE(readFirmwareLine(&device, buf, &len), want.end);
        QCOMPARE(len, want.len);
        QCOMPARE(QByteArray(buf), want.out);
    }
}

// The file format: each stored byte is the plain byte plus 0x5A, modulo 256.
void TestFirmwareLine::scramblerStoresEachBytePlusTheOffset()
{
    const QString plain = dir.filePath(QStringLiteral("format.plain"));
    const QString stored = dir.filePath(QStringLiteral("format.bin"));
    QVERIFY(writeFile(plain, QByteArray("\x00\x0a\x41\xa6\xff", 5)));
    QCOMPARE(runScrambler({QStringLiteral("scramble"), plain, stored}), 0);
    // Each stored byte is the plain byte plus 0x5A, modulo 256: 0xA6 + 0x5A = 0x100 gives 0x00,
    // and 0xFF + 0x5A = 0x159 gives 0x59.
    QCOMPARE(readFile(stored), QByteArray("\x5a\x64\x9b\x00\x59", 5));
}

void TestFirmwareLine::scramblerRoundTrip()
{
    QByteArray plain;
    // The char conversion wraps i * 7 to a repeating pattern of byte values.
    for (int i = 0; i < 70000; ++i) // more than one read chunk
        plain.append(char(i * 7));
    const QString path = dir.filePath(QStringLiteral("round.bin"));
    QVERIFY(writeFile(path, plain));
    // In place: the output replaces the input.
    QCOMPARE(runScrambler({QStringLiteral("scramble"), path, path}), 0);
    QCOMPARE(readFile(path), scrambled(plain));
    QCOMPARE(runScrambler({QStringLiteral("unscramble"), path, path}), 0);
    QCOMPARE(readFile(path), plain);
}

void TestFirmwareLine::scramblerErrors()
{
    const QString plain = dir.filePath(QStringLiteral("errors.plain"));
    QVERIFY(writeFile(plain, "abc\n"));
    const QString out = dir.filePath(QStringLiteral("errors.bin"));

    // Exit code 2 for wrong arguments (too few, or an unknown mode), 1 when a file cannot be read
    // or written.
    QCOMPARE(runScrambler({}), 2);
    QCOMPARE(runScrambler({QStringLiteral("scramble"), plain}), 2);
    QCOMPARE(runScrambler({QStringLiteral("shuffle"), plain, out}), 2);
    QCOMPARE(runScrambler({QStringLiteral("scramble"), dir.filePath(QStringLiteral("missing")), out}), 1);
    QCOMPARE(runScrambler({QStringLiteral("scramble"), dir.path(), out}), 1); // a folder cannot be read
    QCOMPARE(runScrambler({QStringLiteral("scramble"), plain, dir.filePath(QStringLiteral("no/such/out"))}), 1);
    // None of the failed runs left a file at out.
    QVERIFY(!QFile::exists(out));
}

QTEST_GUILESS_MAIN(TestFirmwareLine)
#include "tst_firmwareline.moc"

// The firmware line reader and the image check as plain functions over real
// files made by the scrambler, and the scrambler itself.
#include "FirmwareFiles.h"
#include "firmwareline.h"

#include <QBuffer>
#include <QtTest>

#include <cstring>

Q_DECLARE_METATYPE(FirmwareLineEnd)
Q_DECLARE_METATYPE(FirmwareImageFault)

namespace {

// One read: the line handed on (its zero bytes included) and how it ended.
struct Line
{
    QByteArray bytes;
    FirmwareLineEnd end;
};

// Yields its bytes, then fails every read.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(const QByteArray &before) : m_before(before) {}

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_before.isEmpty())
            return -1;
        const qint64 n = qMin<qint64>(maxSize, m_before.size());
        std::memcpy(data, m_before.constData(), size_t(n));
        m_before.remove(0, n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_before;
};

QByteArray scrambled(const QByteArray &plain)
{
    QByteArray out = plain;
    for (char &c : out)
        c = char(scrambleFirmwareByte(uchar(c)));
    return out;
}

// Reads one line into a buffer of the size the window gives it, checking
// that the reader keeps to it.
Line readOne(QIODevice *device)
{
    char buf[firmware_line_max + 2];
    std::memset(buf, 'G', sizeof buf);
    int len = -1;
    const FirmwareLineEnd end = readFirmwareLine(device, buf, &len);
    if (len < 0 || len > firmware_line_max || buf[len] != '\0' || buf[firmware_line_max + 1] != 'G')
        qFatal("the reader left its buffer");
    return {QByteArray(buf, len), end};
}

} // namespace

Q_DECLARE_METATYPE(QList<Line>)

class TestFirmwareLine : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void readFailure_data();
    void readFailure();
    void imageCheck_data();
    void imageCheck();
    void scramblerStoresEachBytePlusTheOffset();
    void scramblerRoundTrip();
    void scramblerErrors();

private:
    QTemporaryDir dir;
};

void TestFirmwareLine::lines_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QList<Line>>("lines");

    using E = FirmwareLineEnd;
    const QByteArray x254(254, 'x'), x255(255, 'x');

    QTest::newRow("LF") << QByteArray("ab\ncd\n")
                        << QList<Line>{{"ab\n", E::LineFeed}, {"cd\n", E::LineFeed}};
    QTest::newRow("CR LF") << QByteArray("ab\r\ncd\r\n")
                           << QList<Line>{{"ab\r\n", E::LineFeed}, {"cd\r\n", E::LineFeed}};
    QTest::newRow("lone CR stays in the line")
        << QByteArray("a\rb\n") << QList<Line>{{"a\rb\n", E::LineFeed}};
    QTest::newRow("last line without line end")
        << QByteArray("ab\ncd") << QList<Line>{{"ab\n", E::LineFeed}, {"cd", E::EndOfFile}};
    QTest::newRow("empty lines") << QByteArray("\n\n")
                                 << QList<Line>{{"\n", E::LineFeed}, {"\n", E::LineFeed}};
    // The reader hands on every byte; refusing zero bytes is the check's.
    QTest::newRow("zero byte inside a line")
        << QByteArray("ab\0cd\nef\n", 9)
        << QList<Line>{{QByteArray("ab\0cd\n", 6), E::LineFeed}, {"ef\n", E::LineFeed}};
    QTest::newRow("line of exactly 255 bytes")
        << x254 + "\nz" << QList<Line>{{x254 + "\n", E::LineFeed}, {"z", E::EndOfFile}};
    QTest::newRow("last line of 255 bytes without line end")
        << "a\n" + x255 << QList<Line>{{"a\n", E::LineFeed}, {x255, E::EndOfFile}};
    // A line that does not fit is never handed on in part.
    QTest::newRow("line of 256 bytes") << "a\n" + x255 + "\n"
                                       << QList<Line>{{"a\n", E::LineFeed}, {"", E::TooLong}};
    QTest::newRow("last line of 256 bytes without line end")
        << x255 + "y" << QList<Line>{{"", E::TooLong}};
    QTest::newRow("line of 1000 bytes") << QByteArray(999, 'w') + "\n" << QList<Line>{{"", E::TooLong}};
    QByteArray everyValue;
    for (int b = 0; b < 256; ++b)
        everyValue.append(char(b));
    QTest::newRow("every byte value unscrambled")
        << everyValue << QList<Line>{{everyValue.left(11), E::LineFeed}, {everyValue.mid(11), E::EndOfFile}};
    QTest::newRow("empty file") << QByteArray() << QList<Line>{};
}

// Reads the file line by line. A file that reads to its end yields every
// byte once, in order, and then only empty lines.
void TestFirmwareLine::lines()
{
    QFETCH(QByteArray, plain);
    QFETCH(QList<Line>, lines);

    const QString path = makeFirmwareFile(dir, QString::fromLatin1(QTest::currentDataTag()), plain);
    QVERIFY(!path.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));

    QByteArray handedOn;
    for (const Line &want : lines) {
        const Line got = readOne(&file);
        QCOMPARE(got.end, want.end);
        QCOMPARE(got.bytes, want.bytes);
        handedOn += got.bytes;
    }
    if (!lines.isEmpty() && lines.last().end == FirmwareLineEnd::TooLong)
        return;
    for (int i = 0; i < 2; ++i) {
        const Line after = readOne(&file);
        QCOMPARE(after.end, FirmwareLineEnd::EndOfFile);
        QCOMPARE(after.bytes, QByteArray());
    }
    QCOMPARE(handedOn, plain);
}

void TestFirmwareLine::readFailure_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<Line>>("lines");

    using E = FirmwareLineEnd;
    QTest::newRow("at the start") << QByteArray() << QList<Line>{{"", E::ReadFailed}};
    QTest::newRow("inside a line: no half line") << QByteArray("ab") << QList<Line>{{"", E::ReadFailed}};
    QTest::newRow("after a line") << QByteArray("ab\n")
                                  << QList<Line>{{"ab\n", E::LineFeed}, {"", E::ReadFailed}};
}

void TestFirmwareLine::readFailure()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<Line>, lines);

    FailingDevice device(scrambled(before));
    QVERIFY(device.open(QIODevice::ReadOnly));
    for (const Line &want : lines) {
        const Line got = readOne(&device);
        QCOMPARE(got.end, want.end);
        QCOMPARE(got.bytes, want.bytes);
    }
}

void TestFirmwareLine::imageCheck_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<FirmwareImageFault>("fault");

    using F = FirmwareImageFault;
    const QByteArray x254(254, 'x'), x255(255, 'x');
    QTest::newRow("lines that fit") << QByteArray("ab\r\ncd\n\nef") << F::None;
    QTest::newRow("empty") << QByteArray() << F::None;
    QTest::newRow("255 bytes with the line feed") << "a\n" + x254 + "\nb\n" << F::None;
    QTest::newRow("last line of 255 bytes") << "a\n" + x255 << F::None;
    QTest::newRow("256 bytes with the line feed") << "a\n" + x255 + "\nb\n" << F::LineTooLong;
    QTest::newRow("last line of 256 bytes") << "a\n" + x255 + "y" << F::LineTooLong;
    QTest::newRow("zero byte in a line") << QByteArray("ab\ncd\0ef\ngh\n", 12) << F::ZeroByte;
    QTest::newRow("zero byte in the last line") << QByteArray("ab\ncd\0", 6) << F::ZeroByte;
    // Every byte value but zero goes out as it is.
    QByteArray nonZero;
    for (int b = 1; b < 256; ++b)
        nonZero.append(char(b));
    QTest::newRow("every other byte value") << nonZero << F::None;
    // The first fault in the image is the one told.
    QTest::newRow("zero byte before a long line") << QByteArray("\0\n", 2) + x255 + "\n" << F::ZeroByte;
    QTest::newRow("long line before a zero byte") << x255 + "\n" + QByteArray("\0\n", 2) << F::LineTooLong;
}

// The check reads the stored image as the window holds it, from memory.
void TestFirmwareLine::imageCheck()
{
    QFETCH(QByteArray, plain);
    QFETCH(FirmwareImageFault, fault);

    QBuffer image;
    image.setData(scrambled(plain));
    QVERIFY(image.open(QIODevice::ReadOnly));
    QCOMPARE(checkFirmwareImage(&image), fault);

    // A device that fails before its end cannot be judged whole.
    FailingDevice failing(scrambled(fault == FirmwareImageFault::None ? plain : QByteArray()));
    QVERIFY(failing.open(QIODevice::ReadOnly));
    QCOMPARE(checkFirmwareImage(&failing), FirmwareImageFault::Unreadable);
}

// The file format: each stored byte is the plain byte plus 0x5A, modulo 256.
void TestFirmwareLine::scramblerStoresEachBytePlusTheOffset()
{
    const QString plain = dir.filePath(QStringLiteral("format.plain"));
    const QString stored = dir.filePath(QStringLiteral("format.bin"));
    QVERIFY(writeFile(plain, QByteArray("\x00\x0a\x41\xa6\xff", 5)));
    QCOMPARE(runScrambler({QStringLiteral("scramble"), plain, stored}), 0);
    QCOMPARE(readFile(stored), QByteArray("\x5a\x64\x9b\x00\x59", 5));
}

void TestFirmwareLine::scramblerRoundTrip()
{
    QByteArray plain;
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

    QCOMPARE(runScrambler({}), 2);
    QCOMPARE(runScrambler({QStringLiteral("scramble"), plain}), 2);
    QCOMPARE(runScrambler({QStringLiteral("shuffle"), plain, out}), 2);
    QCOMPARE(runScrambler({QStringLiteral("scramble"), dir.filePath(QStringLiteral("missing")), out}), 1);
    QCOMPARE(runScrambler({QStringLiteral("scramble"), dir.path(), out}), 1); // a folder cannot be read
    QCOMPARE(runScrambler({QStringLiteral("scramble"), plain, dir.filePath(QStringLiteral("no/such/out"))}), 1);
    QVERIFY(!QFile::exists(out));
}

QTEST_GUILESS_MAIN(TestFirmwareLine)
#include "tst_firmwareline.moc"

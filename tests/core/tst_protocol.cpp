// Reply classification and the "#mem:" figures, as plain functions.
#include "protocol.h"

#include <QtTest>

// Registers ReplyKind with Qt's meta-type system, so it can serve as a QTest data column and be
// read back by QFETCH.
Q_DECLARE_METATYPE(ReplyKind)

class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
    void memFigures_data();
    void memFigures();
};

void TestProtocol::classify_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("dataMode");
    QTest::addColumn<ReplyKind>("kind");

    // Each line has two expected kinds, one outside data mode and one inside it. Inside data mode
    // only Version, Memory, DownComplete and Connect keep their kind, and everything else becomes
    // Data. "#Ver" and "@LReady" match only in that case, while "downcomplete" is found mid-line
    // in either case but loses to a leading Version. A leading blank or carriage return stops any
    // prefix from matching.
    const struct {
        const char *line;
        ReplyKind outside;
        ReplyKind inside;
    } rows[] = {
        {"#Ver:V2.0", ReplyKind::Version, ReplyKind::Version},
        {"#VER:V2.0", ReplyKind::Unknown, ReplyKind::Data},
        {" #Ver:V2.0", ReplyKind::Unknown, ReplyKind::Data},
        {"#Ver:x #downcomplete", ReplyKind::Version, ReplyKind::Version},
        {"#mem:1536KB x 2048KB", ReplyKind::Memory, ReplyKind::Memory},
        {"$GPRMC,1*00#DownComplete", ReplyKind::DownComplete, ReplyKind::DownComplete},
        {"#downcomplete", ReplyKind::DownComplete, ReplyKind::DownComplete},
        {"#downloadcomplete", ReplyKind::Download, ReplyKind::Data},
        {"#connect", ReplyKind::Connect, ReplyKind::Connect},
        {"#connected", ReplyKind::Connect, ReplyKind::Connect},
        {"#download1f", ReplyKind::Download, ReplyKind::Data},
        {"#StartErase", ReplyKind::StartErase, ReplyKind::Data},
        {"#erasecomplete", ReplyKind::EraseComplete, ReplyKind::Data},
        {"@lok", ReplyKind::FirmwareOk, ReplyKind::Data},
        {"@lokay", ReplyKind::FirmwareOk, ReplyKind::Data},
        {"@lerror", ReplyKind::FirmwareError, ReplyKind::Data},
        {"@LReady", ReplyKind::FirmwareReady, ReplyKind::Data},
        {"@lready", ReplyKind::Unknown, ReplyKind::Data},
        {"@lcomplete", ReplyKind::FirmwareDone, ReplyKind::Data},
        {"\r#Ver:V2.0", ReplyKind::Unknown, ReplyKind::Data},
        {"", ReplyKind::Unknown, ReplyKind::Data},
        {"$GPGGA,1", ReplyKind::Unknown, ReplyKind::Data},
    };
    // Each table line gives two rows, named "out: " or "in: " plus the line, so a failure shows
    // both the text and the mode.
    for (const auto &row : rows) {
        QTest::addRow("out: %s", row.line) << QString::fromLatin1(row.line) << false << row.outside;
        QTest::addRow("in: %s", row.line) << QString::fromLatin1(row.line) << true << row.inside;
    }
}

void TestProtocol::classify()
{
    QFETCH(QString, line);
    QFETCH(bool, dataMode);
    QFETCH(ReplyKind, kind);
    QCOMPARE(classifyReply(line, dataMode), kind);
}

// The text is what follows the "#mem:" prefix, split at single blanks, with field 0 as free and
// field 2 as total. Free is read as a number and cut toward zero: "100.9" gives 100, "-2.7" gives
// -2 and "1e3" gives 1000. Anything not finite or out of int range gives 0, and freeText is that
// result written back. Total must be a whole number or totalKb is 0, while totalText keeps the
// field. "KB" is dropped but "kb" is not.
void TestProtocol::memFigures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("freeKb");
    QTest::addColumn<QString>("freeText");
    QTest::addColumn<int>("totalKb");
    QTest::addColumn<QString>("totalText");

    QTest::newRow("usual") << "1536KB x 2048KB" << 1536 << "1536" << 2048 << "2048";
    QTest::newRow("free fraction") << "100.9KB x 200KB" << 100 << "100" << 200 << "200";
    QTest::newRow("total fraction") << "100KB x 200.5KB" << 100 << "100" << 0 << "200.5";
    QTest::newRow("one field") << "100KB" << 100 << "100" << 0 << "";
    QTest::newRow("bare prefix") << "" << 0 << "0" << 0 << "";
    // A leading blank or a doubled blank shifts the fields, so "x" lands in the total's place and
    // totalKb is 0.
    QTest::newRow("leading blank") << " 100KB x 200KB" << 0 << "0" << 0 << "x";
    QTest::newRow("two blanks") << "100KB  x 200KB" << 100 << "100" << 0 << "x";
    QTest::newRow("lower-case kb") << "100kb x 200kb" << 0 << "0" << 0 << "200kb";
    QTest::newRow("free not a number") << "abc x 2048KB" << 0 << "0" << 2048 << "2048";
    QTest::newRow("free above total") << "300KB x 200KB" << 300 << "300" << 200 << "200";
    QTest::newRow("without KB") << "512 x 1024" << 512 << "512" << 1024 << "1024";
    QTest::newRow("negative fraction") << "-2.7KB x 10KB" << -2 << "-2" << 10 << "10";
    QTest::newRow("exponent") << "1e3KB x 2048KB" << 1000 << "1000" << 2048 << "2048";
    QTest::newRow("trailing field") << "1KB x 2KB extra" << 1 << "1" << 2 << "2";
    QTest::newRow("total out of range") << "1KB x 99999999999KB" << 1 << "1" << 0 << "99999999999";
    QTest::newRow("free out of range") << "1e20KB x 2KB" << 0 << "0" << 2 << "2";
    QTest::newRow("free not finite") << "infKB x 2KB" << 0 << "0" << 2 << "2";
}

void TestProtocol::memFigures()
{
    QFETCH(QString, text);
    const MemFigures f = parseMemReply(text);
    QTEST(f.freeKb, "freeKb");
    QTEST(f.freeText, "freeText");
    QTEST(f.totalKb, "totalKb");
    QTEST(f.totalText, "totalText");
}

QTEST_APPLESS_MAIN(TestProtocol)
#include "tst_protocol.moc"

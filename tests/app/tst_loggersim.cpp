// The window against logger-sim started with no options, as the README's
// recipe has a newcomer try the utility: Check Info shows the memory the
// built-in track takes, Data Download saves it in a file per UTC day, Erase
// Memory empties the logger, and the sample firmware file upgrades it.
#include "AppFixture.h"
#include "BuiltInTrack.h"
#include "FirmwareFiles.h"
#include "MainWindowProbe.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// The only message Data Download is expected to end with. download() waits for it and also
// requires that it be the sole dialog text added after the click.
const char *const kFinished = "Data save finished!";

// Appends CR LF to each line, so the result is the exact byte image the logger holds and the
// downloaded day files are compared against. An empty vector gives an empty array.
QByteArray trackBytes(const std::vector<std::string> &lines)
{
    QByteArray out;
    for (const std::string &l : lines)
        out += QByteArray::fromStdString(l) + "\r\n";
    return out;
}

// What the built-in track takes of the logger's 2048 KB.
int usedKb()
{
    // Rounds up to whole kilobytes. For example, 1025 bytes gives (1025 + 1023) / 1024 = 2 KB, and
    // exactly 1024 bytes gives 1 KB.
    return int((trackBytes(builtInTrack()).size() + 1023) / 1024);
}
int usedPercent()
{
    // Integer division truncates. For example, 512 KB gives 512 * 100 / 2048 = 25, and 511 KB
    // gives 24, matching the whole percent the gauge shows.
    return usedKb() * 100 / 2048;
}

// The day files the track makes: each named after the first GPRMC fix of its
// UTC date.
QStringList dayFileNames(const std::vector<std::string> &track)
{
    QStringList names;
    QByteArray date;
    for (const std::string &line : track) {
        // Fields are split on commas. Field 1 is the fix time and field 9 is the date as ddMMyy.
        const QByteArrayList f = QByteArray::fromStdString(line).split(',');
        // A name is added only when the date differs from the previous GPRMC line's date.
        // Non-GPRMC lines and further fixes of the same day are skipped.
        if (f.first() != "$GPRMC" || f[9] == date)
            continue;
        date = f[9];
        // "yy" parses a two-digit year into the 1900s, so 100 years are added. The time needs its
        // ".zzz" fraction to parse.
        const QDateTime at(QDate::fromString(QString::fromLatin1(f[9]), QStringLiteral("ddMMyy")).addYears(100),
                           QTime::fromString(QString::fromLatin1(f[1]), QStringLiteral("hhmmss.zzz")), Qt::UTC);
        // The file name is the prefix, the fix's UTC date and time as yyyy-MM-dd-hh-mm-ss, and
        // ".nmea".
        names << QStringLiteral("Varnelo_") + at.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss"))
                     + QStringLiteral(".nmea");
    }
    return names;
}

// logger-sim as a process, no options, and the window on it.
struct Rig
{
    // Started with no arguments. The first line it prints is the device path of its
    // pseudo-terminal.
    QProcess sim;
    PortsFile ports;
    DialogWatcher dialogs;
    // The save folder for downloads. It is removed with the Rig.
    QTemporaryDir folder;
    std::unique_ptr<MainWindow> window;

    // The order matters. The port list must name the simulator before MainWindow is built, because
    // the window probes the listed ports from its constructor.
    Rig()
    {
        sim.start(QStringLiteral(LOGGER_SIM_PATH), QStringList());
        QByteArray path;
        // If the simulator fails to start or prints nothing within 10 s, the path stays empty and
        // the listed port has an empty name.
        if (sim.waitForStarted() && sim.waitForReadyRead(10000))
            path = sim.readLine().trimmed();
        // Vendor 0x10c4 and product 0xea60 are what a listed logger port carries here;
        // tst_mainwindow's vendor test shows other vendors are not listed.
        ports.setPorts({PortLine{QString::fromLatin1(path), 0x10c4, 0xea60, QStringLiteral("logger")}});
        window = std::make_unique<MainWindow>();
        window->show();
        widget<QComboBox>(w(), "lineEdit_Gps_Data_path")->setEditText(folder.path());
    }
    // The window is destroyed first, so it closes its port while the simulator still runs. The
    // simulator is then terminated and given 10 s to exit.
    ~Rig()
    {
        window.reset();
        sim.terminate();
        sim.waitForFinished(10000);
    }
    MainWindow &w() { return *window; }
    QProgressBar *gauge() { return widget<QProgressBar>(w(), "flashmemory_progressBar"); }

    // Only texts from index `after` onward count, so a message shown before the action being
    // waited on cannot satisfy the wait.
    bool waitForMessage(const QString &text, int after, int timeoutMs = 30000)
    {
        return QTest::qWaitFor([&] { return dialogs.texts().mid(after).contains(text); }, timeoutMs);
    }
    // Data Download into folder, to its end message and its dialog gone.
    bool download(const QString &into)
    {
        widget<QComboBox>(w(), "lineEdit_Gps_Data_path")->setEditText(into);
        // The dialog count before the click marks where this download's messages begin.
        const int before = int(dialogs.texts().size());
        widget<QPushButton>(w(), "download_pushButton")->click();
        // Success needs the finish message and then the progress dialog gone within 5 s, so the
        // next step never runs under a window-modal dialog.
        const bool ended = waitForMessage(QString::fromLatin1(kFinished), before)
            && QTest::qWaitFor([&] { return !MainWindowProbe::progressDialog(w()); }, 5000);
        // Any other box shown since the click, such as an error, fails the download even if the
        // finish message also came.
        return ended && dialogs.texts().mid(before) == QStringList{QString::fromLatin1(kFinished)};
    }
};

// Maps each file name to its content. QMap keeps the names sorted, and a file that cannot be
// opened still appears, with a marker in place of its bytes.
QMap<QString, QByteArray> filesIn(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files)) {
        QFile f(info.absoluteFilePath());
        files[info.fileName()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

} // namespace

class TestLoggerSim : public QObject
{
    Q_OBJECT

private slots:
    void checkInfoAndDownload();
    void eraseEmptiesTheLogger();
    void sampleFirmwareIsIntelHex();
    void upgradeWithTheSampleFirmware();
};

void TestLoggerSim::checkInfoAndDownload()
{
    const std::vector<std::string> track = builtInTrack();
    Rig rig;
    // V2.0 in the label shows the start-up Check Info reply has been handled. It allows 10 s for
    // the simulator.
    QTRY_COMPARE_WITH_TIMEOUT(widget<QLabel>(rig.w(), "version_label")->text(), QStringLiteral("V2.0"), 10000);
    QTRY_COMPARE(widget<QLabel>(rig.w(), "flashmemory_label")->text(),
                 QStringLiteral("Free:  %1KB    Total:  2048KB").arg(2048 - usedKb()));
    QCOMPARE(rig.gauge()->text(), QStringLiteral("Used: %1%").arg(usedPercent()));

    QVERIFY(rig.download(rig.folder.path()));
    const QMap<QString, QByteArray> files = filesIn(rig.folder.path());
    const QStringList names = dayFileNames(track);
    // At least three day files, so the split across UTC day changes is really exercised.
    QVERIFY2(names.size() >= 3, qPrintable(names.join(' ')));
    // The sorted file names must equal the names in track order, so the days have to appear in
    // ascending order.
    QCOMPARE(files.keys(), names);
    QByteArray all;
    for (const QByteArray &day : files) {
        QVERIFY(day.size() > 1000);
        all += day;
    }
    // Joined in name order, the files must give back the whole track byte for byte, with no line
    // lost, doubled or reordered.
    QVERIFY(all == trackBytes(track));
}

void TestLoggerSim::eraseEmptiesTheLogger()
{
    Rig rig;
    // The gauge first shows the built-in track's usage, so the later 0% proves the erase.
    QTRY_COMPARE_WITH_TIMEOUT(rig.gauge()->text(), QStringLiteral("Used: %1%").arg(usedPercent()), 10000);

    const int before = int(rig.dialogs.texts().size());
    // Answers Yes to the confirmation box the erase button asks first.
    rig.dialogs.queueAnswer(QMessageBox::Yes);
    widget<QPushButton>(rig.w(), "erase_memory_pushButton")->click();
    QVERIFY(rig.waitForMessage(QStringLiteral("Erase memory completed!"), before));
    QTRY_COMPARE(rig.gauge()->text(), QStringLiteral("Used: 0%"));
    QCOMPARE(widget<QLabel>(rig.w(), "flashmemory_label")->text(),
             QStringLiteral("Free:  2048KB    Total:  2048KB"));

    // Nothing left to download: the one file of a transfer without a fix,
    // empty.
    QVERIFY(rig.download(rig.folder.path()));
    // After an erase the download makes a single empty file, with the fixed name a transfer
    // without any GPRMC fix gets.
    QCOMPARE(filesIn(rig.folder.path()),
             (QMap<QString, QByteArray>{{QStringLiteral("Varnelo_1998-01-01-00-01-02.nmea"), QByteArray()}}));
}

// The sample the build makes: Intel HEX records with valid checksums once
// unscrambled, ending in the end record.
void TestLoggerSim::sampleFirmwareIsIntelHex()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plainPath = dir.filePath(QStringLiteral("plain.hex"));
    // Exit code 0 means the scrambler tool wrote the unscrambled copy.
    QCOMPARE(runScrambler({QStringLiteral("unscramble"), QStringLiteral(SAMPLE_FIRMWARE_PATH), plainPath}), 0);
    const QByteArray plain = readFile(plainPath);
    // The last record must be the Intel HEX end-of-file record, followed by CR LF.
    QVERIFY(plain.endsWith("\r\n:00000001FF\r\n"));
    QByteArrayList lines = plain.split('\n');
    // Splitting on LF leaves an empty piece after the final LF. Removing it leaves only records.
    QCOMPARE(lines.takeLast(), QByteArray());
    QVERIFY(lines.size() > 10);
    for (QByteArray line : lines) {
        QVERIFY2(line.startsWith(':') && line.endsWith('\r'), line.constData());
        // Decodes the hex digits between ':' and the trailing CR.
        const QByteArray record = QByteArray::fromHex(line.mid(1).chopped(1));
        // Two hex digits per byte. An odd digit count or a non-hex character makes the decoded
        // size fall short of this.
        QCOMPARE(record.size(), (line.size() - 2) / 2);
        // A record is a count byte, two address bytes, a type byte, the data and a checksum byte,
        // so 5 + count bytes. The end record has count 0 and 5 bytes.
        QCOMPARE(record.size(), 5 + int(quint8(record[0])));
        // Every byte, the checksum included, must sum to 0 modulo 256. For the end record, 0x00 +
        // 0x00 + 0x00 + 0x01 + 0xFF = 0x100, which wraps to 0.
        quint8 sum = 0;
        for (const char b : record)
            sum = quint8(sum + quint8(b));
        QVERIFY2(sum == 0, line.constData());
    }
}

void TestLoggerSim::upgradeWithTheSampleFirmware()
{
    Rig rig;
    QTRY_COMPARE_WITH_TIMEOUT(widget<QLabel>(rig.w(), "version_label")->text(), QStringLiteral("V2.0"), 10000);
    // Space toggles the checkable firmware group box, which enables the upgrade button (see
    // firmwareSection).
    QTest::keyClick(widget<QGroupBox>(rig.w(), "groupBox_5"), Qt::Key_Space);
    widget<QLineEdit>(rig.w(), "lineEdit_firmware_upgrade_path")->setText(QStringLiteral(SAMPLE_FIRMWARE_PATH));
    const int before = int(rig.dialogs.texts().size());
    widget<QPushButton>(rig.w(), "firmware_upgrade_pushButton")->click();
    QVERIFY(rig.waitForMessage(QStringLiteral("Firmware updating finished!"), before));
    // The finish message must be the only box since the click, so no error or extra prompt
    // appeared along the way.
    QCOMPARE(rig.dialogs.texts().mid(before), QStringList{QStringLiteral("Firmware updating finished!")});
    // The window's work state returns to "complete" once the upgrade ends.
    QCOMPARE(MainWindowProbe::workState(rig.w()), QStringLiteral("complete"));
}

QTEST_MAIN(TestLoggerSim)
#include "tst_loggersim.moc"

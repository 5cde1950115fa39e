// The download as the user does it: the Data Download button against the
// simulated logger, the day files it leaves in the data folder byte for byte,
// the messages at its end, the folder question and the browse button, and
// what a hang-up, a read-only folder or a failing write leave behind.
#include "AppFixture.h"
#include "MainWindowProbe.h"
#include "NmeaTrack.h"
#include "PermissionsHonoured.h"
#include "PortReadFault.h"
#include "SyncFault.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

using Files = QMap<QString, QByteArray>;
Q_DECLARE_METATYPE(Files)

namespace {

const char *const kFinished = "Data save finished!";
const char *const kSaveFailed = " Save file failed ! please check file permissions .";
const char *const kNoData = " No Data Download! ";
const char *const kTimeOut = "Connect Device Time Out failed!";

QDateTime utc(int day, int h, int m, int s)
{
    return QDateTime(QDate(2012, 8, day), QTime(h, m, s), Qt::UTC);
}

QString qs(const std::string &s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QByteArray bytes(const QStringList &sentences)
{
    QByteArray out;
    for (const QString &s : sentences)
        out += s.toLatin1() + "\r\n";
    return out;
}

// What the logger got, each command with its line speed: "#ver\n@4800".
std::vector<std::string> commandsAtSpeed(const SimulatedLogger &sim)
{
    std::vector<std::string> sent;
    for (const auto &c : sim.commands())
        sent.push_back(c.text + "@" + std::to_string(c.baud));
    return sent;
}

// Every file in the folder with its bytes.
Files filesIn(const QString &folder)
{
    Files files;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(info.absoluteFilePath());
        files[info.fileName()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

QString describe(const Files &files)
{
    QStringList out;
    for (auto it = files.begin(); it != files.end(); ++it)
        out << QStringLiteral("%1 (%2 bytes)").arg(it.key()).arg(it.value().size());
    return out.join(QStringLiteral(", "));
}

// A transfer whose days failed tells it with the failure box alone: once for
// the first failed day, and once more at the end unless the first box is
// still open then.
bool toldSaveFailed(const QStringList &texts)
{
    return !texts.isEmpty() && texts.size() <= 2 && texts.count(kSaveFailed) == texts.size();
}

// The dialogs shown; while a modal dialog is up the watcher may also list
// the main window, which is no dialog.
QList<ShownDialog> dialogsOf(const DialogWatcher &watcher)
{
    QList<ShownDialog> out;
    for (const ShownDialog &d : watcher.shown()) {
        if (d.kind == QLatin1String("message") || d.kind == QLatin1String("file")
            || d.kind == QLatin1String("progress"))
            out << d;
    }
    return out;
}

// A window on the simulated logger, its Check Info answered, the data folder
// box naming a fresh folder.
struct Rig : LoggerWindow
{
    QTemporaryDir folder;

    Rig()
    {
        window->show();
        setFolder(folder.path());
        started();
        QTRY_COMPARE(widget<QLabel>(w(), "version_label")->text(), QStringLiteral("V2.0"));
        sim.clear();
    }
    QComboBox *folderBox() { return widget<QComboBox>(w(), "lineEdit_Gps_Data_path"); }
    void setFolder(const QString &path) { folderBox()->setEditText(path); }
    void setLines(const std::vector<std::string> &lines) { sim.setDownloadLines(lines); }
    void setLines(const QStringList &lines)
    {
        std::vector<std::string> out;
        for (const QString &l : lines)
            out.push_back(l.toLatin1().toStdString());
        sim.setDownloadLines(out);
    }

    void click() { widget<QPushButton>(w(), "download_pushButton")->click(); }

    // Starts the download of a track over midnight at the serial line's
    // pace, about 2.5 s, and returns the track once the transfer runs
    // (nothing when it does not).
    std::vector<std::string> startPacedDownload()
    {
        const auto track = nmea::track(QDateTime(QDate(2012, 8, 27), QTime(23, 59, 0), Qt::UTC), 200, 1);
        setLines(track);
        sim.setDownloadPace(11520);
        click();
        if (!QTest::qWaitFor([&] { return MainWindowProbe::isDownloading(w()); }, 5000))
            return {};
        return track;
    }

    // Clicks Data Download and waits for the message that ends the transfer
    // and for the progress dialog to go.
    bool download(int timeoutMs = 30000)
    {
        const int before = int(dialogs.texts().size());
        click();
        const QStringList ends = {kFinished, kSaveFailed, kNoData, kTimeOut};
        const bool ended = QTest::qWaitFor([&] {
            const QStringList texts = dialogs.texts().mid(before);
            return std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return ends.contains(t); })
                && !MainWindowProbe::progressDialog(w());
        }, timeoutMs);
        QTest::qWait(50); // the box's own button press
        return ended;
    }
    Files files() const { return filesIn(folder.path()); }
    // The day files, one after the other in name order, hold the track byte
    // for byte.
    bool filesHold(const std::vector<std::string> &track) const
    {
        QByteArray all;
        for (const QByteArray &day : files())
            all += day;
        QByteArray expected;
        for (const std::string &l : track)
            expected += QByteArray::fromStdString(l) + "\r\n";
        return all == expected;
    }
};

} // namespace

class TestDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void daySplit_data();
    void daySplit();
    void multiDayTrack();
    void sameMemoryTwice();
    void noDataDownload();
    void endRepeatedWhileItsBoxIsOpen();
    void downloadWithoutConnectIsCollected();
    void missingFolderAsksForOne();
    void cancelledFolderSendsNothing();
    void browseButton();
    void progressAdvancesWhileTheWindowPaints();
    void progressDialogAtItsMaximum();
    void endHandledInsideTheProgressUpdate();
    void loggerStopsMidwayTimesOut();
    void hangUpMidwayKeepsTheEndedDays();
    void unpluggedMidwayEndsTheTransfer();
    void anotherLoggerLeftWhenOursIsUnplugged();
    void otherDevicesLeaveTheTransferAlone();
    void secondCopyLeavesTheTransferAlone();
    void portInErrorWhileTheLoggerAnswers();
    void endQueuedAgainstTheLastTick();
    void unsolicitedConnectKeepsAnEarlierDay();
    void secondConnectStartsTheDaysAfresh();
    void loggerStartingOverSavesOneCleanDownload();
    void countBelowZeroSavesTheTrack();
    void dataOnTheEndMarkersLine_data();
    void dataOnTheEndMarkersLine();
    void folderFailingEveryDayOpensOneBoxAtATime();
    void defaultLoggingWritesNothingPerLine();
    void readOnlyFolderLosesNothing();
    void failedSyncLosesNothing();
    void failedWriteKeepsTheEarlierFile_data();
    void failedWriteKeepsTheEarlierFile();
    void filesReadByGpsbabel();
    void linksUnderDayNamesAreReplaced();
};

// Downloads log their commands and replies: too much to read on a failure.
const QString kQuietRules = QStringLiteral("*.debug=false\nqt.core.qmetaobject.connectslotsbyname=false");

void TestDownload::initTestCase()
{
    QLoggingCategory::setFilterRules(kQuietRules);
}

void TestDownload::init()
{
    QFile::remove(settingsFile());
}

void TestDownload::daySplit_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<Files>("files");

    using namespace nmea;
    const QString a = qs(gga(utc(27, 23, 59, 58)));
    const QString rmcD = qs(rmc(utc(27, 23, 59, 59)));
    const QString b = qs(gga(utc(27, 23, 59, 59)));
    const QString c = qs(gga(utc(28, 0, 0, 0)));
    const QString rmcE = qs(rmc(utc(28, 0, 0, 0)));
    const QString e = qs(gga(utc(28, 0, 0, 1)));
    QTest::newRow("next day's GPGGA ahead of its GPRMC")
        << QStringList{a, rmcD, b, c, rmcE, e}
        << Files{{"Varnelo_2012-08-27-23-59-59.nmea", bytes({a, rmcD, b, c})},
                 {"Varnelo_2012-08-28-00-00-00.nmea", bytes({rmcE, e})}};

    const QString d1 = qs(rmc(utc(27, 10, 0, 0))), d1g = qs(gga(utc(27, 10, 0, 0)));
    const QString e1 = qs(rmc(utc(29, 8, 0, 0))), e1g = qs(gga(utc(29, 8, 0, 0)));
    const QString d2 = qs(rmc(utc(27, 12, 0, 0))), d2g = qs(gga(utc(27, 12, 0, 0)));
    QTest::newRow("dates D, E, D: three files")
        << QStringList{d1, d1g, e1, e1g, d2, d2g}
        << Files{{"Varnelo_2012-08-27-10-00-00.nmea", bytes({d1, d1g})},
                 {"Varnelo_2012-08-29-08-00-00.nmea", bytes({e1, e1g})},
                 {"Varnelo_2012-08-27-12-00-00.nmea", bytes({d2, d2g})}};

    QTest::newRow("only GPGGA: named after the first-day marker")
        << QStringList{a, b, c}
        << Files{{"Varnelo_1998-01-01-00-01-02.nmea", bytes({a, b, c})}};
    QTest::newRow("no data at all: one empty file")
        << QStringList{} << Files{{"Varnelo_1998-01-01-00-01-02.nmea", QByteArray()}};

    // The cutting at "$": text before the first is dropped, "$$" gives an
    // empty sentence, which is rejected; empty lines are data without any.
    QTest::newRow("several sentences a line")
        << QStringList{"junk" + a + rmcD + "$", "", b + "$$" + c}
        << Files{{"Varnelo_2012-08-27-23-59-59.nmea", bytes({a, rmcD, b, c})}};

    const QString nineCharTime = QStringLiteral("$GPRMC,235959.00,A,4807.038,N,01131.000,E,022.4,084.4,280812,003.1,W,A*00");
    const QString elevenCommas = QStringLiteral("$GPRMC,235959.000,A,4807.038,N,01131.000,E,022.4,084.4,280812,003.1,W*00");
    const QString gnrmc = QStringLiteral("$GNRMC,235959.000,A,4807.038,N,01131.000,E,022.4,084.4,280812,003.1,W,A*00");
    const QString gngga = QStringLiteral("$GNGGA,235959.000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00");
    const QString gsa = QStringLiteral("$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39");
    const QString hpr = QStringLiteral("$PTNTHPR,85.9,N,-0.9,N,0.8,N,A*20");
    const QString oneHash = QStringLiteral("$PMARK,#7*00");
    const QString twoHash = QStringLiteral("$PMARK,#7#8*00");
    QTest::newRow("only the accepted shapes reach a file")
        << QStringList{rmcD, nineCharTime, elevenCommas, gnrmc, gngga, gsa, hpr, oneHash, twoHash, b}
        << Files{{"Varnelo_2012-08-27-23-59-59.nmea", bytes({rmcD, hpr, oneHash, b})}};

    // A GPRMC whose date is no date stays with the day being collected, and
    // no file goes without a date in its name.
    const QString noDate = QStringLiteral("$GPRMC,120000.000,A,4807.038,N,01131.000,E,022.4,084.4,000000,003.1,W,A*00");
    QTest::newRow("a fix without a valid date stays with its day")
        << QStringList{d1, noDate, d1g, rmcE}
        << Files{{"Varnelo_2012-08-27-10-00-00.nmea", bytes({d1, noDate, d1g})},
                 {"Varnelo_2012-08-28-00-00-00.nmea", bytes({rmcE})}};
    QTest::newRow("a fix without a valid date first")
        << QStringList{noDate, a, d1}
        << Files{{"Varnelo_2012-08-27-10-00-00.nmea", bytes({noDate, a, d1})}};

    // Bytes above 0x7F come back as they went.
    const QString latin1 = QString::fromLatin1("$PMARK,caf\xe9 #1 \xb0\xff*00");
    QTest::newRow("bytes above 0x7F")
        << QStringList{latin1, rmcD}
        << Files{{"Varnelo_2012-08-27-23-59-59.nmea", bytes({latin1, rmcD})}};
}

void TestDownload::daySplit()
{
    QFETCH(QStringList, lines);
    QFETCH(Files, files);
    Rig rig;
    rig.setLines(lines);
    QVERIFY(rig.download());
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
    const Files got = rig.files();
    QVERIFY2(got.keys() == files.keys(), qPrintable(describe(got)));
    for (auto it = files.begin(); it != files.end(); ++it)
        QCOMPARE(got[it.key()], it.value());
}

// Three days as the logger records them: the exchange at both speeds, the
// progress dialog, the files, the end message.
void TestDownload::multiDayTrack()
{
    Rig rig;
    const auto track = nmea::track(utc(27, 22, 0, 0), 2 * 24 * 60 + 30, 60); // 27th to 29th
    rig.setLines(track);
    QVERIFY(rig.download());

    const auto commands = rig.sim.commands();
    QCOMPARE(commands.size(), size_t(3));
    QCOMPARE(commands[0].text, std::string("#ver\n"));
    QCOMPARE(commands[0].baud, 4800u);
    QCOMPARE(commands[1].text, std::string("#down\n"));
    QCOMPARE(commands[1].baud, 4800u);
    QCOMPARE(commands[2].text, std::string("#down\n"));
    QCOMPARE(commands[2].baud, 115200u);

    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
    const QList<ShownDialog> shown = dialogsOf(rig.dialogs);
    QCOMPARE(shown.first().kind, QStringLiteral("progress"));
    QCOMPARE(shown.first().text, QStringLiteral("Data download is in progress."));
    QCOMPARE(shown.first().title, QStringLiteral("Varnelo Utility"));
    const ShownDialog end = shown.last();
    QCOMPARE(end.title, QStringLiteral(" "));
    QCOMPARE(end.icon, QMessageBox::Information);
    QCOMPARE(end.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!MainWindowProbe::isDownloading(rig.w()));
    QCOMPARE(MainWindowProbe::expectedBytes(rig.w()), 0);
    // The sentence list gives its memory back; it would otherwise stay for
    // the window's life, as large as the largest download.
    QCOMPARE(MainWindowProbe::sentenceCapacity(rig.w()), qsizetype(0));
    QTRY_VERIFY(rig.w().findChildren<QProgressDialog *>().isEmpty());

    // Day 27 from its first fix at 22:00 up to the GPGGA of 28th 00:00:00
    // (sent ahead of that fix's GPRMC); day 28 from its GPRMC to the GPGGA
    // of the 29th; the rest to the end.
    const auto from = [&](std::size_t i, std::size_t j) {
        QByteArray out;
        for (std::size_t k = i; k < j; ++k)
            out += QByteArray::fromStdString(track[k]) + "\r\n";
        return out;
    };
    const std::size_t day28 = 2 * 120 + 1, day29 = day28 + 2 * 24 * 60;
    const Files got = rig.files();
    QCOMPARE(got.keys(), (QStringList{"Varnelo_2012-08-27-22-00-00.nmea", "Varnelo_2012-08-28-00-00-00.nmea",
                                      "Varnelo_2012-08-29-00-00-00.nmea"}));
    QVERIFY(got["Varnelo_2012-08-27-22-00-00.nmea"] == from(0, day28));
    QVERIFY(got["Varnelo_2012-08-28-00-00-00.nmea"] == from(day28, day29));
    QVERIFY(got["Varnelo_2012-08-29-00-00-00.nmea"] == from(day29, track.size()));
}

void TestDownload::sameMemoryTwice()
{
    Rig rig;
    rig.setLines(nmea::track(utc(27, 23, 58, 0), 200, 2));
    QVERIFY(rig.download());
    const Files first = rig.files();
    QCOMPARE(first.size(), 2);
    QVERIFY(rig.download());
    QCOMPARE(rig.files(), first);
    QCOMPARE(rig.dialogs.texts(), QStringList(2, kFinished));
}

// A logger that repeats its end marker while "Data save finished!" is still
// open: the first repeat saves the last day again, the same bytes, and opens
// no second box; a further one finds no transfer and says so over the first.
void TestDownload::endRepeatedWhileItsBoxIsOpen()
{
    Rig rig;
    const auto track = nmea::track(utc(27, 23, 59, 0), 120, 1); // two days
    auto sent = track;
    sent.insert(sent.end(), 2, "#downcomplete"); // the logger's own follows
    rig.setLines(sent);
    rig.dialogs.holdAnswersUntil([&] { return rig.dialogs.texts().size() >= 2; }, 10000);
    SyncFault syncs(0);
    rig.click();
    QTRY_VERIFY(!rig.dialogs.holding() && DialogWatcher::boxesOpen() == 0);
    QCOMPARE(rig.dialogs.texts(), (QStringList{kFinished, kNoData}));
    QCOMPARE(rig.dialogs.mostBoxesOpen(), 2);
    QVERIFY(rig.filesHold(track));
    QCOMPARE(syncs.calls(), 3); // the two days, then the last one again
    QVERIFY(!MainWindowProbe::progressDialog(rig.w()));
}

void TestDownload::noDataDownload()
{
    Rig rig;
    // An end line with no announcement, in another letter case.
    invokeLine(rig.w(), QStringLiteral("$GPGGA,1#DOWNComplete"));
    QCOMPARE(rig.dialogs.texts(), QStringList{kNoData});
    const ShownDialog box = dialogsOf(rig.dialogs).last();
    QCOMPARE(box.title, QStringLiteral(" "));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(rig.files().isEmpty());

    // Also after a "#connect" opened the progress dialog: it is closed.
    invokeLine(rig.w(), QStringLiteral("#connect"));
    QVERIFY(MainWindowProbe::progressDialog(rig.w()));
    invokeLine(rig.w(), QStringLiteral("#downcomplete"));
    QVERIFY(!MainWindowProbe::progressDialog(rig.w()));
    QCOMPARE(rig.dialogs.texts(), QStringList(2, kNoData));
    QVERIFY(rig.files().isEmpty());
}

// "#download" with no "#connect" and no progress dialog: collected all the
// same; with a count so large the estimate is capped, and data after an
// estimate of 0 or less ignored.
void TestDownload::downloadWithoutConnectIsCollected()
{
    Rig rig;
    const QString fix = qs(nmea::rmc(utc(27, 9, 0, 0)));
    invokeLine(rig.w(), QStringLiteral("#download7fffffff"));
    QCOMPARE(MainWindowProbe::expectedBytes(rig.w()), std::numeric_limits<int>::max());
    invokeLine(rig.w(), fix);
    invokeLine(rig.w(), QStringLiteral("#downcomplete"));
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
    QCOMPARE(rig.files(), (Files{{"Varnelo_2012-08-27-09-00-00.nmea", bytes({fix})}}));
}

void TestDownload::missingFolderAsksForOne()
{
    Rig rig;
    rig.setFolder(QStringLiteral("c:"));
    rig.setLines(nmea::track(utc(27, 9, 0, 0), 3, 1));
    rig.dialogs.queueFileAnswer(rig.folder.path());
    QVERIFY(rig.download());

    const QList<ShownDialog> shown = dialogsOf(rig.dialogs);
    QCOMPARE(shown.first().kind, QStringLiteral("file"));
    QCOMPARE(shown.first().title, QStringLiteral("Open Directory"));
    QCOMPARE(shown.first().text, QStringLiteral("/home"));
    QCOMPARE(rig.folderBox()->currentIndex(), 0);
    QCOMPARE(rig.folderBox()->itemText(0), rig.folder.path());
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
    QCOMPARE(rig.files().keys(), QStringList{"Varnelo_2012-08-27-09-00-00.nmea"});
    // The question came after Check Info and before any "#down".
    QCOMPARE(rig.sim.commands().size(), size_t(3));
}

void TestDownload::cancelledFolderSendsNothing()
{
    Rig rig;
    rig.setFolder(QString());
    rig.click();
    QCOMPARE(dialogsOf(rig.dialogs).size(), 1);
    QCOMPARE(dialogsOf(rig.dialogs).first().kind, QStringLiteral("file"));
    letTheLineSettle(300);
    const auto commands = rig.sim.commands();
    QCOMPARE(commands.size(), size_t(1));
    QCOMPARE(commands[0].text, std::string("#ver\n"));
    QCOMPARE(rig.folderBox()->count(), 1);
}

void TestDownload::browseButton()
{
    Rig rig;
    QToolButton *browse = widget<QToolButton>(rig.w(), "toolButton_BrowseFolder");
    QTemporaryDir other;

    // Starts in the folder the box names when it exists.
    rig.dialogs.queueFileAnswer(other.path());
    browse->click();
    QCOMPARE(dialogsOf(rig.dialogs).last().text, rig.folder.path());
    QCOMPARE(dialogsOf(rig.dialogs).last().title, QStringLiteral("Open Directory"));
    QCOMPARE(rig.folderBox()->currentText(), other.path());
    QCOMPARE(rig.folderBox()->currentIndex(), 0);

    // The same folder again is listed again, first and current.
    rig.dialogs.queueFileAnswer(other.path());
    browse->click();
    QCOMPARE(rig.folderBox()->itemText(0), other.path());
    QCOMPARE(rig.folderBox()->itemText(1), other.path());
    QCOMPARE(rig.folderBox()->currentIndex(), 0);

    // A box naming nothing that exists: the dialog starts at "c:\". A
    // cancelled dialog changes nothing.
    rig.setFolder(QStringLiteral("/no/such/folder"));
    const int items = rig.folderBox()->count();
    browse->click();
    QCOMPARE(dialogsOf(rig.dialogs).last().fileAnswer, QString());
    QCOMPARE(rig.folderBox()->count(), items);
    QCOMPARE(rig.folderBox()->currentText(), QStringLiteral("/no/such/folder"));
    QVERIFY(rig.sim.commands().empty());
}

// At the line's own pace the dialog shows, its bar moves on, and the main
// window still repaints while the lines come.
void TestDownload::progressAdvancesWhileTheWindowPaints()
{
    Rig rig;
    rig.setLines(nmea::track(utc(27, 9, 0, 0), 800, 1)); // about 120 KB: 1 s at 115200
    rig.sim.setDownloadPace(115200);

    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;

    rig.click();
    QTRY_VERIFY(MainWindowProbe::isDownloading(rig.w()));
    const QPointer<QProgressDialog> pd = MainWindowProbe::progressDialog(rig.w());
    QVERIFY(pd);
    QLabel *label = widget<QLabel>(rig.w(), "version_label");
    label->installEventFilter(&counter);
    QList<int> values;
    while (MainWindowProbe::isDownloading(rig.w()) && values.size() < 200) {
        QTest::qWait(20);
        if (pd && MainWindowProbe::progressDialog(rig.w()) == pd.data() && pd->isVisible())
            values << pd->value();
        label->update();
    }
    QVERIFY2(values.size() >= 10, qPrintable(QString::number(values.size())));
    QVERIFY(values.last() > values.first());
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    QVERIFY2(counter.paints >= 5, qPrintable(QString::number(counter.paints)));
    QTRY_COMPARE(rig.dialogs.texts(), QStringList{kFinished});
}

// An estimate met exactly: the dialog resets and hides itself, the transfer
// goes on; too small an estimate leaves the bar where it was.
void TestDownload::progressDialogAtItsMaximum()
{
    Rig rig;
    invokeLine(rig.w(), QStringLiteral("#connect"));
    // Guarded: a dialog the window lets go of, or never shows, fails the test
    // and says so.
    QPointer<QProgressDialog> pd = MainWindowProbe::progressDialog(rig.w());
    QVERIFY2(pd && pd->isVisible(), "\"#connect\" shows no progress dialog");
    QCOMPARE(pd->maximum(), 100);
    invokeLine(rig.w(), QStringLiteral("#download1")); // 255 + 20480
    QVERIFY2(pd, "the dialog went at \"#download1\"");
    QCOMPARE(pd->maximum(), 20735);
    const QString fix = qs(nmea::rmc(utc(27, 9, 0, 0)));
    invokeLine(rig.w(), fix);
    QVERIFY2(pd, "the dialog went at the first data line");
    QCOMPARE(pd->value(), fix.size() + 2);
    // 20735 in all, this line's "\r\n" included.
    invokeLine(rig.w(), QString(20735 - (fix.size() + 2) - 2, u'x'));
    QVERIFY2(pd, "the dialog went at its maximum");
    QVERIFY(!pd->isVisible());
    QCOMPARE(MainWindowProbe::progressDialog(rig.w()), pd.data()); // still held
    const QString more = qs(nmea::gga(utc(27, 9, 0, 1)));
    invokeLine(rig.w(), more);
    QVERIFY2(pd, "the dialog went above its maximum");
    QVERIFY(!pd->isVisible());
    invokeLine(rig.w(), QStringLiteral("#downcomplete"));
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
    QCOMPARE(rig.files(), (Files{{"Varnelo_2012-08-27-09-00-00.nmea", bytes({fix, more})}}));

    // Over the top at once: the bar stays at the last value that fitted,
    // also when that one came too soon after the one before to be drawn.
    invokeLine(rig.w(), QStringLiteral("#connect"));
    pd = MainWindowProbe::progressDialog(rig.w());
    QVERIFY2(pd && pd->isVisible(), "a \"#connect\" after a finished download shows no progress dialog");
    invokeLine(rig.w(), QStringLiteral("#download0"));
    invokeLine(rig.w(), QString(1000, u'x'));
    invokeLine(rig.w(), QString(500, u'x'));
    invokeLine(rig.w(), QString(30000, u'x'));
    QVERIFY2(pd, "the dialog went above its maximum");
    QCOMPARE(pd->value(), 1504);
    QVERIFY(pd->isVisible());
    invokeLine(rig.w(), QString(10, u'x'));
    QVERIFY2(pd, "the dialog went above its maximum");
    QCOMPARE(pd->value(), 1504);
}

// The dialog's value update serves pending events, as a modal progress dialog
// does once it is up: the end of the transfer, queued behind a data line, is
// handled inside that line's update, and the dialog stays valid until the
// update has returned.
void TestDownload::endHandledInsideTheProgressUpdate()
{
    Rig rig;
    invokeLine(rig.w(), QStringLiteral("#connect"));
    QPointer<QProgressDialog> pd = MainWindowProbe::progressDialog(rig.w());
    invokeLine(rig.w(), QStringLiteral("#download10"));
    const QString fix = qs(nmea::rmc(utc(27, 9, 0, 0)));
    const QString next = qs(nmea::gga(utc(27, 9, 0, 1)));
    invokeLine(rig.w(), fix);
    QTest::qSleep(60); // the next line's value is due
    QMetaObject::invokeMethod(&rig.w(), "onLineReceived", Qt::QueuedConnection,
                              Q_ARG(QString, QStringLiteral("#downcomplete")));
    invokeLine(rig.w(), next);
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
    QVERIFY(!MainWindowProbe::progressDialog(rig.w()));
    QVERIFY(pd);
    QTRY_VERIFY(!pd);
    QCOMPARE(rig.files(), (Files{{"Varnelo_2012-08-27-09-00-00.nmea", bytes({fix, next})}}));
}

// The logger dies in the middle of the second day. The first day's file is
// on disk, whole; the second day, cut off, leaves nothing behind.
struct CutMidway
{
    std::vector<std::string> track = nmea::track(utc(27, 23, 0, 0), 120, 60); // 23:00 to 00:59
    // The GPRMC of 28th 00:00 ends the 27th; the cut falls in the middle of
    // the line after the next.
    std::size_t day28 = 2 * 60 + 1;
    long long cut = (long long)(nmea::wireSize({track.begin(), track.begin() + day28 + 2}) + 20);

    void start(Rig &rig, bool hangUp) const
    {
        rig.setLines(track);
        if (hangUp)
            rig.sim.setHangUpAfterDataBytes(cut);
        else
            rig.sim.setStopAfterDataBytes(cut);
        rig.click();
    }

    Files day27() const
    {
        QByteArray bytes;
        for (std::size_t k = 0; k < day28; ++k)
            bytes += QByteArray::fromStdString(track[k]) + "\r\n";
        return Files{{"Varnelo_2012-08-27-23-00-00.nmea", bytes}};
    }
};

void TestDownload::loggerStopsMidwayTimesOut()
{
    Rig rig;
    CutMidway cut;
    cut.start(rig, false);
    QTRY_COMPARE_WITH_TIMEOUT(rig.files(), cut.day27(), 20000);
    // The lines up to the cut, and none after them.
    QTRY_VERIFY(MainWindowProbe::sentences(rig.w()).size() >= qsizetype(cut.day28 + 2));
    QTest::qWait(300);
    QVERIFY(MainWindowProbe::isDownloading(rig.w()));
    QCOMPARE(MainWindowProbe::sentences(rig.w()).size(), qsizetype(cut.day28 + 2));

    // About 10 s of silence.
    MainWindowProbe::tick(rig.w(), 51);
    QTRY_VERIFY(!MainWindowProbe::progressDialog(rig.w()));
    QCOMPARE(rig.dialogs.texts(), QStringList{kTimeOut});
    QVERIFY(!MainWindowProbe::isDownloading(rig.w()));
    QCOMPARE(MainWindowProbe::sentenceCapacity(rig.w()), qsizetype(0));
    QTest::qWait(200);
    QCOMPARE(rig.files(), cut.day27());
}

void TestDownload::hangUpMidwayKeepsTheEndedDays()
{
    Rig rig;
    CutMidway cut;
    cut.start(rig, true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.isHungUp(), 20000);
    QTRY_COMPARE(rig.files(), cut.day27());
    QTRY_VERIFY(MainWindowProbe::sentences(rig.w()).size() >= qsizetype(cut.day28 + 2));
    QTest::qWait(300);
    QCOMPARE(MainWindowProbe::sentences(rig.w()).size(), qsizetype(cut.day28 + 2));
    QCOMPARE(rig.files(), cut.day27());
    QVERIFY(!rig.dialogs.texts().contains(kFinished));

    // A hung-up line brings no reply either: about 10 s later the wait ends,
    // after the re-open of the gone line has failed.
    MainWindowProbe::tick(rig.w(), 51);
    QTRY_VERIFY(!MainWindowProbe::progressDialog(rig.w()));
    QCOMPARE(rig.dialogs.texts(), (QStringList{QStringLiteral("Please check the usb cable."), kTimeOut}));
    QVERIFY(!MainWindowProbe::isDownloading(rig.w()));
    QCOMPARE(rig.files(), cut.day27());
}

void TestDownload::unpluggedMidwayEndsTheTransfer()
{
    // The logger taken away in the middle: the refresh finds no logger, and
    // the transfer ends with the cable message instead of leaving its dialog
    // over the window.
    Rig rig;
    CutMidway cut;
    cut.start(rig, true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.isHungUp(), 20000);
    QTRY_COMPARE(rig.files(), cut.day27());
    rig.ports.setPorts({});
    QTRY_VERIFY_WITH_TIMEOUT(!MainWindowProbe::progressDialog(rig.w()), 10000);
    QCOMPARE(rig.dialogs.texts(), QStringList{QStringLiteral("Please check the usb cable.")});
    QVERIFY(!MainWindowProbe::isDownloading(rig.w()));
    QVERIFY(MainWindowProbe::sentences(rig.w()).isEmpty());
    QVERIFY(!MainWindowProbe::portOpen(rig.w()));
    // The user has been told; no time-out follows on the closed port.
    MainWindowProbe::tick(rig.w(), 60);
    QCOMPARE(rig.dialogs.texts().size(), 1);
    QCOMPARE(rig.files(), cut.day27());
}

// The logger gone while another is plugged in: the transfer ends with the
// cable message, and the window goes on with the logger that is left.
void TestDownload::anotherLoggerLeftWhenOursIsUnplugged()
{
    Rig rig;
    SimulatedLogger other;
    rig.setLines(nmea::track(utc(27, 9, 0, 0), 600, 1));
    rig.sim.setDownloadPace(11520);
    rig.click();
    QTRY_VERIFY(MainWindowProbe::isDownloading(rig.w()));
    rig.ports.setPorts({loggerPort(other)});
    QTRY_VERIFY_WITH_TIMEOUT(!MainWindowProbe::progressDialog(rig.w()), 10000);
    QCOMPARE(rig.dialogs.texts(), QStringList{QStringLiteral("Please check the usb cable.")});
    QVERIFY(!MainWindowProbe::isDownloading(rig.w()));
    QVERIFY(other.waitForCommands(1, 5000));
    QCOMPARE(other.commands()[0].text, std::string("#ver\n"));
    QCOMPARE(other.commands()[0].baud, 4800u);
}

// A device of another vendor plugged in and out during a download: the list
// is refreshed, but the transfer's port is neither re-opened nor written
// to, and every line is saved.
void TestDownload::otherDevicesLeaveTheTransferAlone()
{
    Rig rig;
    QSignalSpy plugged(MainWindowProbe::enumerator(rig.w()), &QextSerialEnumerator::deviceDiscovered);
    QSignalSpy unplugged(MainWindowProbe::enumerator(rig.w()), &QextSerialEnumerator::deviceRemoved);
    const auto track = rig.startPacedDownload();
    QVERIFY(!track.empty());
    rig.ports.addPort(QStringLiteral("/dev/ttyS9"), 0x1a86, 0x7523, QStringLiteral("other"));
    QTRY_COMPARE(plugged.size(), qsizetype(1));
    rig.ports.removePort(QStringLiteral("/dev/ttyS9"));
    QTRY_COMPARE(unplugged.size(), qsizetype(1));
    QVERIFY(QTest::qWaitFor([&] { return !rig.dialogs.texts().isEmpty(); }, 20000));
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
    QCOMPARE(widget<QComboBox>(rig.w(), "portName_comboBox")->currentText(),
             QStringLiteral("    ") + QString::fromStdString(rig.sim.devicePath()));

    QCOMPARE(commandsAtSpeed(rig.sim), (std::vector<std::string>{"#ver\n@4800", "#down\n@4800", "#down\n@115200"}));
    QVERIFY(rig.filesHold(track));
    QCOMPARE(rig.files().size(), 2);
}

// A second copy of the program started while a download runs: the port is
// the first copy's alone. The second shows the cable box and its log says
// why, nothing of it reaches the line, and the download ends as usual.
void TestDownload::secondCopyLeavesTheTransferAlone()
{
    Rig rig;
    const auto track = rig.startPacedDownload();
    QVERIFY(!track.empty());

    QTemporaryDir workdir;
    QVERIFY(workdir.isValid());
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARNELO_PORTS_FILE"), rig.ports.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("varnelo.window.debug=true"));
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(workdir.path());
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(TESTBENCH_PATH), QStringList());
    QVERIFY(second.waitForStarted());
    struct Stop {
        QProcess &p;
        ~Stop()
        {
            p.terminate();
            if (!p.waitForFinished(10000))
                p.kill();
        }
    } stop{second};

    // This copy's event loop stands still until the second has tried the
    // port, so the download cannot end first however slowly the second
    // starts; the reader goes on taking the lines meanwhile.
    const QByteArray failed = "open port failed !!\n";
    QByteArray log;
    QByteArray reason;
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && !log.contains("open port finish !!")) {
        const qsizetype at = log.indexOf(failed);
        const qsizetype end = at < 0 ? -1 : log.indexOf('\n', at + failed.size());
        if (end >= 0) {
            reason = log.mid(at + failed.size(), end - at - failed.size());
            break;
        }
        if (!second.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))
            && second.state() != QProcess::Running)
            break;
        log += second.readAll();
    }
    const bool stillDownloading = MainWindowProbe::isDownloading(rig.w());

    QVERIFY(QTest::qWaitFor([&] { return !rig.dialogs.texts().isEmpty(); }, 20000));
    QCOMPARE(commandsAtSpeed(rig.sim), (std::vector<std::string>{"#ver\n@4800", "#down\n@4800", "#down\n@115200"}));
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
    QVERIFY(rig.filesHold(track));

    QVERIFY(stillDownloading);
    QVERIFY2(reason.contains("Port in use by another program"), log.constData());
    // The second waits in its cable box all the while.
    log += second.readAll();
    QVERIFY2(!log.contains("open port finish !!"), log.constData());
    QCOMPARE(second.state(), QProcess::Running);
}

// A read of the port fails (a transient fault) while the logger goes on
// sending: the lines still keep the wait alive, the end still ends it, and
// no time-out follows the success.
void TestDownload::portInErrorWhileTheLoggerAnswers()
{
    Rig rig;
    const auto track = rig.startPacedDownload();
    QVERIFY(!track.empty());
    const QString device = QString::fromStdString(rig.sim.devicePath());
    QVERIFY(QTest::qWaitFor([&] {
        interruptPortRead(device);
        return MainWindowProbe::portInError(rig.w());
    }, 5000));
    QVERIFY(MainWindowProbe::isDownloading(rig.w()));

    // The watchdog's ticks, far faster than the timer's: five for each batch
    // of lines the window takes, however slowly they come.
    QElapsedTimer elapsed;
    elapsed.start();
    qsizetype taken = MainWindowProbe::sentences(rig.w()).size();
    while (rig.dialogs.texts().isEmpty() && elapsed.elapsed() < 20000) {
        QTest::qWait(10);
        const qsizetype now = MainWindowProbe::sentences(rig.w()).size();
        if (now != taken) {
            taken = now;
            MainWindowProbe::tick(rig.w(), 5);
        }
    }
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
    QCOMPARE(MainWindowProbe::workState(rig.w()), QStringLiteral("complete"));
    MainWindowProbe::tick(rig.w(), 75);
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});

    QVERIFY(rig.filesHold(track));
}

// The end of the transfer was read, but its queued delivery had not run yet
// when the last tick came: it is the end that counts, not a time-out.
void TestDownload::endQueuedAgainstTheLastTick()
{
    Rig rig;
    const QString fix = qs(nmea::rmc(utc(27, 9, 0, 0)));
    invokeLine(rig.w(), QStringLiteral("#connect"));
    invokeLine(rig.w(), QStringLiteral("#download1"));
    invokeLine(rig.w(), fix);
    QProgressBar *count = widget<QProgressBar>(rig.w(), "progressBar_MaxTimeOut");
    MainWindowProbe::tick(rig.w(), 50);
    QCOMPARE(count->value(), 49);
    // As the reader hands a line to the window: a queued call.
    QMetaObject::invokeMethod(&rig.w(), "onLineReceived", Qt::QueuedConnection,
                              Q_ARG(QString, QStringLiteral("#downcomplete")));
    MainWindowProbe::tick(rig.w());
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
    QCOMPARE(rig.files(), (Files{{"Varnelo_2012-08-27-09-00-00.nmea", bytes({fix})}}));
    MainWindowProbe::tick(rig.w(), 60);
    QTest::qWait(50);
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
}

// A "#connect" in the middle starts the handshake again and empties the
// day in progress; at the end that empty day must not wipe out a file of
// its name saved before.
void TestDownload::unsolicitedConnectKeepsAnEarlierDay()
{
    Rig rig;
    const QString name = QStringLiteral("Varnelo_2012-08-27-09-00-00.nmea");
    QFile earlier(rig.folder.filePath(name));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write(bytes({qs(nmea::rmc(utc(27, 9, 0, 0))), qs(nmea::gga(utc(27, 9, 0, 0)))}));
    earlier.close();
    const Files before = rig.files();

    invokeLine(rig.w(), QStringLiteral("#connect"));
    invokeLine(rig.w(), QStringLiteral("#download1"));
    invokeLine(rig.w(), qs(nmea::rmc(utc(27, 9, 0, 0))));
    invokeLine(rig.w(), QStringLiteral("#connect"));
    invokeLine(rig.w(), QStringLiteral("#downcomplete"));
    QCOMPARE(rig.files(), before);
}

// A second "#connect" during a transfer: the days start again from the
// sentences that follow its "#download", named after its own first fix.
void TestDownload::secondConnectStartsTheDaysAfresh()
{
    Rig rig;
    const QString d27 = qs(nmea::rmc(utc(27, 23, 59, 59)));
    const QString d28 = qs(nmea::rmc(utc(28, 0, 0, 0)));
    const QString again = qs(nmea::rmc(utc(28, 0, 0, 5)));
    invokeLine(rig.w(), QStringLiteral("#connect"));
    invokeLine(rig.w(), QStringLiteral("#download1"));
    invokeLine(rig.w(), d27);
    invokeLine(rig.w(), d28);
    invokeLine(rig.w(), QStringLiteral("#connect"));
    invokeLine(rig.w(), QStringLiteral("#download1"));
    invokeLine(rig.w(), again);
    invokeLine(rig.w(), QStringLiteral("#downcomplete"));
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
    QCOMPARE(rig.files(), (Files{{"Varnelo_2012-08-27-23-59-59.nmea", bytes({d27})},
                                 {"Varnelo_2012-08-28-00-00-05.nmea", bytes({again})}}));
}

// The logger gives its transfer up in the middle of the second of three UTC
// days and offers it again from its start: the files are those of one clean
// download, byte for byte.
void TestDownload::loggerStartingOverSavesOneCleanDownload()
{
    Rig rig;
    const auto track = nmea::track(utc(27, 23, 0, 0), 26 * 60, 60); // 27th 23:00 to 29th 00:59
    rig.setLines(track);
    QVERIFY(rig.download());
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
    const Files clean = rig.files();
    QCOMPARE(clean.size(), 3);

    QTemporaryDir again;
    rig.setFolder(again.path());
    rig.dialogs.clear();
    rig.sim.clear();
    const std::size_t halfway = 2 * (60 + 12 * 60); // the lines up to 28th 12:00
    rig.sim.setRestartAfterDataBytes((long long)nmea::wireSize({track.begin(), track.begin() + halfway}));
    QVERIFY(rig.download());
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
    QCOMPARE(commandsAtSpeed(rig.sim), (std::vector<std::string>{"#ver\n@4800", "#down\n@4800", "#down\n@115200", "#down\n@115200"}));
    const Files got = filesIn(again.path());
    QVERIFY2(got == clean, qPrintable(describe(got) + QStringLiteral(" against ") + describe(clean)));
}

// A count below zero announces a transfer all the same; the estimate only
// paces the dialog, and every line is saved.
void TestDownload::countBelowZeroSavesTheTrack()
{
    Rig rig;
    const auto track = nmea::track(utc(27, 23, 50, 0), 20 * 60, 1); // across midnight
    rig.setLines(track);
    rig.sim.setDownloadCountHex("-100");
    QVERIFY(rig.download());
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
    QCOMPARE(rig.files().size(), 2);
    QVERIFY(rig.filesHold(track));
}

void TestDownload::dataOnTheEndMarkersLine_data()
{
    QTest::addColumn<QStringList>("lines"); // the lines after "#download"
    QTest::addColumn<QByteArray>("saved");  // the day files joined in name order
    QTest::addColumn<int>("files");

    QStringList track;
    for (const std::string &l : nmea::track(utc(27, 23, 59, 58), 4, 1)) // across midnight
        track << qs(l);
    const QByteArray plain = bytes(track);

    // Sentences ended by CR alone: the whole track is one line, the marker at
    // its end. Each sentence keeps its CR, as received.
    QTest::newRow("sentences ending in CR alone")
        << QStringList{track.join(u'\r') + QStringLiteral("\r#downcomplete")}
        << QByteArray(plain).replace("\r\n", "\r\r\n") << 2;
    // The last sentence and the marker on one line; what follows the marker,
    // in any letter case, is no data.
    QStringList last = track;
    last.last() += QStringLiteral("#DownComplete") + qs(nmea::gga(utc(28, 0, 0, 5)));
    QTest::newRow("last sentence before the marker") << last << plain << 2;
}

void TestDownload::dataOnTheEndMarkersLine()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, saved);
    QFETCH(int, files);
    Rig rig;
    invokeLine(rig.w(), QStringLiteral("#connect"));
    invokeLine(rig.w(), QStringLiteral("#download1"));
    for (const QString &line : lines)
        invokeLine(rig.w(), line);
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
    const Files got = rig.files();
    QCOMPARE(got.size(), files);
    QByteArray joined;
    for (const QByteArray &day : got)
        joined += day;
    QCOMPARE(joined, saved);
}

// A data folder name that is a file passes the folder test, and then every
// day fails. The user, slow to close the first failure box, finds no second
// one stacked on it, never reads "Data save finished!", and the window goes
// on.
void TestDownload::folderFailingEveryDayOpensOneBoxAtATime()
{
    Rig rig;
    const QString notAFolder = rig.folder.filePath(QStringLiteral("track.txt"));
    QFile file(notAFolder);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("mine") == 4);
    file.close();
    rig.setFolder(notAFolder);
    rig.setLines(nmea::track(utc(1, 12, 0, 0), 300, 24 * 3600)); // a fix a day for 300 days
    QSignalSpy ends(&rig.w(), &MainWindow::found_downcomplete);

    // The boxes stay open until every line of the transfer was handled.
    rig.dialogs.holdAnswersUntil([&] { return !ends.isEmpty(); });
    rig.click();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.dialogs.holding() && DialogWatcher::boxesOpen() == 0, 60000);
    QCOMPARE(ends.size(), qsizetype(1));
    QVERIFY2(rig.dialogs.mostBoxesOpen() <= 2, qPrintable(QString::number(rig.dialogs.mostBoxesOpen())));

    QVERIFY2(toldSaveFailed(rig.dialogs.texts()), qPrintable(rig.dialogs.texts().join('|')));
    QVERIFY(!MainWindowProbe::progressDialog(rig.w()));
    QVERIFY(!MainWindowProbe::isDownloading(rig.w()));
    QCOMPARE(rig.files(), (Files{{"track.txt", "mine"}}));

    // Still at the user's service: a download into a real folder is saved.
    rig.setFolder(rig.folder.path());
    rig.setLines(nmea::track(utc(27, 9, 0, 0), 3, 1));
    const qsizetype told = rig.dialogs.texts().size();
    QVERIFY(rig.download());
    QCOMPARE(rig.dialogs.texts().mid(told), QStringList{kFinished});
}

namespace {

std::atomic<int> g_messages{0};

// A day file saved before, holding "saved before".
bool plantEarlier(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("saved before") == 12;
}

void countMessage(QtMsgType, const QMessageLogContext &, const QString &)
{
    ++g_messages;
}

} // namespace

// With the program's own logging rules a download writes a few lines for its
// commands and replies, and nothing for each line it carries.
void TestDownload::defaultLoggingWritesNothingPerLine()
{
    Rig rig;
    const auto track = nmea::track(utc(27, 9, 0, 0), 1000, 1); // 2000 lines
    rig.setLines(track);
    QLoggingCategory::setFilterRules(QString());
    g_messages = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countMessage);
    const bool ended = rig.download();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(kQuietRules);
    QVERIFY(ended);
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});
    QVERIFY2(g_messages < 100, qPrintable(QString::number(g_messages)));
}

void TestDownload::readOnlyFolderLosesNothing()
{
    Rig rig;
    rig.setLines(nmea::track(utc(27, 23, 58, 0), 200, 2)); // two days
    const QString earlier = rig.folder.filePath("Varnelo_2012-08-27-23-58-00.nmea");
    QVERIFY(plantEarlier(earlier));
    QVERIFY(QFile::setPermissions(rig.folder.path(), QFile::ReadOwner | QFile::ExeOwner));
    bool ended = false;
    {
        PermissionsHonoured honoured;
        QVERIFY(honoured.ok());
        ended = rig.download();
    }
    QFile::setPermissions(rig.folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(ended);

    // Both days failed; no success at the end.
    QVERIFY2(toldSaveFailed(rig.dialogs.texts()), qPrintable(rig.dialogs.texts().join('|')));
    const ShownDialog box = dialogsOf(rig.dialogs).last();
    QCOMPARE(box.title, QStringLiteral("  "));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Abort));
    QCOMPARE(rig.files(), (Files{{"Varnelo_2012-08-27-23-58-00.nmea", "saved before"}}));
    QVERIFY(!MainWindowProbe::progressDialog(rig.w()));

    // Each transfer is judged on its own: a good retry is told so.
    const qsizetype told = rig.dialogs.texts().size();
    QVERIFY(rig.download());
    QCOMPARE(rig.dialogs.texts().mid(told), QStringList{kFinished});
    QCOMPARE(rig.files().size(), 2);
}

// Days the disk did not take (every sync fails, as when the stick is
// pulled out) are not told as saved, and the earlier file stays.
void TestDownload::failedSyncLosesNothing()
{
    Rig rig;
    rig.setLines(nmea::track(utc(27, 23, 58, 0), 200, 2)); // two days
    const QString earlier = rig.folder.filePath("Varnelo_2012-08-27-23-58-00.nmea");
    QVERIFY(plantEarlier(earlier));
    bool ended = false;
    {
        SyncFault fault(EIO);
        ended = rig.download();
        QVERIFY(fault.calls() > 0);
    }
    QVERIFY(ended);
    QVERIFY2(toldSaveFailed(rig.dialogs.texts()), qPrintable(rig.dialogs.texts().join('|')));
    QCOMPARE(rig.files(), (Files{{"Varnelo_2012-08-27-23-58-00.nmea", "saved before"}}));
}

// A write that fails (here at the file size limit) leaves the earlier file
// of that name as it was; the next day is saved; the end says failed.
void TestDownload::failedWriteKeepsTheEarlierFile_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<int>("fixes");
    QTest::addColumn<int>("limit");
    // The 27th far over the limit: the failure shows while writing.
    QTest::newRow("on a write") << utc(27, 23, 40, 0) << 20 * 60 + 30 << 64 * 1024;
    // The 27th a few KB over: it shows only when the file is completed.
    QTest::newRow("on completing the file") << utc(27, 23, 59, 0) << 60 + 15 << 4 * 1024;
}

void TestDownload::failedWriteKeepsTheEarlierFile()
{
    QFETCH(QDateTime, start);
    QFETCH(int, fixes);
    QFETCH(int, limit);
    Rig rig;
    const auto track = nmea::track(start, fixes, 1);
    rig.setLines(track);
    const QString name = QStringLiteral("Varnelo_2012-08-27-%1.nmea").arg(start.toString("hh-mm-ss"));
    QVERIFY(plantEarlier(rig.folder.filePath(name)));

    rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = rlim_t(limit);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ended = rig.download();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(ended);

    QVERIFY2(toldSaveFailed(rig.dialogs.texts()), qPrintable(rig.dialogs.texts().join('|')));
    const Files got = rig.files();
    QCOMPARE(got.keys(), (QStringList{name, "Varnelo_2012-08-28-00-00-00.nmea"}));
    QCOMPARE(got[name], QByteArray("saved before"));
    const std::size_t day28 = std::size_t(2 * start.secsTo(utc(28, 0, 0, 0)) + 1);
    QByteArray rest;
    for (std::size_t k = day28; k < track.size(); ++k)
        rest += QByteArray::fromStdString(track[k]) + "\r\n";
    QVERIFY(got["Varnelo_2012-08-28-00-00-00.nmea"] == rest);
}

// An outside NMEA reader takes the files: every fix of a day, and the GPGGA
// of the next day's first fix, which comes ahead of that day's GPRMC.
void TestDownload::filesReadByGpsbabel()
{
    const QString gpsbabel = QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    QVERIFY2(!gpsbabel.isEmpty(), "gpsbabel is installed by scripts/deps");
    Rig rig;
    rig.setLines(nmea::track(utc(27, 23, 30, 0), 90, 30)); // 60 fixes on the 27th, 30 on the 28th
    QVERIFY(rig.download());

    const QList<QPair<QString, int>> expected = {{"Varnelo_2012-08-27-23-30-00.nmea", 60 + 1},
                                                 {"Varnelo_2012-08-28-00-00-00.nmea", 30}};
    QCOMPARE(rig.files().size(), expected.size());
    for (const auto &file : expected) {
        QProcess p;
        // It prints the fixes' times in local time; the dates read here are
        // the UTC ones the files are named after.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        p.setProcessEnvironment(env);
        p.start(gpsbabel, {"-t", "-i", "nmea", "-f", rig.folder.filePath(file.first), "-o", "unicsv", "-F", "-"});
        QVERIFY(p.waitForFinished(30000));
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(p.exitCode() == 0 && err.isEmpty(), err.constData());
        QByteArrayList rows = p.readAllStandardOutput().trimmed().split('\n');
        rows.removeFirst(); // the header
        QCOMPARE(rows.size(), file.second);
        QVERIFY2(rows.first().contains(file.first.mid(8, 10).replace('-', '/').toLatin1()), rows.first().constData());
    }
}

// Links planted in the data folder under two days' names, one to a file
// elsewhere and one dangling: each is replaced by its day's file, and
// nothing is written through them.
void TestDownload::linksUnderDayNamesAreReplaced()
{
    Rig rig;
    const auto track = nmea::track(utc(27, 23, 58, 0), 200, 2); // two days
    rig.setLines(track);
    QTemporaryDir elsewhere;
    QFile target(elsewhere.filePath("target"));
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("not the logger's");
    target.close();
    const QString day27 = QStringLiteral("Varnelo_2012-08-27-23-58-00.nmea");
    const QString day28 = QStringLiteral("Varnelo_2012-08-28-00-00-00.nmea");
    QVERIFY(QFile::link(target.fileName(), rig.folder.filePath(day27)));
    QVERIFY(QFile::link(elsewhere.filePath("missing"), rig.folder.filePath(day28)));
    QVERIFY(rig.download());
    QCOMPARE(rig.dialogs.texts(), QStringList{kFinished});

    for (const QString &name : {day27, day28})
        QVERIFY2(!QFileInfo(rig.folder.filePath(name)).isSymLink(), qPrintable(name));
    const auto from = [&](std::size_t i, std::size_t j) {
        QByteArray out;
        for (std::size_t k = i; k < j; ++k)
            out += QByteArray::fromStdString(track[k]) + "\r\n";
        return out;
    };
    const std::size_t day28Start = 2 * 60 + 1; // after the GPGGA of the 28th's first fix
    const Files got = rig.files();
    QCOMPARE(got.keys(), (QStringList{day27, day28}));
    QVERIFY(got[day27] == from(0, day28Start));
    QVERIFY(got[day28] == from(day28Start, track.size()));
    QCOMPARE(filesIn(elsewhere.path()), (Files{{"target", "not the logger's"}}));
}

QTEST_MAIN(TestDownload)
#include "tst_download.moc"

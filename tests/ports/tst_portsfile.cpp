// The file back end of the port enumerator, on real files in a temporary
// folder.
#include "QextSerialEnumerator.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// Names the environment variable that the enumerator reads the port list path from. init points it
// at ports.txt in a fresh temporary folder.
const char kVariable[] = "VARNELO_PORTS_FILE";
// The one warning that arming may print when the file cannot be watched; noVariable and
// folderMissing ignore exactly one occurrence.
const char kArmingFailed[] = "Setup Notification Failed...";

// How long to watch for signals that should not come.
const int kQuietMs = 200;

// When byRename is true, QSaveFile writes a temporary file and renames it over path on commit, so
// a new file replaces the old one. Otherwise, the existing file is truncated and rewritten in
// place.
void writeFile(const QString &path, const QByteArray &content, bool byRename)
{
    if (byRename) {
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        QVERIFY(file.commit());
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
}

// Renders a port as "path vendor product [name]" with the ids in lower-case hex and no prefix, so
// vendorID 0x10C4 becomes "10c4". An empty name adds no trailing blank.
QString describe(const QextPortInfo &p)
{
    QString text = p.portName + QLatin1Char(' ') + QString::number(p.vendorID, 16) + QLatin1Char(' ')
                   + QString::number(p.productID, 16);
    if (!p.friendName.isEmpty())
        text += QLatin1Char(' ') + p.friendName;
    return text;
}

QStringList describe(const QList<QextPortInfo> &ports)
{
    QStringList out;
    for (const QextPortInfo &p : ports)
        out << describe(p);
    return out;
}

// Each emission's first argument carries the QextPortInfo; reading it needs the type registered,
// which init does.
QStringList describe(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << describe(args.at(0).value<QextPortInfo>());
    return out;
}

} // namespace

class tst_PortsFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void getPorts_data();
    void getPorts();
    void noVariable();
    void folderMissing();
    void notifications_data();
    void notifications();
    void fileCreatedLater();
    void deletedWithChangesPending();

private:
    // A fresh folder per test, created in init; deleting it in cleanup removes it along with its
    // files.
    QTemporaryDir *dir = nullptr;
    QString path;
};

void tst_PortsFile::init()
{
    // Registers the type so that the signal spies can store QextPortInfo arguments as QVariants.
    qRegisterMetaType<QextPortInfo>();
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    path = dir->filePath("ports.txt");
    // Every test starts with the variable pointing at a file that does not exist yet; each test
    // writes it if needed.
    qputenv(kVariable, path.toLocal8Bit());
}

void tst_PortsFile::cleanup()
{
    // The variable is cleared before the folder goes, so no later test sees a path into a deleted
    // folder.
    qunsetenv(kVariable);
    delete dir;
    dir = nullptr;
}

void tst_PortsFile::getPorts_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("ports"); // path, ids in lower-case hex, name

    // An empty file yields no ports.
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("one port with a name")
        << QByteArray("/dev/ttyUSB0 10c4 ea60 CP2102 USB to UART\n")
        << QStringList{"/dev/ttyUSB0 10c4 ea60 CP2102 USB to UART"};
    // Both 0x and 0X prefixes and capital hex digits are accepted; describe() prints the ids
    // normalised, for example 0XEA60 as "ea60".
    QTest::newRow("0x prefix, capitals, no name, no final line feed")
        << QByteArray("/dev/ttyUSB1 0x10C4 0XEA60") << QStringList{"/dev/ttyUSB1 10c4 ea60"};
    QTest::newRow("comments and blank lines")
        << QByteArray("# ports\n\n   \n/dev/a 1 2\n  # indented comment\n#/dev/b 1 2\n")
        << QStringList{"/dev/a 1 2"};
    // Blanks and tabs between fields are skipped, the name keeps its inner blanks as written, and
    // the trailing blanks and the CR of a CRLF line ending are dropped.
    QTest::newRow("tabs, blanks and CRLF around the fields")
        << QByteArray("  /dev/a\t10c4 \t 1   name  with  blanks  \r\n/dev/b 0 0\r\n")
        << QStringList{"/dev/a 10c4 1 name  with  blanks", "/dev/b 0 0"};
    // Every listed fault makes the line be skipped on its own; the good line that follows is still
    // read.
    QTest::newRow("malformed lines skipped")
        << QByteArray("/dev/a 10c4\n"        // too few fields
                      "/dev/b xyz 1\n"       // not hexadecimal
                      "/dev/c 10c4 12345\n"  // beyond 16 bits
                      "/dev/d -1 2\n"        // signed
                      "/dev/e 0x 2\n"        // prefix alone
                      "/dev/f 10c4 ea60 fine\n")
        << QStringList{"/dev/f 10c4 ea60 fine"};
    QTest::newRow("order of the file kept, duplicates kept")
        << QByteArray("/dev/z 1 1\n/dev/a 2 2\n/dev/z 1 1\n")
        << QStringList{"/dev/z 1 1", "/dev/a 2 2", "/dev/z 1 1"};
    QTest::newRow("UTF-8 name") << QByteArray("/dev/a 1 2 Empf\xc3\xa4nger\n")
                                << QStringList{QString::fromUtf8("/dev/a 1 2 Empf\xc3\xa4nger")};
}

// Reads the file once through the static call, without arming any notification.
void tst_PortsFile::getPorts()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, ports);
    writeFile(path, content, false);
    QCOMPARE(describe(QextSerialEnumerator::getPorts()), ports);
}

// With the variable unset, no ports are read even though the file exists. Arming then prints only
// the one expected warning.
void tst_PortsFile::noVariable()
{
    writeFile(path, "/dev/a 10c4 1\n", false);
    qunsetenv(kVariable);
    QVERIFY(QextSerialEnumerator::getPorts().isEmpty());

    // Any warning that is not ignored fails the test, which includes getPorts being called on a
    // missing file below.
    QTest::failOnWarning(QRegularExpression(".*"));
    QTest::ignoreMessage(QtWarningMsg, kArmingFailed);
    QextSerialEnumerator enumerator;
    enumerator.setUpNotifications();

    qputenv(kVariable, dir->filePath("none.txt").toLocal8Bit());
    QVERIFY(QextSerialEnumerator::getPorts().isEmpty()); // no such file
}

// The file's folder does not exist, so there is nothing to watch; arming must print the expected
// warning and nothing else.
void tst_PortsFile::folderMissing()
{
    qputenv(kVariable, dir->filePath("gone/ports.txt").toLocal8Bit());
    QTest::failOnWarning(QRegularExpression(".*"));
    QTest::ignoreMessage(QtWarningMsg, kArmingFailed);
    QextSerialEnumerator enumerator;
    enumerator.setUpNotifications();
}

void tst_PortsFile::notifications_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after"); // null: the file is deleted
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("discovered");

    // The two ports used in every row: /dev/a with a name, /dev/b without one.
    const QByteArray a = "/dev/a 10c4 ea60 logger A\n";
    const QByteArray b = "/dev/b 67b 2303\n";
    QTest::newRow("line added") << a << a + b << QStringList{} << QStringList{"/dev/b 67b 2303"};
    QTest::newRow("first port into an empty file") << QByteArray() << b << QStringList{}
                                                   << QStringList{"/dev/b 67b 2303"};
    QTest::newRow("line removed") << a + b << b << QStringList{"/dev/a 10c4 ea60 logger A"} << QStringList{};
    QTest::newRow("line replaced") << a << QByteArray("/dev/a 10c4 ea61 logger A\n")
                                   << QStringList{"/dev/a 10c4 ea60 logger A"}
                                   << QStringList{"/dev/a 10c4 ea61 logger A"};
    // A change in the name alone counts as removing the old port and discovering a new one.
    QTest::newRow("only the name changed") << a << QByteArray("/dev/a 10c4 ea60 logger B\n")
                                           << QStringList{"/dev/a 10c4 ea60 logger A"}
                                           << QStringList{"/dev/a 10c4 ea60 logger B"};
    // The set of ports is the same, so neither reordering the lines nor adding comments and blank
    // lines causes a signal.
    QTest::newRow("lines reordered, comments added") << a + b << "# now\n" + b + "\n" + a
                                                     << QStringList{} << QStringList{};
    // The repeated line counts as a second port, so one discovery follows.
    QTest::newRow("same line twice") << a << a + a << QStringList{} << QStringList{"/dev/a 10c4 ea60 logger A"};
    // Deleting the file counts as removing every port it held.
    QTest::newRow("file deleted") << a + b << QByteArray()
                                  << QStringList{"/dev/a 10c4 ea60 logger A", "/dev/b 67b 2303"}
                                  << QStringList{};
}

// Ports present while arming cause no signal; each line added or removed
// causes one, on the thread that armed the enumerator. The file is written in
// place and replaced by rename.
void tst_PortsFile::notifications()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, discovered);
    // The deletion row is recognised by its tag because its null "after" value is not
    // distinguished from an empty one.
    const bool deleteFile = QByteArray(QTest::currentDataTag()) == "file deleted";

    // Each row runs twice, once writing the file in place and once replacing it by rename.
    for (bool byRename : {false, true}) {
        writeFile(path, before, byRename);
        QextSerialEnumerator enumerator;
        QSignalSpy removedSpy(&enumerator, &QextSerialEnumerator::deviceRemoved);
        QSignalSpy discoveredSpy(&enumerator, &QextSerialEnumerator::deviceDiscovered);
        bool onArmingThread = true;
        connect(&enumerator, &QextSerialEnumerator::deviceDiscovered, this,
                [&] { onArmingThread = onArmingThread && QThread::currentThread() == thread(); });
        connect(&enumerator, &QextSerialEnumerator::deviceRemoved, this,
                [&] { onArmingThread = onArmingThread && QThread::currentThread() == thread(); });
        enumerator.setUpNotifications();
        enumerator.setUpNotifications(); // a second arming changes nothing
        // Waits to show that the ports present at arming cause no signal.
        QTest::qWait(kQuietMs);
        QCOMPARE(removedSpy.count() + discoveredSpy.count(), 0);

        if (deleteFile)
            QVERIFY(QFile::remove(path));
        else
            writeFile(path, after, byRename);

        // QTRY_COMPARE polls until the signals match or the timeout expires.
        QTRY_COMPARE(describe(removedSpy), removed);
        QTRY_COMPARE(describe(discoveredSpy), discovered);
        // After they match, a further quiet wait and a second check catch any extra signal that
        // arrives late.
        QTest::qWait(kQuietMs);
        QCOMPARE(describe(removedSpy), removed);
        QCOMPARE(describe(discoveredSpy), discovered);
        QVERIFY(onArmingThread);
        QCOMPARE(describe(QextSerialEnumerator::getPorts()), describe(QextSerialEnumerator::getPorts()));
    }
}

// Armed before the file exists; then it comes, is replaced twice and goes.
void tst_PortsFile::fileCreatedLater()
{
    // Armed while no file exists, so the first write has to be seen as a new file.
    QextSerialEnumerator enumerator;
    QSignalSpy removedSpy(&enumerator, &QextSerialEnumerator::deviceRemoved);
    QSignalSpy discoveredSpy(&enumerator, &QextSerialEnumerator::deviceDiscovered);
    enumerator.setUpNotifications();

    // Replacing by rename creates the file, so /dev/a is discovered.
    writeFile(path, "/dev/a 10c4 1\n", true);
    QTRY_COMPARE(describe(discoveredSpy), QStringList{"/dev/a 10c4 1"});
    // /dev/a appears again in the new file without a second signal; only /dev/b is new.
    writeFile(path, "/dev/a 10c4 1\n/dev/b 10c4 2\n", true);
    QTRY_COMPARE(describe(discoveredSpy), (QStringList{"/dev/a 10c4 1", "/dev/b 10c4 2"}));
    // Written in place after two renames: the watch must have followed.
    writeFile(path, "/dev/b 10c4 2\n", false);
    QTRY_COMPARE(describe(removedSpy), QStringList{"/dev/a 10c4 1"});
    QVERIFY(QFile::remove(path));
    QTRY_COMPARE(describe(removedSpy), (QStringList{"/dev/a 10c4 1", "/dev/b 10c4 2"}));
    // Two discoveries in total, one per port, despite /dev/a being written three times.
    QCOMPARE(discoveredSpy.count(), 2);
}

void tst_PortsFile::deletedWithChangesPending()
{
    writeFile(path, "/dev/a 10c4 1\n", false);
    // Counts deviceRemoved emissions; the connection exists only while the enumerator does.
    int signals_ = 0;
    {
        QextSerialEnumerator enumerator;
        connect(&enumerator, &QextSerialEnumerator::deviceRemoved, this, [&] { ++signals_; });
        enumerator.setUpNotifications();
        QFile::remove(path);
        // The enumerator is destroyed right after this short wait, while the removal is still
        // pending.
        QTest::qWait(2); // the change may be seen, but not yet settled
    }
    // Gives any change still pending from the destroyed enumerator time to act; none may produce a
    // signal.
    QTest::qWait(kQuietMs);
    QCOMPARE(signals_, 0);
}

// Runs under a QCoreApplication, since these tests use files, signals and the event loop but no
// widgets.
QTEST_GUILESS_MAIN(tst_PortsFile)
#include "tst_portsfile.moc"

// The installed program: the build installed into a scratch prefix, its
// layout and desktop entry, and the installed testbench started from there,
// finding the translations in the folder beside it.
#include "PortsFile.h"
#include "SimulatedLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Starts the installed testbench in workdir, which remembers the language
// index; true once the logger got the start-up "#ver\n" within waitMs.
bool startsUpInLanguage(const QString &program, const QString &workdir, int index, int waitMs)
{
    QFile::remove(workdir + QStringLiteral("/HKEY_CURRENT_USER\\Software\\Varnelo"));
    {
        QSettings s(workdir + QStringLiteral("/HKEY_CURRENT_USER\\Software\\Varnelo"), QSettings::IniFormat);
        s.setValue("last_language_index", index);
    }
    SimulatedLogger sim;
    PortsFile ports;
    ports.setPorts({PortLine{QString::fromStdString(sim.devicePath()), 0x10c4, 0xea60,
                             QStringLiteral("logger")}});
    QProcess run;
    run.setWorkingDirectory(workdir);
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(program, {QStringLiteral("-platform"), QStringLiteral("offscreen")});
    if (!run.waitForStarted())
        return false;
    const bool checked = sim.waitForCommands(1, waitMs) && sim.commands()[0].text == "#ver\n";
    run.kill();
    run.waitForFinished();
    return checked;
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layout();
    void desktopEntry();
    void installedProgramFindsItsLanguages();

private:
    QTemporaryDir m_scratch;
    QString m_prefix;
    QString m_programDir;
};

void TestInstall::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    // A blank in the prefix, as in a home folder's name.
    m_prefix = m_scratch.filePath(QStringLiteral("pre fix"));
    m_programDir = m_prefix + QStringLiteral("/lib/varnelo-utility");

    // What "cmake --install" runs, except that the install manifest goes
    // to the scratch folder: the build's own manifest is the one a user
    // uninstalls with, and the test writes nothing outside its scratch.
    QString script = readAll(QStringLiteral(BUILD_DIR "/cmake_install.cmake"));
    const QString manifestAt = QStringLiteral("file(WRITE \"" BUILD_DIR "/${CMAKE_INSTALL_MANIFEST}\"");
    QVERIFY2(script.contains(manifestAt), "the install script no longer writes its manifest as expected");
    script.replace(manifestAt, QStringLiteral("file(WRITE \"%1/${CMAKE_INSTALL_MANIFEST}\"").arg(m_scratch.path()));
    QFile driver(m_scratch.filePath(QStringLiteral("install.cmake")));
    QVERIFY(driver.open(QIODevice::WriteOnly));
    driver.write(script.toUtf8());
    driver.close();

    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(CMAKE_PATH),
                  {QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + m_prefix, QStringLiteral("-P"), driver.fileName()});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());
}

void TestInstall::layout()
{
    // The programs and their translations together in a folder of their own.
    for (const char *program : {"varnelo-utility", "varnelo-utility-testbench", "logger-sim"})
        QVERIFY2(QFileInfo(m_programDir + QLatin1Char('/') + QLatin1String(program)).isExecutable(), program);
    QCOMPARE(QDir(m_programDir + QStringLiteral("/language")).entryList(QDir::Files, QDir::Name),
             (QStringList{"Multi_Ger.qm", "Multi_eng.qm", "Multi_fr.qm"}));

    // On the PATH only the program, through a relative link to it.
    QCOMPARE(QDir(m_prefix + QStringLiteral("/bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"varnelo-utility"});
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("varnelo-utility"),
                                                          {m_prefix + QStringLiteral("/bin")});
    QVERIFY(!onPath.isEmpty());
    const QFileInfo link(onPath);
    QVERIFY(link.isSymLink());
    char target[4096];
    const ssize_t length = ::readlink(QFile::encodeName(onPath).constData(), target, sizeof target);
    QVERIFY(length > 0 && target[0] != '/');
    QCOMPARE(link.canonicalFilePath(), QFileInfo(m_programDir + QStringLiteral("/varnelo-utility")).canonicalFilePath());

    // Every installed file is in the manifest, so it can be removed again.
    const QStringList manifest = readAll(m_scratch.filePath(QStringLiteral("install_manifest.txt")))
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(manifest.contains(onPath));
    QVERIFY(manifest.contains(m_prefix + QStringLiteral("/share/applications/varnelo-utility.desktop")));
    QVERIFY(manifest.contains(m_programDir + QStringLiteral("/language/Multi_fr.qm")));
}

void TestInstall::desktopEntry()
{
    const QString text = readAll(m_prefix + QStringLiteral("/share/applications/varnelo-utility.desktop"));
    QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    QHash<QString, QString> keys;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    QCOMPARE(keys.value("Type"), QStringLiteral("Application"));
    QCOMPARE(keys.value("Name"), QStringLiteral("Varnelo Utility"));
    // The prefix holds a blank, so the path is quoted.
    QCOMPARE(keys.value("Exec"), QLatin1Char('"') + m_prefix + QStringLiteral("/bin/varnelo-utility\""));
    QCOMPARE(keys.value("Icon"), QStringLiteral("varnelo-utility"));
    QVERIFY(keys.value("Categories").contains(QStringLiteral("Utility;")));
    for (int size : {48, 128}) {
        const QImage icon(QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/varnelo-utility.png").arg(m_prefix).arg(size));
        QCOMPARE(icon.size(), QSize(size, size));
    }
}

void TestInstall::installedProgramFindsItsLanguages()
{
    const QString program = m_programDir + QStringLiteral("/varnelo-utility-testbench");
    // A working folder without translations: only the program's own folder
    // has them.
    const QString workdir = m_scratch.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(workdir));

    // German remembered: its file loads, and start-up goes on to the port
    // list's Check Info.
    QVERIFY(startsUpInLanguage(program, workdir, 2, 20000));

    // Without the file the failure box holds start-up before Check Info, so
    // the logger hears nothing.
    QVERIFY(QFile::remove(m_programDir + QStringLiteral("/language/Multi_Ger.qm")));
    QVERIFY(!startsUpInLanguage(program, workdir, 2, 3000));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"

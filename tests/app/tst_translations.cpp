// The translation files against the texts the program really uses: lupdate
// reads the sources and forms as they stand, so a text added to the code
// without its translations fails here rather than showing up in English.
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Entry
{
    QString translation;
    QString type; // "", "unfinished", "vanished" or "obsolete"
};

using Key = QPair<QString, QString>; // context, source text
using TsFile = QHash<Key, Entry>;

TsFile readTs(const QString &path)
{
    TsFile out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QXmlStreamReader xml(&file);
    QString context, source;
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            source.clear();
            entry = Entry();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            entry.type = xml.attributes().value(QLatin1String("type")).toString();
            entry.translation = xml.readElementText();
            out.insert(Key(context, source), entry);
        }
    }
    if (xml.hasError())
        qFatal("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
    return out;
}

QString tsPath(const QString &name)
{
    return QStringLiteral(TS_DIR "/") + name + QStringLiteral(".ts");
}

const QStringList kFiles = {QStringLiteral("Multi_eng"), QStringLiteral("Multi_fr"),
                            QStringLiteral("Multi_Ger")};

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyUsedTextIsTranslated_data();
    void everyUsedTextIsTranslated();
    void changedWordsReadAlike_data();
    void changedWordsReadAlike();
    void translationsKeepMnemonicsAndBlanks_data();
    void translationsKeepMnemonicsAndBlanks();

private:
    QList<Key> m_used;
};

void TestTranslations::initTestCase()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString used = scratch.filePath(QStringLiteral("used.ts"));
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(LUPDATE_PATH),
                  {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                   QStringLiteral(APP_SOURCE_DIR), QStringLiteral("-ts"), used});
    QVERIFY2(lupdate.waitForFinished(60000), "lupdate did not finish");
    QVERIFY2(lupdate.exitCode() == 0, lupdate.readAll().constData());
    m_used = readTs(used).keys();
    std::sort(m_used.begin(), m_used.end());
    // A sanity check on the scan itself: the form, the language change and
    // the about box must all have been read.
    QVERIFY(m_used.contains(Key("MainWindow", "Data Saved Path :")));
    QVERIFY(m_used.contains(Key("MainWindow", "GPS Data Path :")));
    QVERIFY(m_used.contains(Key("AboutDlg", "Dialog")));
}

void TestTranslations::everyUsedTextIsTranslated_data()
{
    QTest::addColumn<QString>("file");
    for (const QString &f : kFiles)
        QTest::newRow(qPrintable(f)) << f;
}

void TestTranslations::everyUsedTextIsTranslated()
{
    QFETCH(QString, file);
    const TsFile ts = readTs(tsPath(file));
    QStringList missing;
    for (const Key &k : m_used) {
        const auto it = ts.constFind(k);
        if (it == ts.constEnd())
            missing << QStringLiteral("%1 \"%2\": no entry").arg(k.first, k.second.left(60));
        else if (!it->type.isEmpty() || it->translation.isEmpty())
            missing << QStringLiteral("%1 \"%2\": %3").arg(k.first, k.second.left(60),
                                                           it->type.isEmpty() ? QStringLiteral("empty") : it->type);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("\n"))));
}

// The language change sets four texts from other words than the form; the
// English file gives them the form's words so English reads the same after
// a change, and each other file translates both alike.
void TestTranslations::changedWordsReadAlike_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("toFormWords");
    QTest::newRow("Multi_eng") << kFiles[0] << true;
    QTest::newRow("Multi_fr") << kFiles[1] << false;
    QTest::newRow("Multi_Ger") << kFiles[2] << false;
}

void TestTranslations::changedWordsReadAlike()
{
    QFETCH(QString, file);
    QFETCH(bool, toFormWords);
    const TsFile ts = readTs(tsPath(file));
    const QList<QPair<QString, QString>> pairs = {
        {QStringLiteral("GPS Data Path :"), QStringLiteral("Data Saved Path :")},
        {QStringLiteral("Download Data"), QStringLiteral("Data Download")},
        {QStringLiteral("Firmware Upgrade"), QStringLiteral("Firmware\u00a0Update")},
        {QStringLiteral("Browse"), QStringLiteral("Browse...")},
    };
    for (const auto &p : pairs) {
        const QString changed = ts.value(Key("MainWindow", p.first)).translation;
        const QString form = ts.value(Key("MainWindow", p.second)).translation;
        QVERIFY2(!changed.isEmpty() && !form.isEmpty(), qPrintable(p.first));
        QCOMPARE(changed, form);
        if (toFormWords)
            QCOMPARE(form, p.second);
        else
            QVERIFY2(form != p.second, qPrintable(p.second + QStringLiteral(" left in English")));
    }
}

// A menu keeps its shortcut letter, and the texts that start or end with a
// blank (the boxes' blank titles, " No Data Download! ") keep it.
void TestTranslations::translationsKeepMnemonicsAndBlanks_data()
{
    everyUsedTextIsTranslated_data();
}

void TestTranslations::translationsKeepMnemonicsAndBlanks()
{
    QFETCH(QString, file);
    const TsFile ts = readTs(tsPath(file));
    const QRegularExpression mnemonic(QStringLiteral("&(?!&)"));
    QStringList wrong;
    for (auto it = ts.constBegin(); it != ts.constEnd(); ++it) {
        const QString &source = it.key().second;
        const QString &target = it->translation;
        if (source.startsWith(QLatin1Char('<')))
            continue; // the about document: markup, not a mnemonic
        if (source.count(mnemonic) != target.count(mnemonic))
            wrong << QStringLiteral("\"%1\": mnemonic").arg(source);
        if (source.startsWith(QLatin1Char(' ')) != target.startsWith(QLatin1Char(' '))
            || source.endsWith(QLatin1Char(' ')) != target.endsWith(QLatin1Char(' ')))
            wrong << QStringLiteral("\"%1\": blanks at the ends").arg(source);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
}

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"

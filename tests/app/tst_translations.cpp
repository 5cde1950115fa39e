// The translation files against the texts the program really uses: lupdate
// reads the sources and forms as they stand, so a text added to the code
// without its translations fails here rather than showing up in English.
// The built files besides: what they give for our texts and for the texts of
// Qt's boxes and dialogs, which the French and German files carry too.
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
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

QString builtPath(const QString &name)
{
    return QStringLiteral(BUILT_LANGUAGE_DIR "/") + name + QStringLiteral(".qm");
}

// The suffix of Qt's own translation file for a file of ours; "" for English.
QString qtLanguage(const QString &file)
{
    if (file == QLatin1String("Multi_fr"))
        return QStringLiteral("fr");
    if (file == QLatin1String("Multi_Ger"))
        return QStringLiteral("de");
    return QString();
}

// Texts that the program's message boxes and file dialogs show through Qt,
// a few from each context the files take from Qt; the disambiguation is the
// one Qt asks with.
struct QtText
{
    const char *context, *source, *disambiguation;
};

const QtText kQtTexts[] = {
    {"QPlatformTheme", "&Yes", nullptr},
    {"QPlatformTheme", "&No", nullptr},
    {"QPlatformTheme", "Abort", nullptr},
    {"QPlatformTheme", "OK", nullptr},
    {"QPlatformTheme", "Cancel", nullptr},
    {"QFileDialog", "Look in:", nullptr},
    {"QFileDialog", "Files of type:", nullptr},
    {"QFileDialog", "File &name:", nullptr},
    {"QFileDialog", "Directory:", nullptr},
    {"QFileDialog", "&Open", nullptr},
    {"QFileDialog", "&Choose", nullptr},
    {"QFileDialog", "Detail View", nullptr},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.", nullptr},
    {"QFileSystemModel", "Name", nullptr},
    {"QFileSystemModel", "Type", "All other platforms"},
    {"QFileSystemModel", "Date Modified", nullptr},
    {"QFileSystemModel", "Computer", nullptr},
    {"QAbstractFileIconProvider", "Folder", "All other platforms"},
    {"QAbstractFileIconProvider", "Drive", nullptr},
    {"QLineEdit", "&Undo", nullptr},
    {"QLineEdit", "Select All", nullptr},
    {"QShortcut", "Ctrl", nullptr},
    {"QScrollBar", "Scroll here", nullptr},
    {"QWidgetTextControl", "Copy &Link Location", nullptr},
};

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
    void oneWordForOneThing_data();
    void oneWordForOneThing();
    void builtFilesGiveOurTexts_data();
    void builtFilesGiveOurTexts();
    void builtFilesGiveQtTexts_data();
    void builtFilesGiveQtTexts();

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

// A thing keeps its word in a language wherever the English names it, so the
// user can tell it is the same thing: each English term (a whole word or
// words, in any letter case) against the word its translations all use.
void TestTranslations::oneWordForOneThing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QString>("word");
    // The Stop button closes the port that Open opened.
    QTest::newRow("fr stop") << "Multi_fr" << QStringList{"stop"} << "Fermer";
    QTest::newRow("fr port") << "Multi_fr" << QStringList{"port"} << "port";
    QTest::newRow("fr firmware file")
        << "Multi_fr" << QStringList{"firmware file", "firmware path"} << "fichier de firmware";
    QTest::newRow("fr memory") << "Multi_fr" << QStringList{"memory"} << "mémoire";
    QTest::newRow("fr device") << "Multi_fr" << QStringList{"device"} << "appareil";
    QTest::newRow("de stop") << "Multi_Ger" << QStringList{"stop"} << "Schließen";
    QTest::newRow("de port") << "Multi_Ger" << QStringList{"port"} << "Port";
    QTest::newRow("de firmware file")
        << "Multi_Ger" << QStringList{"firmware file", "firmware path"} << "Firmware-Datei";
    QTest::newRow("de memory") << "Multi_Ger" << QStringList{"memory"} << "Speicher";
    QTest::newRow("de device") << "Multi_Ger" << QStringList{"device"} << "Gerät";
    QTest::newRow("de data path")
        << "Multi_Ger" << QStringList{"data saved path", "gps data path"} << "Speicherordner";
}

void TestTranslations::oneWordForOneThing()
{
    QFETCH(QString, file);
    QFETCH(QStringList, terms);
    QFETCH(QString, word);
    const TsFile ts = readTs(tsPath(file));
    QStringList named, wrong;
    for (auto it = ts.constBegin(); it != ts.constEnd(); ++it) {
        const QString &source = it.key().second;
        if (it.key().first != QLatin1String("MainWindow"))
            continue;
        const bool names = std::any_of(terms.begin(), terms.end(), [&](const QString &term) {
            return source.contains(QRegularExpression(QStringLiteral("\\b") + term + QStringLiteral("\\b"),
                                                      QRegularExpression::CaseInsensitiveOption));
        });
        if (!names)
            continue;
        named << source;
        if (!it->translation.contains(word, Qt::CaseInsensitive))
            wrong << QStringLiteral("\"%1\": \"%2\"").arg(source.left(60), it->translation.left(60));
    }
    QVERIFY2(!named.isEmpty(), "no source text names it");
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
}

void TestTranslations::builtFilesGiveOurTexts_data()
{
    everyUsedTextIsTranslated_data();
}

// What the build put together from the sources and from Qt's files still
// gives each of our texts as the source file has it.
void TestTranslations::builtFilesGiveOurTexts()
{
    QFETCH(QString, file);
    const TsFile ts = readTs(tsPath(file));
    QTranslator built;
    QVERIFY(built.load(builtPath(file)));
    QStringList wrong;
    for (const Key &k : m_used) {
        const QString shown = built.translate(qPrintable(k.first), k.second.toUtf8().constData());
        if (shown != ts.value(k).translation)
            wrong << QStringLiteral("%1 \"%2\": \"%3\"").arg(k.first, k.second.left(60), shown.left(60));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
}

void TestTranslations::builtFilesGiveQtTexts_data()
{
    everyUsedTextIsTranslated_data();
}

// The program installs none of Qt's translators: French and German give
// Qt's texts in Qt's own words, English leaves them to Qt. Contexts that no
// dialog of the program shows stay out.
void TestTranslations::builtFilesGiveQtTexts()
{
    QFETCH(QString, file);
    QTranslator built;
    QVERIFY(built.load(builtPath(file)));
    const QString language = qtLanguage(file);
    QTranslator qt;
    if (!language.isEmpty()) {
        QVERIFY(qt.load(QStringLiteral("qtbase_") + language, QStringLiteral(QT_TRANSLATIONS_DIR)));
        QVERIFY(!qt.translate("QColorDialog", "Select Color").isEmpty());
    }
    QStringList wrong;
    for (const QtText &t : kQtTexts) {
        const QString shown = built.translate(t.context, t.source, t.disambiguation);
        const QString qtWords = qt.translate(t.context, t.source, t.disambiguation);
        const QString name = QStringLiteral("%1 \"%2\"").arg(QLatin1String(t.context), QLatin1String(t.source));
        if (language.isEmpty() && !shown.isEmpty())
            wrong << name + QStringLiteral(": English gives \"") + shown + QLatin1Char('"');
        else if (!language.isEmpty() && shown.isEmpty())
            wrong << name + QStringLiteral(": missing");
        else if (!qtWords.isEmpty() && shown != qtWords)
            wrong << name + QStringLiteral(": \"") + shown + QStringLiteral("\", Qt says \"") + qtWords + QLatin1Char('"');
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
    QCOMPARE(built.translate("QColorDialog", "Select Color"), QString());
}

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"

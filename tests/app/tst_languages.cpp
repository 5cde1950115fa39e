// The interface languages and the about box: the language box's change with
// the built translation files in the "language" folder beside this program,
// missing files, the stored language at start-up, and the about box as the
// menu opens it.
#include "AboutDlg.h"
#include "AppFixture.h"
#include "TextFit.h"
#include "fixedlayoutfonts.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QTranslator>
#include <QUrl>

#include <functional>

namespace {

QString languageDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/language");
}

// Puts the built translation files where the language box looks for them.
void provideLanguageFiles()
{
    QVERIFY(QDir().mkpath(languageDir()));
    for (const char *name : {"Multi_eng.qm", "Multi_fr.qm", "Multi_Ger.qm"}) {
        const QString target = languageDir() + QLatin1Char('/') + QLatin1String(name);
        QFile::remove(target);
        QVERIFY(QFile::copy(QStringLiteral(BUILT_LANGUAGE_DIR "/") + QLatin1String(name), target));
    }
}

// The 17 texts that follow every language change, in the order they are set.
struct ChangedText
{
    const char *widget;
    const char *source;
};

const ChangedText kChanged[] = {
    {"groupBox_2", "Language"},
    {"label_version", "Version:"},
    {"label_flash_memory", "Memory:"},
    {"checkinfo_pushButton_", "Check Info"},
    {"groupBox", "Port Configuration"},
    {"label_port", "Port:"},
    {"open_Button", "Open"},
    {"stop_Button", "Stop"},
    {"groupBox_4", "GPS Data Read"},
    {"label_Gps_Data_path", "GPS Data Path :"},
    {"download_pushButton", "Download Data"},
    {"erase_memory_pushButton", "Erase Memory"},
    {"groupBox_5", "Firmware Upgrade"},
    {"label_firmware_upgrade_warning",
     "[Warning]: Updating firmware is a dangerous operation.Please confirm whether the file "
     "format of firmware is correct before updating. And make sure do not unplug the "
     "connecting cable between the device and computer during the period of downloading."},
    {"label_fireware_upgrade", "Firmware Path:"},
    {"firmware_upgrade_path_pushButton", "Browse"},
    {"firmware_upgrade_pushButton", "Download Update"},
};

QString shownText(MainWindow &w, const char *name)
{
    QObject *o = widget<QObject>(w, name);
    if (auto *box = qobject_cast<QGroupBox *>(o))
        return box->title();
    if (auto *label = qobject_cast<QLabel *>(o))
        return label->text();
    return qobject_cast<QAbstractButton *>(o)->text();
}

QStringList changedTexts(MainWindow &w)
{
    QStringList out;
    for (const ChangedText &t : kChanged)
        out << shownText(w, t.widget);
    return out;
}

// What a translation file gives for the 17 texts; no file: the source texts.
QStringList expectedTexts(const QString &qm)
{
    QTranslator file;
    if (!qm.isEmpty() && !file.load(QStringLiteral(BUILT_LANGUAGE_DIR "/") + qm))
        qFatal("cannot load %s", qPrintable(qm));
    QStringList out;
    for (const ChangedText &t : kChanged) {
        const QString s = file.translate("MainWindow", t.source);
        out << (s.isEmpty() ? QString::fromUtf8(t.source) : s);
    }
    return out;
}

// The texts that keep the language the form was built in.
QStringList formOnlyTexts(MainWindow &w)
{
    QComboBox *languages = widget<QComboBox>(w, "language_comboBox");
    return {w.windowTitle(),
            languages->itemText(0), languages->itemText(1), languages->itemText(2),
            widget<QMenu>(w, "menu_About")->title(),
            widget<QAction>(w, "action_Varneol")->text(),
            widget<QToolButton>(w, "toolButton_BrowseFolder")->text()};
}

void chooseLanguage(MainWindow &w, int index)
{
    widget<QComboBox>(w, "language_comboBox")->setCurrentIndex(index);
}

// Stands in for the start-up translator: records every lookup that reaches
// it and, when asked to, answers each with the source text in brackets.
class RecordingTranslator : public QTranslator
{
public:
    bool answer = false;
    mutable QList<QPair<QString, QString>> lookups;

    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // Qt asks for its own texts too (the layout direction, say).
        if (qstrcmp(context, "MainWindow") != 0 && qstrcmp(context, "AboutDlg") != 0)
            return QString();
        lookups << qMakePair(QString::fromUtf8(context), QString::fromUtf8(source));
        return answer ? QLatin1Char('[') + QString::fromUtf8(source) + QLatin1Char(']') : QString();
    }
    bool isEmpty() const override { return false; }
};

// Runs check on the about box from inside its own event loop, once it is
// up, then closes it.
bool withAboutBox(MainWindow &w, const std::function<void(AboutDlg *)> &check)
{
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *about = qobject_cast<AboutDlg *>(QApplication::activeModalWidget());
        if (!about || seen)
            return;
        seen = true;
        check(about);
        about->reject();
    });
    poll.start(10);
    widget<QAction>(w, "action_Varneol")->trigger();
    return seen;
}

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class TestLanguages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void languageChange_data();
    void languageChange();
    void lookupOrder();
    void missingFile_data();
    void missingFile();
    void storedLanguageAtStartup_data();
    void storedLanguageAtStartup();
    void textsFit_data();
    void textsFit();

    void aboutBoxDocument();
    void aboutBox_data();
    void aboutBox();
};

void TestLanguages::initTestCase()
{
    provideLanguageFiles();
}

void TestLanguages::init()
{
    QFile::remove(settingsFile());
}

void TestLanguages::cleanup()
{
    provideLanguageFiles();
    QFile::remove(settingsFile());
    // The language box's translator outlives its window; a change to no
    // language leaves an empty one, as a fresh program has none.
    PortsFile ports;
    DialogWatcher dialogs;
    MainWindow w;
    chooseLanguage(w, -1);
}

void TestLanguages::languageChange_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("languageTitle");
    QTest::newRow("English") << 2 << 0 << "Multi_eng.qm" << "Language";
    QTest::newRow("French") << 0 << 1 << "Multi_fr.qm" << "Langue";
    QTest::newRow("German") << 0 << 2 << "Multi_Ger.qm" << "Sprache";
    QTest::newRow("no language") << 1 << -1 << "" << "Language";
}

void TestLanguages::languageChange()
{
    QFETCH(int, from);
    QFETCH(int, index);
    QFETCH(QString, file);
    QFETCH(QString, languageTitle);

    PortsFile ports;
    DialogWatcher dialogs;
    MainWindow w;
    const QStringList formTexts = changedTexts(w);
    const QStringList formOnly = formOnlyTexts(w);
    if (from != 0)
        chooseLanguage(w, from);
    dialogs.clear();

    chooseLanguage(w, index);
    QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.texts().join(QStringLiteral("; "))));
    QCOMPARE(changedTexts(w), expectedTexts(file));
    QCOMPARE(shownText(w, "groupBox_2"), languageTitle);
    QCOMPARE(formOnlyTexts(w), formOnly);
    if (index == 0)
        QCOMPARE(changedTexts(w), formTexts); // English reads as it did at start
    else if (index > 0)
        QVERIFY(changedTexts(w) != formTexts);
}

void TestLanguages::lookupOrder()
{
    RecordingTranslator startup;
    startup.answer = true;
    QCoreApplication::installTranslator(&startup);
    PortsFile ports;
    DialogWatcher dialogs;
    MainWindow w;
    const QStringList formOnly = formOnlyTexts(w);
    QCOMPARE(w.windowTitle(), QStringLiteral("[Varnelo Utility Ver2.0 Release]"));

    // No language: the empty translator answers nothing, so every lookup of
    // the change reaches the start-up translator, which then supplies them.
    startup.lookups.clear();
    chooseLanguage(w, -1);
    QList<QPair<QString, QString>> sources;
    QStringList answered;
    for (const ChangedText &t : kChanged) {
        sources << qMakePair(QStringLiteral("MainWindow"), QString::fromUtf8(t.source));
        answered << QLatin1Char('[') + QString::fromUtf8(t.source) + QLatin1Char(']');
    }
    QCOMPARE(startup.lookups, sources);
    QCOMPARE(changedTexts(w), answered);

    // The language box's translator comes first: French answers all 17.
    startup.lookups.clear();
    chooseLanguage(w, 1);
    QVERIFY(startup.lookups.isEmpty());
    QCOMPARE(changedTexts(w), expectedTexts(QStringLiteral("Multi_fr.qm")));
    QCOMPARE(formOnlyTexts(w), formOnly);
    QCoreApplication::removeTranslator(&startup);

    // Picking the item that is current runs nothing: no load, so no box
    // although the file has gone meanwhile.
    QVERIFY(QFile::remove(languageDir() + QStringLiteral("/Multi_fr.qm")));
    dialogs.clear();
    chooseLanguage(w, 1);
    QVERIFY(dialogs.shown().isEmpty());
}

void TestLanguages::missingFile_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    const QString modified = QStringLiteral("The language document has been modified.");
    QTest::newRow("English") << "Multi_eng.qm" << 0 << QCoreApplication::applicationDirPath();
    QTest::newRow("French") << "Multi_fr.qm" << 1 << modified;
    QTest::newRow("German") << "Multi_Ger.qm" << 2 << modified;
}

void TestLanguages::missingFile()
{
    QFETCH(QString, missing);
    QFETCH(int, index);
    QFETCH(QString, text);

    PortsFile ports;
    DialogWatcher dialogs;
    MainWindow w;
    chooseLanguage(w, index == 2 ? 1 : 2);
    QVERIFY(QFile::remove(languageDir() + QLatin1Char('/') + missing));
    dialogs.clear();

    chooseLanguage(w, index);
    const QList<ShownDialog> shown = dialogs.shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, QStringLiteral("message"));
    QCOMPARE(shown[0].text, text);
    QCOMPARE(shown[0].title, QString());
    QCOMPARE(shown[0].informativeText, QString());
    QCOMPARE(shown[0].icon, QMessageBox::NoIcon);
    QVERIFY(!shown[0].parentIsWindow);
    // Then the texts come out in English, and the box shows the choice.
    QCOMPARE(changedTexts(w), expectedTexts(QString()));
    QCOMPARE(widget<QComboBox>(w, "language_comboBox")->currentIndex(), index);
}

void TestLanguages::storedLanguageAtStartup_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("shown"); // the 17 texts' file, or "" for English
    QTest::addColumn<QStringList>("boxes");
    const QString usb = QStringLiteral("Please check the usb cable.");
    // Messages shown later follow the language too.
    QTest::newRow("German") << 2 << "" << "Multi_Ger.qm"
                            << QStringList{QStringLiteral("Bitte prüfen Sie das USB-Kabel.")};
    QTest::newRow("French, missing")
        << 1 << "Multi_fr.qm" << ""
        << QStringList{QStringLiteral("The language document has been modified."), usb};
}

void TestLanguages::storedLanguageAtStartup()
{
    QFETCH(int, stored);
    QFETCH(QString, missing);
    QFETCH(QString, shown);
    QFETCH(QStringList, boxes);
    {
        QSettings s(settingsFile(), QSettings::IniFormat);
        s.setValue("last_language_index", stored);
    }
    if (!missing.isEmpty())
        QVERIFY(QFile::remove(languageDir() + QLatin1Char('/') + missing));

    PortsFile ports;
    DialogWatcher dialogs;
    MainWindow w;
    // The failure box comes while the window is built, before the port
    // list's Check Info and so before the window is shown.
    QCOMPARE(dialogs.texts(), boxes);
    QCOMPARE(changedTexts(w), expectedTexts(shown));
    QCOMPARE(w.windowTitle(), QStringLiteral("Varnelo Utility Ver2.0 Release"));
}

void TestLanguages::textsFit_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("English") << 0;
    QTest::newRow("French") << 1;
    QTest::newRow("German") << 2;
}

void TestLanguages::textsFit()
{
    QFETCH(int, index);
    PortsFile ports;
    DialogWatcher dialogs;
    MainWindow w;
    fitFontsToFixedLayout(&w);
    chooseLanguage(w, index == 0 ? 1 : index);
    chooseLanguage(w, index);
    // The widest memory figures a logger reports.
    invokeLine(w, QStringLiteral("#mem:16383KB x 16384KB"));
    QVERIFY(!widget<QLabel>(w, "flashmemory_label")->text().isEmpty());
    const QStringList cut = cutOffTexts(&w);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void TestLanguages::aboutBoxDocument()
{
    RecordingTranslator startup;
    QCoreApplication::installTranslator(&startup);
    AboutDlg about;
    QCoreApplication::removeTranslator(&startup);

    // Both texts are looked up in the box's own context; the title is fixed.
    QCOMPARE(startup.lookups.size(), 2);
    QCOMPARE(startup.lookups[0], qMakePair(QStringLiteral("AboutDlg"), QStringLiteral("Dialog")));
    QCOMPARE(startup.lookups[1].first, QStringLiteral("AboutDlg"));
    const QString document = startup.lookups[1].second;
    QLabel *label = about.findChild<QLabel *>(QStringLiteral("label"));
    QVERIFY(label);
    QCOMPARE(label->text(), document);
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));

    // The logo it names, drawn at half its stored size.
    QTextDocument rich;
    rich.setHtml(document);
    QTextImageFormat logo;
    for (QTextBlock b = rich.begin(); b.isValid() && logo.name().isEmpty(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                logo = it.fragment().charFormat().toImageFormat();
        }
    }
    QCOMPARE(logo.name(), QStringLiteral(":/image/logo.png"));
    QCOMPARE(logo.width(), 231.0);
    QCOMPARE(logo.height(), 63.0);
    QCOMPARE(QImage(logo.name()).size(), QSize(461, 125));
    QVERIFY(rich.toPlainText().contains(
        QStringLiteral("Varnelo Utility Version:2.0 Release (Apply to Mac  OSX (X86_64))")));

    // A translation of the whole document replaces it; the title stays.
    startup.answer = true;
    QCoreApplication::installTranslator(&startup);
    AboutDlg translated;
    QCoreApplication::removeTranslator(&startup);
    QCOMPARE(translated.findChild<QLabel *>(QStringLiteral("label"))->text(),
             QLatin1Char('[') + document + QLatin1Char(']'));
    QCOMPARE(translated.windowTitle(), QStringLiteral("About"));
}

void TestLanguages::aboutBox_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("copyright");
    QTest::newRow("English") << 0 << "All rights reserved.";
    QTest::newRow("French") << 1 << "Tous droits réservés.";
    QTest::newRow("German") << 2 << "Alle Rechte vorbehalten.";
}

void TestLanguages::aboutBox()
{
    QFETCH(int, index);
    QFETCH(QString, copyright);
    PortsFile ports;
    DialogWatcher dialogs;
    MainWindow w;
    chooseLanguage(w, index == 0 ? 1 : index);
    chooseLanguage(w, index);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    UrlRecorder opened;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &opened, "open");
    const bool seen = withAboutBox(w, [&](AboutDlg *about) {
        QCOMPARE(about->windowTitle(), QStringLiteral("About"));
        QCOMPARE(about->parentWidget(), &w);
        QCOMPARE(about->windowModality(), Qt::ApplicationModal);
        QVERIFY(!(about->windowFlags() & Qt::WindowContextHelpButtonHint));
        QVERIFY(about->isSizeGripEnabled());
        QCOMPARE(about->size(), QSize(497, 158));
        QCOMPARE(about->maximumSize(), QSize(500, 200));
        QLabel *label = about->findChild<QLabel *>(QStringLiteral("label"));
        QCOMPARE(label->geometry(), QRect(30, 10, 451, 141));
        QVERIFY(label->text().contains(copyright));
        const QStringList cut = cutOffTexts(about);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));

        // Clicking the link reaches it but opens nothing.
        QSignalSpy hovered(label, &QLabel::linkHovered);
        QPoint link;
        // Down the middle until the pointer is over the centred link; the
        // moves go to the label itself, as hovering has no pointer offscreen.
        for (int y = 0; y < label->height() && link.isNull(); y += 2) {
            const QPointF at(label->width() / 2, y);
            QMouseEvent move(QEvent::MouseMove, at, label->mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(label, &move);
            if (!hovered.isEmpty())
                link = at.toPoint();
        }
        QVERIFY(!link.isNull());
        QSignalSpy activated(label, &QLabel::linkActivated);
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, link);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated[0][0].toString(), QStringLiteral("http://www.varnelo.example"));

        // It grows to its maximum at most; the label keeps its place.
        about->resize(640, 480);
        QCOMPARE(about->size(), QSize(500, 200));
        QCOMPARE(label->geometry(), QRect(30, 10, 451, 141));
    });
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QVERIFY(seen);
    QVERIFY(opened.urls.isEmpty());
}

QTEST_MAIN(TestLanguages)
#include "tst_languages.moc"

// The interface languages and the about box: the language box's change with
// the built translation files in the "language" folder beside this program,
// missing files, the stored language at start-up, Qt's own texts in the
// program's boxes and dialogs, and the about box as the menu opens it.
#include "AboutDlg.h"
#include "AppFixture.h"
#include "TextFit.h"
#include "fixedlayoutfonts.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QSettings>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QTranslator>
#include <QUrl>

#include <functional>
#include <memory>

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

// Runs open, and check on the first dialog of type T that it brings up,
// from inside that dialog's own event loop; then closes the dialog unless
// check did.
template <class T>
bool withModal(const std::function<void()> &open, const std::function<void(T *)> &check)
{
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        seen = true;
        check(dialog);
        if (dialog->isVisible())
            static_cast<QDialog *>(dialog)->reject();
    });
    poll.start(10);
    open();
    return seen;
}

bool withAboutBox(MainWindow &w, const std::function<void(AboutDlg *)> &check)
{
    return withModal<AboutDlg>([&] { widget<QAction>(w, "action_Varneol")->trigger(); }, check);
}

// The texts of the menu that a right click on target at pos brings up; the
// menu is closed again.
QStringList contextMenuTexts(QWidget *target, QPoint pos)
{
    QStringList texts;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (const QAction *a : menu->actions())
            texts << a->text();
        menu->close();
    });
    poll.start(10);
    QContextMenuEvent click(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &click);
    // Some widgets pop their menu up and return at once.
    (void)QTest::qWaitFor([&] { return !texts.isEmpty(); }, 2000);
    return texts;
}

// Every lookup of a text of Qt's own, recorded and left unanswered, so it
// goes on to the translators installed before.
class QtLookups : public QTranslator
{
public:
    struct Lookup
    {
        QByteArray context, source, disambiguation;
    };
    mutable QList<Lookup> seen;

    QString translate(const char *context, const char *source, const char *disambiguation,
                      int) const override
    {
        // Our own contexts, and the layout direction Qt asks at every
        // translator change, which is no text anybody reads.
        if (qstrcmp(context, "MainWindow") != 0 && qstrcmp(context, "AboutDlg") != 0
            && qstrcmp(source, "QT_LAYOUT_DIRECTION") != 0)
            seen << Lookup{context, source, disambiguation};
        return QString();
    }
    bool isEmpty() const override { return false; }

    QStringList contexts() const
    {
        QStringList out;
        for (const Lookup &l : seen)
            out << QString::fromLatin1(l.context);
        out.removeDuplicates();
        out.sort();
        return out;
    }
};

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
    void qtTexts_data();
    void qtTexts();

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

void TestLanguages::qtTexts_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("boxButtons"); // Yes, No, Abort
    QTest::addColumn<QStringList>("fileDialog"); // look in, open, choose, cancel
    QTest::newRow("English") << 0 << "Multi_eng.qm" << QStringList{"&Yes", "&No", "Abort"}
                             << QStringList{"Look in:", "&Open", "&Choose", "Cancel"};
    QTest::newRow("French") << 1 << "Multi_fr.qm" << QStringList{"&Oui", "&Non", "Abandonner"}
                            << QStringList{"Voir dans :", "&Ouvrir", "&Choisir", "Annuler"};
    QTest::newRow("German") << 2 << "Multi_Ger.qm" << QStringList{"&Ja", "&Nein", "Abbrechen"}
                            << QStringList{"Suchen in:", "&Öffnen", "&Auswählen", "Abbrechen"};
}

// The program installs no translator of Qt's: the language's own file gives
// the texts of Qt's buttons, file dialogs and menus in the boxes and dialogs
// the program shows, and whatever Qt looks up for them.
void TestLanguages::qtTexts()
{
    QFETCH(int, index);
    QFETCH(QString, file);
    QFETCH(QStringList, boxButtons);
    QFETCH(QStringList, fileDialog);

    PortsFile ports;
    auto dialogs = std::make_unique<DialogWatcher>(); // the start-up box
    MainWindow w;
    chooseLanguage(w, index == 0 ? 1 : index);
    chooseLanguage(w, index);
    dialogs.reset(); // from here the test answers the dialogs itself
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(widget<QGroupBox>(w, "groupBox_5"), Qt::Key_Space); // the firmware section
    QtLookups lookups;
    QCoreApplication::installTranslator(&lookups);

    // The erase confirmation; No leaves the memory alone.
    QStringList buttons;
    QVERIFY(withModal<QMessageBox>(
        [&] { widget<QPushButton>(w, "erase_memory_pushButton")->click(); },
        [&](QMessageBox *box) {
            buttons << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
            box->button(QMessageBox::No)->click();
        }));
    // No logger: Check Info's box.
    QVERIFY(withModal<QMessageBox>(
        [&] { widget<QPushButton>(w, "checkinfo_pushButton_")->click(); },
        [&](QMessageBox *box) { buttons << box->button(QMessageBox::Abort)->text(); }));
    QCOMPARE(buttons, boxButtons);

    // The firmware file and the data folder dialogs, in their detail view,
    // with the menus of their name box and their list's scroll bar.
    QStringList shown;
    auto look = [&](QFileDialog *d, QDialogButtonBox::StandardButton accept) {
        d->findChild<QToolButton *>(QStringLiteral("detailModeButton"))->click();
        QTest::qWait(50);
        QDialogButtonBox *box = d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        shown << d->findChild<QLabel *>(QStringLiteral("lookInLabel"))->text()
              << box->button(accept)->text() << box->button(QDialogButtonBox::Cancel)->text();
        QLineEdit *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(!contextMenuTexts(name, QPoint(5, 5)).isEmpty());
        QScrollBar *bar = d->findChild<QListView *>(QStringLiteral("listView"))->verticalScrollBar();
        QVERIFY(!contextMenuTexts(bar, QPoint(2, 2)).isEmpty());
    };
    QVERIFY(withModal<QFileDialog>(
        [&] { widget<QPushButton>(w, "firmware_upgrade_path_pushButton")->click(); },
        [&](QFileDialog *d) { look(d, QDialogButtonBox::Open); }));
    QVERIFY(withModal<QFileDialog>(
        [&] { widget<QToolButton>(w, "toolButton_BrowseFolder")->click(); },
        [&](QFileDialog *d) { look(d, QDialogButtonBox::Open); }));
    QCOMPARE(shown, (QStringList{fileDialog[0], fileDialog[1], fileDialog[3],
                                 fileDialog[0], fileDialog[2], fileDialog[3]}));

    // The window's own text box and the about box's link have menus too.
    QVERIFY(!contextMenuTexts(widget<QLineEdit>(w, "lineEdit_firmware_upgrade_path"), QPoint(5, 5))
                 .isEmpty());
    QVERIFY(withAboutBox(w, [&](AboutDlg *about) {
        QLabel *label = about->findChild<QLabel *>(QStringLiteral("label"));
        QSignalSpy hovered(label, &QLabel::linkHovered);
        for (int y = 0; y < label->height() && hovered.isEmpty(); y += 2) {
            const QPointF at(label->width() / 2, y);
            QMouseEvent move(QEvent::MouseMove, at, label->mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(label, &move);
            if (!hovered.isEmpty())
                QVERIFY(!contextMenuTexts(label, at.toPoint()).isEmpty());
        }
    }));
    QCoreApplication::removeTranslator(&lookups);

    // The walk above met every context the files take from Qt.
    QCOMPARE(lookups.contexts(),
             (QStringList{"QAbstractFileIconProvider", "QFileDialog", "QFileSystemModel", "QLineEdit",
                          "QPlatformTheme", "QScrollBar", "QShortcut", "QWidgetTextControl"}));
    QTranslator language;
    QVERIFY(language.load(QStringLiteral(BUILT_LANGUAGE_DIR "/") + file));
    QStringList all, english;
    for (const QtLookups::Lookup &l : lookups.seen) {
        const QString name = QString::fromLatin1(l.context + ' ' + l.source);
        all << name;
        if (language.translate(l.context, l.source, l.disambiguation).isEmpty())
            english << name;
    }
    all.removeDuplicates();
    english.removeDuplicates();
    if (index == 0)
        QCOMPARE(english, all); // English leaves every one of them to Qt
    else
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral("\n"))));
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
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("copyright");
    QTest::newRow("English") << 0 << "Varnelo Utility Version:2.0 Release (Apply to Mac  OSX (X86_64))"
                             << "All rights reserved.";
    QTest::newRow("French") << 1 << "Varnelo Utility Version\u00a0: 2.0 Release (pour Mac OSX (X86_64))"
                            << "Tous droits réservés.";
    QTest::newRow("German") << 2 << "Varnelo Utility Version: 2.0 Release (für Mac OSX (X86_64))"
                            << "Alle Rechte vorbehalten.";
}

void TestLanguages::aboutBox()
{
    QFETCH(int, index);
    QFETCH(QString, product);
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
        QTextDocument rich;
        rich.setHtml(label->text());
        QCOMPARE(rich.findBlockByNumber(1).text(), product);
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

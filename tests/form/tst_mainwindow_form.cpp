// The main window's generated form, built on a bare QMainWindow: which
// objects it makes, where they sit, how they are set up, which texts they
// carry and which slots the form wires by name.
#include <QtTest>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QToolButton>
#include <QTranslator>

#include <cstddef>
#include <algorithm>
#include <memory>

#include "ui_mainwindow.h"

using Getter = QObject *(*)(const Ui_MainWindow &);
// Registers the function-pointer type so that a QTest data column can hold it; objects_data stores
// one getter per row, and objects() fetches it and calls it on the live form.
Q_DECLARE_METATYPE(Getter)

namespace {

// Answers every lookup of the window's context with a marked text and
// records what was asked, so a test sees which texts go through translation
// and in which order.
class RecordingTranslator : public QTranslator
{
public:
    // Holds the source texts in the order they were looked up, for the "MainWindow" context only.
    // It is mutable because translate() is const.
    mutable QStringList asked;
    // Becomes true once any lookup in the window's context passes a non-null disambiguation;
    // onlyNonEmptyTextsAreLookedUp expects it to stay false.
    mutable bool disambiguated = false;

    // Texts from any other context get an empty result, which QCoreApplication treats as
    // untranslated, so they keep their source. For the window's context the source is recorded and
    // returned marked, so "Open" comes back as "tr:Open".
    QString translate(const char *context, const char *source, const char *disambiguation,
                      int) const override
    {
        if (qstrcmp(context, "MainWindow") != 0)
            return {};
        asked << QString::fromUtf8(source);
        disambiguated = disambiguated || disambiguation != nullptr;
        return marked(QString::fromUtf8(source));
    }
    // Reporting non-empty lets installTranslator return true even though no catalogue is loaded;
    // initTestCase verifies that return value.
    bool isEmpty() const override { return false; }

    // The prefix makes every translated text distinguishable from its source, so a test can tell
    // whether a text went through lookup: "Port:" becomes "tr:Port:".
    static QString marked(const QString &source) { return "tr:" + source; }
};

// Kept exactly as the form sets it. onlyNonEmptyTextsAreLookedUp pins its length at 247 and the
// run "operation.Please", so any edit to the wording has to match both.
const QString kWarning = QStringLiteral(
    "[Warning]: Updating firmware is a dangerous operation.Please confirm whether the file format "
    "of firmware is correct before updating. And make sure do not unplug the connecting cable "
    "between the device and computer during the period of downloading.");

// Texts as the form sets them, in the order it sets them; an empty one is
// set without a lookup.
struct FormText
{
    // The object's name, or the window's own name "MainWindow", resolved through find().
    const char *object;
    // Either a Qt property name such as "title" or "toolTip", or "itemN" for the text of combo box
    // item N (see textOf).
    const char *what;
    // The untranslated source. When it is empty, texts() expects an empty result and
    // onlyNonEmptyTextsAreLookedUp expects no lookup.
    QString text;
};

// Row order matters: onlyNonEmptyTextsAreLookedUp compares the translator's record against this
// list with its empty rows dropped, so rows must follow the order in which setupUi sets them.
const QList<FormText> kTexts = {
    {"MainWindow", "windowTitle", "Varnelo Utility Ver2.0 Release"},
    {"MainWindow", "whatsThis", ""},
    {"action_Varneol", "text", "&Varnelo"},
    {"groupBox_2", "title", "Language"},
    {"language_comboBox", "item0", "     English"},
    {"language_comboBox", "item1", QStringLiteral("     Fran\u00e7ais")},
    {"language_comboBox", "item2", "     Deutsch"},
    {"groupBox_3", "title", ""},
    {"groupBox_version", "title", ""},
    {"version_label", "text", ""},
    {"label_version", "text", "Version:"},
    {"label_flash_memory", "text", "Memory:"},
    {"checkinfo_pushButton_", "text", "Check Info"},
    {"groupBox_flashmemory", "title", ""},
    {"flashmemory_label", "text", ""},
    {"flashmemory_progressBar", "toolTip", ""},
    {"groupBox", "title", "Port Configuration"},
    {"label_port", "text", "Port:"},
    {"open_Button", "text", "Open"},
    {"stop_Button", "text", "Stop"},
    {"label_connection_state", "text", "T"},
    {"groupBox_4", "title", "GPS Data Read"},
    {"label_Gps_Data_path", "text", "Data Saved Path :"},
    {"download_pushButton", "text", "Data Download"},
    {"erase_memory_pushButton", "text", "Erase Memory"},
    {"toolButton_BrowseFolder", "text", "..."},
    {"groupBox_5", "title", QStringLiteral("Firmware\u00a0Update")},
    {"groupBox_6", "title", ""},
    {"label_firmware_upgrade_warning", "text", kWarning},
    {"label_fireware_upgrade", "text", "Firmware Path:"},
    {"firmware_upgrade_path_pushButton", "text", "Browse..."},
    {"firmware_upgrade_pushButton", "text", "Download Update"},
    {"menu_About", "title", "&About"},
};

// Turns "item2" into mid(4) = "2" and then itemText(2). The cast assumes a combo box, and in
// kTexts only language_comboBox uses "item" rows. Anything else is read as a Qt property and
// converted to a string.
QString textOf(QObject *obj, const QByteArray &what)
{
    if (what.startsWith("item"))
        return qobject_cast<QComboBox *>(obj)->itemText(what.mid(4).toInt());
    return obj->property(what.constData()).toString();
}

// The window is not among its own children, so a bare findChild would never return it for
// "MainWindow". Every other name is searched recursively, and the first match is returned.
QObject *find(QMainWindow &window, const QString &name)
{
    if (name == window.objectName())
        return &window;
    return window.findChild<QObject *>(name);
}

// Where a click on a group box's check box lands.
QPoint checkBoxCentre(QGroupBox *box)
{
    // Fills the option from the box's own title, alignment and check state so that the style can
    // place the check indicator. The centre of that rectangle is where slotsByName and
    // firmwareSectionFollowsItsCheckBox click to toggle the box.
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = box->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel;
    // The indicator's state is part of the option, so the rectangle is computed for the box as it
    // is now, checked or not.
    opt.state |= box->isChecked() ? QStyle::State_On : QStyle::State_Off;
    return box->style()
        ->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxCheckBox, box)
        .center();
}

// A message handler is a plain function with no user data, so the collected texts have to live in
// a global; slotsByName clears it before each setupUi.
QStringList g_warnings;
// Keeps only warnings and forwards nothing, so while it is installed, every other message type is
// dropped.
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtWarningMsg)
        g_warnings << msg;
}

} // namespace

// A window with the slots that the form's objects match by name, plus one
// that matches nothing, each recording its call.
class SlotWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Each slot appends its own name, with its argument for those that take one. A click on
    // groupBox_5's check box, for example, adds "on_groupBox_5_clicked(true)".
    QStringList calls;

private slots:
    // setupUi calls QMetaObject::connectSlotsByName, which wires any slot named
    // on_<objectName>_<signal> to the object of that name. These slots therefore need no explicit
    // connect.
    void on_toolButton_BrowseFolder_clicked() { calls << "on_toolButton_BrowseFolder_clicked"; }
    void on_action_Varneol_triggered() { calls << "on_action_Varneol_triggered"; }
    void on_groupBox_5_clicked(bool checked)
    {
        calls << QString("on_groupBox_5_clicked(%1)").arg(checked ? "true" : "false");
    }
    void on_language_comboBox_currentIndexChanged(int index)
    {
        calls << QString("on_language_comboBox_currentIndexChanged(%1)").arg(index);
    }
    void on_firmware_upgrade_pushButton_clicked() { calls << "on_firmware_upgrade_pushButton_clicked"; }
    void on_firmware_upgrade_path_pushButton_clicked()
    {
        calls << "on_firmware_upgrade_path_pushButton_clicked";
    }
    void on_erase_memory_pushButton_clicked() { calls << "on_erase_memory_pushButton_clicked"; }
    void on_stop_Button_clicked() { calls << "on_stop_Button_clicked"; }
    // The object name itself ends in an underscore, hence the double underscore before "clicked".
    void on_checkinfo_pushButton__clicked() { calls << "on_checkinfo_pushButton__clicked"; }
    void on_open_Button_clicked() { calls << "on_open_Button_clicked"; }
    void on_download_pushButton_clicked() { calls << "on_download_pushButton_clicked"; }
    // No object is named found_ver, so connectSlotsByName warns about this slot. That one warning
    // is exactly what slotsByName expects.
    void on_found_ver(QString) { calls << "on_found_ver"; }
};

// Every test gets a fresh window and form from init(). Tests that need slots or an untouched
// translator record build their own window and form in addition.
class TestMainWindowForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void objects_data();
    void objects();
    void creationOrder();
    void fonts_data();
    void fonts();
    void settings_data();
    void settings();
    void texts_data();
    void texts();
    void onlyNonEmptyTextsAreLookedUp();
    void browseButtonIcon();
    void slotsByName_data();
    void slotsByName();
    void firmwareSectionFollowsItsCheckBox();
    void dataFolderBoxInsertsBeforeCurrent();

private:
    // Installed for the whole run, so every setupUi call goes through it, including those on
    // windows a test builds itself.
    RecordingTranslator translator;
    // A fresh form for every test: some toolkit behaviour (the language
    // box adjusting its size) runs later from the event loop.
    std::unique_ptr<QMainWindow> window;
    // Holds only raw pointers into the window's object tree (objects_data checks that its size is
    // one pointer per object), so it must not outlive the window.
    std::unique_ptr<Ui_MainWindow> ui;
};

void TestMainWindowForm::initTestCase()
{
    // init() relies on this: the form's texts are marked only if the translator is in place before
    // setupUi runs.
    QVERIFY(qApp->installTranslator(&translator));
}

void TestMainWindowForm::cleanupTestCase()
{
    qApp->removeTranslator(&translator);
}

void TestMainWindowForm::init()
{
    // Built after the translator is installed, so every non-empty text the form sets arrives
    // marked.
    window = std::make_unique<QMainWindow>();
    ui = std::make_unique<Ui_MainWindow>();
    ui->setupUi(window.get());
}

void TestMainWindowForm::cleanup()
{
    // The form struct is dropped first, while the window still exists; the window then deletes its
    // whole child tree, as Qt parents do.
    ui.reset();
    window.reset();
}

// Expands to two row values: the member's byte offset, and a capture-less lambda that reads the
// member, converted to Getter.
#define MEMBER(m) \
    int(offsetof(Ui_MainWindow, m)), Getter([](const Ui_MainWindow &u) -> QObject * { return u.m; })

void TestMainWindowForm::objects_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<Getter>("member");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QString>("parentName");
    // Rows can give QRect() for objects whose geometry the window sets, or that are not widgets at
    // all.
    QTest::addColumn<QRect>("geometry");   // null: placed by the window or not a widget

    // Counts the rows added so far. On a 64-bit build the third row, groupBox_2, must sit at
    // offset 2 × 8 = 16.
    int row = 0;
    auto add = [&row](const char *name, int offset, Getter get, const char *cls,
                      const char *parent, QRect geometry) {
        // Members sit in creation order, one pointer after the other.
        QCOMPARE(offset, row * int(sizeof(void *)));
        ++row;
        // The tag is the object's name, which objects() compares against objectName().
        QTest::newRow(name) << offset << get << QByteArray(cls) << QString(parent) << geometry;
    };
    // Rows are listed in the same order as in creationOrder.
    add("action_Varneol", MEMBER(action_Varneol), "QAction", "MainWindow", QRect());
    add("centralWidget", MEMBER(centralWidget), "QWidget", "MainWindow", QRect());
    add("groupBox_2", MEMBER(groupBox_2), "QGroupBox", "centralWidget", {570, 0, 131, 80});
    add("language_comboBox", MEMBER(language_comboBox), "QComboBox", "groupBox_2", {10, 30, 91, 31});
    add("groupBox_3", MEMBER(groupBox_3), "QGroupBox", "centralWidget", {10, 90, 691, 80});
    add("groupBox_version", MEMBER(groupBox_version), "QGroupBox", "groupBox_3", {80, 10, 191, 61});
    add("version_label", MEMBER(version_label), "QLabel", "groupBox_version", {20, 20, 151, 21});
    add("label_version", MEMBER(label_version), "QLabel", "groupBox_3", {30, 30, 51, 16});
    add("label_flash_memory", MEMBER(label_flash_memory), "QLabel", "groupBox_3", {290, 30, 61, 16});
    add("checkinfo_pushButton_", MEMBER(checkinfo_pushButton_), "QPushButton", "groupBox_3",
        {580, 20, 101, 32});
    add("groupBox_flashmemory", MEMBER(groupBox_flashmemory), "QGroupBox", "groupBox_3",
        {360, 10, 211, 61});
    add("flashmemory_label", MEMBER(flashmemory_label), "QLabel", "groupBox_flashmemory",
        {13, 35, 191, 20});
    add("flashmemory_progressBar", MEMBER(flashmemory_progressBar), "QProgressBar",
        "groupBox_flashmemory", {10, 10, 194, 21});
    add("groupBox", MEMBER(groupBox), "QGroupBox", "centralWidget", {10, 0, 541, 80});
    add("label_port", MEMBER(label_port), "QLabel", "groupBox", {30, 35, 41, 21});
    add("portName_comboBox", MEMBER(portName_comboBox), "QComboBox", "groupBox", {80, 30, 111, 31});
    add("open_Button", MEMBER(open_Button), "QPushButton", "groupBox", {340, 30, 91, 32});
    add("stop_Button", MEMBER(stop_Button), "QPushButton", "groupBox", {440, 30, 91, 32});
    add("label_connection_state", MEMBER(label_connection_state), "QLabel", "groupBox",
        {250, 20, 61, 41});
    add("groupBox_4", MEMBER(groupBox_4), "QGroupBox", "centralWidget", {10, 170, 691, 131});
    add("label_Gps_Data_path", MEMBER(label_Gps_Data_path), "QLabel", "groupBox_4", {20, 30, 161, 21});
    add("download_pushButton", MEMBER(download_pushButton), "QPushButton", "groupBox_4",
        {290, 100, 141, 33});
    add("erase_memory_pushButton", MEMBER(erase_memory_pushButton), "QPushButton", "groupBox_4",
        {460, 100, 141, 33});
    // Despite its name, this member is a combo box; dataFolderBoxInsertsBeforeCurrent tests its
    // editing behaviour.
    add("lineEdit_Gps_Data_path", MEMBER(lineEdit_Gps_Data_path), "QComboBox", "groupBox_4",
        {20, 50, 611, 41});
    add("toolButton_BrowseFolder", MEMBER(toolButton_BrowseFolder), "QToolButton", "groupBox_4",
        {630, 50, 41, 41});
    add("groupBox_5", MEMBER(groupBox_5), "QGroupBox", "centralWidget", {10, 310, 691, 181});
    add("groupBox_6", MEMBER(groupBox_6), "QGroupBox", "groupBox_5", {10, 30, 671, 71});
    add("label_firmware_upgrade_warning", MEMBER(label_firmware_upgrade_warning), "QLabel",
        "groupBox_6", {10, 0, 651, 71});
    add("label_fireware_upgrade", MEMBER(label_fireware_upgrade), "QLabel", "groupBox_5",
        {20, 110, 121, 16});
    add("firmware_upgrade_path_pushButton", MEMBER(firmware_upgrade_path_pushButton), "QPushButton",
        "groupBox_5", {160, 105, 101, 32});
    add("lineEdit_firmware_upgrade_path", MEMBER(lineEdit_firmware_upgrade_path), "QLineEdit",
        "groupBox_5", {10, 140, 661, 31});
    add("firmware_upgrade_pushButton", MEMBER(firmware_upgrade_pushButton), "QPushButton",
        "groupBox_5", {497, 105, 171, 32});
    add("progressBar_MaxTimeOut", MEMBER(progressBar_MaxTimeOut), "QProgressBar", "centralWidget",
        {10, 500, 691, 23});
    // The menu bar's geometry is compared too, although the window places it.
    add("menuBar", MEMBER(menuBar), "QMenuBar", "MainWindow", {0, 0, 709, 22});
    add("menu_About", MEMBER(menu_About), "QMenu", "menuBar", QRect());
    // 35 rows of one pointer each fill the struct exactly. Together with the offset check in
    // add(), this shows there is no padding and no member beyond those listed.
    QCOMPARE(row * sizeof(void *), sizeof(Ui_MainWindow));   // and nothing else
}

void TestMainWindowForm::objects()
{
    QFETCH(Getter, member);
    QFETCH(QByteArray, className);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);

    // Calls the stored getter on this test's form. A null pointer fails the next check rather than
    // crashing later.
    QObject *obj = member(*ui);
    QVERIFY(obj);
    // The data tag doubles as the expected objectName.
    QCOMPARE(obj->objectName(), QString(QTest::currentDataTag()));
    QCOMPARE(QByteArray(obj->metaObject()->className()), className);
    QVERIFY(obj->parent());
    QCOMPARE(obj->parent()->objectName(), parentName);
    // Exactly one object in the window's tree carries the name, which is what makes the name
    // lookups in find() and the other tests unambiguous.
    QCOMPARE(window->findChildren<QObject *>(obj->objectName()).size(), 1);
    if (auto *w = qobject_cast<QWidget *>(obj)) {
        // Everything sits inside the window; the menu is a popup of its own.
        QCOMPARE(w->isWindow(), qobject_cast<QMenu *>(w) != nullptr);
        // The window is never shown, so isVisible() would be false everywhere. isHidden() instead
        // checks that setupUi did not hide the widget explicitly.
        if (!w->isWindow())
            QVERIFY(!w->isHidden());
        // A null rectangle skips the position check for objects whose geometry is not fixed by the
        // form.
        if (!geometry.isNull())
            QCOMPARE(w->geometry(), geometry);
    }
}

void TestMainWindowForm::creationOrder()
{
    QStringList expected;
    for (const char *n : {"action_Varneol", "centralWidget", "groupBox_2", "language_comboBox",
                          "groupBox_3", "groupBox_version", "version_label", "label_version",
                          "label_flash_memory", "checkinfo_pushButton_", "groupBox_flashmemory",
                          "flashmemory_label", "flashmemory_progressBar", "groupBox", "label_port",
                          "portName_comboBox", "open_Button", "stop_Button",
                          "label_connection_state", "groupBox_4", "label_Gps_Data_path",
                          "download_pushButton", "erase_memory_pushButton",
                          "lineEdit_Gps_Data_path", "toolButton_BrowseFolder", "groupBox_5",
                          "groupBox_6", "label_firmware_upgrade_warning", "label_fireware_upgrade",
                          "firmware_upgrade_path_pushButton", "lineEdit_firmware_upgrade_path",
                          "firmware_upgrade_pushButton", "progressBar_MaxTimeOut", "menuBar",
                          "menu_About"})
        expected << n;
    // Children are kept in creation order, so a depth-first walk of the
    // object tree gives the order in which setupUi made them.
    QStringList seen;
    // Filtering by the expected names drops the children that widgets create for themselves, so
    // only the form's own objects are compared.
    for (QObject *o : window->findChildren<QObject *>())
        if (expected.contains(o->objectName()))
            seen << o->objectName();
    QCOMPARE(seen, expected);
}

void TestMainWindowForm::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ownFont");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("bold");

    // The window's row is named "MainWindow" and resolved by find(). ownFont means that setFont
    // was called on that widget itself.
    QTest::newRow("the window") << "MainWindow" << true << 13 << false;
    for (const char *n : {"groupBox_2", "groupBox_3", "groupBox_version", "version_label",
                          "label_version", "label_flash_memory", "checkinfo_pushButton_",
                          "groupBox_flashmemory", "flashmemory_label", "flashmemory_progressBar",
                          "groupBox", "label_port", "portName_comboBox", "open_Button",
                          "stop_Button", "label_connection_state", "groupBox_4",
                          "label_Gps_Data_path", "download_pushButton", "erase_memory_pushButton",
                          "lineEdit_Gps_Data_path", "toolButton_BrowseFolder", "groupBox_5",
                          "groupBox_6", "label_fireware_upgrade",
                          "firmware_upgrade_path_pushButton", "lineEdit_firmware_upgrade_path",
                          "firmware_upgrade_pushButton", "progressBar_MaxTimeOut"})
        QTest::newRow(n) << n << true << 13 << false;
    // Listed separately because its font also sets kerning, which fonts() checks on its own.
    QTest::newRow("language_comboBox") << "language_comboBox" << true << 13 << false;
    // The one bold 12-point font in the form; every other explicit font is 13-point and regular.
    QTest::newRow("label_firmware_upgrade_warning")
        << "label_firmware_upgrade_warning" << true << 12 << true;
    // These inherit the window's font.
    QTest::newRow("centralWidget") << "centralWidget" << false << 13 << false;
    QTest::newRow("menuBar") << "menuBar" << false << 13 << false;
    QTest::newRow("menu_About") << "menu_About" << false << 13 << false;
}

void TestMainWindowForm::fonts()
{
    QFETCH(QString, name);
    QFETCH(bool, ownFont);
    QFETCH(int, pointSize);
    QFETCH(bool, bold);

    auto *w = qobject_cast<QWidget *>(find(*window, name));
    QVERIFY(w);
    // Qt sets WA_SetFont only when setFont is called on the widget itself; fonts that are only
    // inherited leave it clear.
    QCOMPARE(w->testAttribute(Qt::WA_SetFont), ownFont);
    // Widgets that inherit their font have nothing more to check.
    if (!ownFont)
        return;
    const QFont f = w->font();
    QCOMPARE(f.family(), QString("Times New Roman"));
    QCOMPARE(f.pointSize(), pointSize);
    QCOMPARE(f.bold(), bold);
    // bold() only says whether the weight is above Medium, so the exact weight is compared as
    // well.
    QCOMPARE(f.weight(), bold ? QFont::Bold : QFont::Normal);
    QCOMPARE(f.italic(), false);
    // The kerning set on this font puts it in the resolve mask, so it is checked attribute by
    // attribute instead of against the window's font.
    if (name == "language_comboBox") {
        QCOMPARE(f.kerning(), true);
        QCOMPARE(f.underline(), false);
        QCOMPARE(f.strikeOut(), false);
        QVERIFY(f.resolveMask() & QFont::KerningResolved);
    } else if (!bold) {
        QCOMPARE(f, window->font());   // the one form font
    }
}

// Each row names an object, a Qt property read by name, and the expected value. The row tag is
// "name.property", for example "groupBox_5.checked".
void TestMainWindowForm::settings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");   // enums and flags as int

    auto row = [](const char *name, const char *prop, const QVariant &v) {
        QTest::addRow("%s.%s", name, prop) << QString(name) << QByteArray(prop) << v;
    };
    // Stretch factors default to 0, so a row that passes only the two policies also checks that no
    // stretch was set.
    auto policy = [](QSizePolicy::Policy h, QSizePolicy::Policy v, int hs = 0, int vs = 0) {
        QSizePolicy p(h, v);
        p.setHorizontalStretch(hs);
        p.setVerticalStretch(vs);
        return QVariant::fromValue(p);
    };
    // QWIDGETSIZE_MAX in each direction is a widget's default maximum, so rows using it check that
    // no maximum was applied.
    const QSize unbounded(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    row("MainWindow", "windowModality", int(Qt::WindowModal));
    row("MainWindow", "enabled", true);
    // 709 × 550 fits within the maximum of 713 × 550 set in the next rows but one, so the window
    // keeps exactly this size.
    row("MainWindow", "size", QSize(709, 550));
    row("MainWindow", "sizePolicy", policy(QSizePolicy::Maximum, QSizePolicy::Maximum));
    row("MainWindow", "maximumSize", QSize(713, 550));
    row("MainWindow", "layoutDirection", int(Qt::LeftToRight));
    row("MainWindow", "iconSize", QSize(32, 32));
    row("MainWindow", "toolButtonStyle", int(Qt::ToolButtonTextBesideIcon));
    row("MainWindow", "documentMode", false);

    row("language_comboBox", "sizePolicy", policy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    row("language_comboBox", "minimumSize", QSize(91, 31));
    row("language_comboBox", "layoutDirection", int(Qt::LeftToRight));
    row("language_comboBox", "autoFillBackground", false);
    row("language_comboBox", "sizeAdjustPolicy", int(QComboBox::AdjustToContents));
    row("language_comboBox", "duplicatesEnabled", false);
    row("language_comboBox", "editable", false);
    row("language_comboBox", "count", 3);
    // With three items added, the first one becomes current; slotsByName relies on this, since no
    // slot is wired yet at that point.
    row("language_comboBox", "currentIndex", 0);

    row("groupBox_version", "flat", false);
    row("groupBox_version", "checkable", false);
    row("version_label", "textFormat", int(Qt::PlainText));
    row("version_label", "wordWrap", false);

    row("flashmemory_progressBar", "maximumSize", QSize(194, 32));
    row("flashmemory_progressBar", "minimum", 1);
    row("flashmemory_progressBar", "maximum", 100);
    // The value equals the minimum of 1, so the bar starts at its lowest step.
    row("flashmemory_progressBar", "value", 1);
    row("flashmemory_progressBar", "alignment", int(Qt::AlignCenter));
    row("flashmemory_progressBar", "invertedAppearance", false);
    row("flashmemory_progressBar", "textDirection", int(QProgressBar::TopToBottom));
    row("flashmemory_progressBar", "format", QString("Used: %p%"));   // not looked up

    row("groupBox", "minimumSize", QSize(0, 0));
    row("groupBox", "maximumSize", unbounded);
    row("label_port", "sizePolicy",
        policy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding, 10, 20));
    row("label_port", "minimumSize", QSize(0, 0));
    row("label_port", "maximumSize", unbounded);
    row("label_port", "textFormat", int(Qt::PlainText));
    row("label_port", "alignment", int(Qt::AlignRight | Qt::AlignVCenter));
    row("portName_comboBox", "maximumSize", unbounded);
    row("portName_comboBox", "editable", false);
    row("portName_comboBox", "count", 0);

    row("lineEdit_Gps_Data_path", "autoFillBackground", true);
    row("lineEdit_Gps_Data_path", "editable", true);
    row("lineEdit_Gps_Data_path", "insertPolicy", int(QComboBox::InsertBeforeCurrent));
    row("lineEdit_Gps_Data_path", "duplicatesEnabled", false);
    row("lineEdit_Gps_Data_path", "count", 0);
    // An empty string still goes through the QString branch in settings(), which checks that the
    // property was set and is not null.
    row("toolButton_BrowseFolder", "styleSheet", QString(""));
    row("toolButton_BrowseFolder", "iconSize", QSize(64, 64));

    row("groupBox_5", "sizePolicy", policy(QSizePolicy::Preferred, QSizePolicy::Expanding));
    // Checkable but unchecked: the rows below expect every widget inside it to be disabled.
    row("groupBox_5", "checkable", true);
    row("groupBox_5", "checked", false);
    row("groupBox_5", "enabled", true);
    // An unchecked checkable group box disables what it holds.
    for (const char *n : {"groupBox_6", "label_firmware_upgrade_warning", "label_fireware_upgrade",
                          "firmware_upgrade_path_pushButton", "lineEdit_firmware_upgrade_path",
                          "firmware_upgrade_pushButton"})
        row(n, "enabled", false);
    row("label_firmware_upgrade_warning", "textFormat", int(Qt::PlainText));
    row("label_firmware_upgrade_warning", "wordWrap", true);

    row("progressBar_MaxTimeOut", "enabled", true);
    row("progressBar_MaxTimeOut", "minimum", 0);
    row("progressBar_MaxTimeOut", "maximum", 50);
    // -1 is the minimum of 0 minus one, the value QProgressBar reports when no value has been set.
    row("progressBar_MaxTimeOut", "value", -1);
    row("progressBar_MaxTimeOut", "textVisible", false);
    row("progressBar_MaxTimeOut", "invertedAppearance", false);
    row("progressBar_MaxTimeOut", "textDirection", int(QProgressBar::TopToBottom));
}

void TestMainWindowForm::settings()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);

    QObject *obj = find(*window, name);
    QVERIFY(obj);
    const QVariant actual = obj->property(property.constData());
    QVERIFY2(actual.isValid(), "no such property");
    // Enum and flag properties come back as their own types, so they are converted to int before
    // comparing. ok fails for a value that has no integer form.
    if (expected.typeId() == QMetaType::Int) {
        bool ok = false;
        const int value = actual.toInt(&ok);
        QVERIFY(ok);
        QCOMPARE(value, expected.toInt());
    } else if (expected.typeId() == QMetaType::QString) {
        QCOMPARE(actual.toString(), expected.toString());
        QVERIFY(!actual.toString().isNull());   // set, even where it is empty
    } else {
        // QSize, QSizePolicy and bool values are compared as QVariants.
        QCOMPARE(actual, expected);
    }
}

// One row per kTexts entry, tagged "object.what", for example "groupBox_2.title".
void TestMainWindowForm::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<QString>("source");
    for (const FormText &t : kTexts)
        QTest::addRow("%s.%s", t.object, t.what) << QString(t.object) << QByteArray(t.what) << t.text;
}

void TestMainWindowForm::texts()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, what);
    QFETCH(QString, source);

    QObject *obj = find(*window, name);
    QVERIFY(obj);
    // Looked up through the window's context; an empty text stays empty.
    const QString expected = source.isEmpty() ? QString() : RecordingTranslator::marked(source);
    // textOf reads either a property or a combo box item, as the "what" column selects.
    QCOMPARE(textOf(obj, what), expected);
}

void TestMainWindowForm::onlyNonEmptyTextsAreLookedUp()
{
    // The expected lookups are the non-empty texts in table order, one lookup per row, including
    // the three combo box items.
    QStringList expected;
    for (const FormText &t : kTexts)
        if (!t.text.isEmpty())
            expected << t.text;
    // The texts that are easy to get subtly wrong, spelled out.
    QVERIFY(expected.contains(QString::fromUtf8("Firmware\xc2\xa0Update")));
    QVERIFY(expected.contains(QString::fromUtf8("     Fran\xc3\xa7" "ais")));
    // A change to the wording or spacing of the warning label shows up here as a different length.
    QCOMPARE(kWarning.size(), 247);
    QVERIFY(kWarning.contains("operation.Please"));

    // init's setupUi has already filled the record, so it is reset before the run that is
    // measured.
    translator.asked.clear();
    translator.disambiguated = false;
    // A second, separate window gives a record of exactly one setupUi run.
    QMainWindow other;
    Ui_MainWindow otherUi;
    otherUi.setupUi(&other);
    // Comparing whole lists checks order and count: an extra lookup for an empty text, or a
    // repeated lookup, fails here.
    QCOMPARE(translator.asked, expected);
    QVERIFY(!translator.disambiguated);
    // No text of the text-less objects is touched.
    QVERIFY(otherUi.portName_comboBox->currentText().isEmpty());
    QVERIFY(otherUi.lineEdit_firmware_upgrade_path->text().isEmpty());
    QVERIFY(otherUi.progressBar_MaxTimeOut->toolTip().isEmpty());
}

void TestMainWindowForm::browseButtonIcon()
{
    // The icon needs a 32 × 32 entry in the Normal/Off state whose pixels match the folder image
    // in the resource. Both images are converted to ARGB32, so only pixels are compared, not
    // storage formats.
    const QIcon icon = ui->toolButton_BrowseFolder->icon();
    QVERIFY(!icon.isNull());
    QVERIFY(icon.availableSizes(QIcon::Normal, QIcon::Off).contains(QSize(32, 32)));
    const QImage shown = icon.pixmap(QSize(32, 32), QIcon::Normal, QIcon::Off).toImage();
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
             QImage(":/image/folder.ico").convertToFormat(QImage::Format_ARGB32));
}

// Each row names an object and the single slot call that using it should cause.
void TestMainWindowForm::slotsByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedCall");   // empty: the object has no slot

    QTest::newRow("toolButton_BrowseFolder") << "toolButton_BrowseFolder"
                                             << "on_toolButton_BrowseFolder_clicked";
    QTest::newRow("action_Varneol") << "action_Varneol" << "on_action_Varneol_triggered";
    // groupBox_5 starts unchecked, so one click on its check box checks it and sends
    // clicked(true).
    QTest::newRow("groupBox_5") << "groupBox_5" << "on_groupBox_5_clicked(true)";
    // slotsByName sets index 2, so the wired slot reports 2.
    QTest::newRow("language_comboBox") << "language_comboBox"
                                       << "on_language_comboBox_currentIndexChanged(2)";
    QTest::newRow("firmware_upgrade_pushButton") << "firmware_upgrade_pushButton"
                                                 << "on_firmware_upgrade_pushButton_clicked";
    QTest::newRow("firmware_upgrade_path_pushButton")
        << "firmware_upgrade_path_pushButton" << "on_firmware_upgrade_path_pushButton_clicked";
    QTest::newRow("erase_memory_pushButton") << "erase_memory_pushButton"
                                             << "on_erase_memory_pushButton_clicked";
    QTest::newRow("stop_Button") << "stop_Button" << "on_stop_Button_clicked";
    QTest::newRow("checkinfo_pushButton_") << "checkinfo_pushButton_"
                                           << "on_checkinfo_pushButton__clicked";
    QTest::newRow("open_Button") << "open_Button" << "on_open_Button_clicked";
    QTest::newRow("download_pushButton") << "download_pushButton" << "on_download_pushButton_clicked";
    // Objects without a matching slot: using them calls nothing.
    QTest::newRow("portName_comboBox") << "portName_comboBox" << "";
    QTest::newRow("lineEdit_Gps_Data_path") << "lineEdit_Gps_Data_path" << "";
    QTest::newRow("lineEdit_firmware_upgrade_path") << "lineEdit_firmware_upgrade_path" << "";
    QTest::newRow("menu_About") << "menu_About" << "";
}

void TestMainWindowForm::slotsByName()
{
    QFETCH(QString, name);
    QFETCH(QString, expectedCall);

    // SlotWindow supplies the on_ slots, so this setupUi run wires them by name.
    SlotWindow w;
    Ui_MainWindow wui;
    g_warnings.clear();
    // The handler is swapped in only around setupUi, so only the warnings of that run are
    // collected, and the previous handler is restored at once.
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    wui.setupUi(&w);
    qInstallMessageHandler(previous);
    // Every slot but the deliberate odd one found its object.
    QCOMPARE(g_warnings, QStringList({"QMetaObject::connectSlotsByName: No matching signal for "
                                      "on_found_ver(QString)"}));
    // Filling the language box made index 0 current before any slot was wired.
    QCOMPARE(w.calls, QStringList());
    // Shown and exposed so that synthetic mouse clicks reach the group box check boxes.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QObject *obj = w.findChild<QObject *>(name);
    QVERIFY(obj);
    // The firmware section's widgets take input only while it is expanded;
    // checking it by hand emits no clicked().
    if (obj != wui.groupBox_5 && wui.groupBox_5->isAncestorOf(qobject_cast<QWidget *>(obj)))
        wui.groupBox_5->setChecked(true);
    // Checking the firmware box by hand must not have called its slot; otherwise the call list
    // below would hold an extra entry.
    QCOMPARE(w.calls, QStringList());

    // Each kind of object is used through its own natural input. QPushButton and QToolButton both
    // take the button branch.
    if (auto *button = qobject_cast<QAbstractButton *>(obj)) {
        button->click();
    } else if (auto *action = qobject_cast<QAction *>(obj)) {
        action->trigger();
    } else if (auto *box = qobject_cast<QGroupBox *>(obj)) {
        // A real click on the indicator emits clicked(checked) for a checkable group box;
        // setChecked would not.
        QTest::mouseClick(box, Qt::LeftButton, {}, checkBoxCentre(box));
    } else if (auto *combo = qobject_cast<QComboBox *>(obj)) {
        // portName_comboBox and lineEdit_Gps_Data_path start empty, so they get three items,
        // making index 2 valid. The language box already has three.
        if (combo->count() == 0)
            combo->addItems({"a", "b", "c"});
        // Emits currentIndexChanged(2), the signal the language box's slot listens to. activated
        // is then emitted directly, so boxes without a slot see both signals and must still call
        // nothing.
        combo->setCurrentIndex(2);
        combo->activated(2);
    } else if (auto *edit = qobject_cast<QLineEdit *>(obj)) {
        // Typing followed by Return fires the line edit's editing signals, none of which has a
        // slot here.
        QTest::keyClicks(edit, "x");
        QTest::keyClick(edit, Qt::Key_Return);
    } else if (auto *menu = qobject_cast<QMenu *>(obj)) {
        // Popping up and hiding the menu fires its show and hide signals, none of which has a slot
        // here.
        menu->popup(QPoint(0, 0));
        menu->hide();
    }
    // Exactly the one expected call, or none for the rows with an empty expectation.
    QCOMPARE(w.calls, expectedCall.isEmpty() ? QStringList() : QStringList({expectedCall}));
}

// Toggles the firmware group box twice by mouse and counts the enabled widgets in its section
// after each click.
void TestMainWindowForm::firmwareSectionFollowsItsCheckBox()
{
    SlotWindow w;
    Ui_MainWindow wui;
    wui.setupUi(&w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QList<QWidget *> section = {wui.groupBox_6, wui.label_firmware_upgrade_warning,
                                      wui.label_fireware_upgrade,
                                      wui.firmware_upgrade_path_pushButton,
                                      wui.lineEdit_firmware_upgrade_path,
                                      wui.firmware_upgrade_pushButton};
    // Counts the section's widgets that are enabled: 0 while the box is unchecked, all six while
    // it is checked.
    auto enabledCount = [&section] {
        return int(std::count_if(section.begin(), section.end(),
                                 [](QWidget *x) { return x->isEnabled(); }));
    };
    QCOMPARE(enabledCount(), 0);

    // A click at the indicator's centre checks the box, which enables everything inside it.
    QTest::mouseClick(wui.groupBox_5, Qt::LeftButton, {}, checkBoxCentre(wui.groupBox_5));
    QVERIFY(wui.groupBox_5->isChecked());
    QCOMPARE(enabledCount(), int(section.size()));

    QTest::mouseClick(wui.groupBox_5, Qt::LeftButton, {}, checkBoxCentre(wui.groupBox_5));
    QVERIFY(!wui.groupBox_5->isChecked());
    QCOMPARE(enabledCount(), 0);
    // One clicked per mouse click, each carrying the box's new state.
    QCOMPARE(w.calls, QStringList({"on_groupBox_5_clicked(true)", "on_groupBox_5_clicked(false)"}));
}

void TestMainWindowForm::dataFolderBoxInsertsBeforeCurrent()
{
    // No slots or translator effects matter here; only the combo box's insert and duplicate rules
    // are tested.
    QMainWindow w;
    Ui_MainWindow wui;
    wui.setupUi(&w);
    QComboBox *box = wui.lineEdit_Gps_Data_path;
    // With two entries and index 1 current, the list is [/data/a, /data/b] with /data/b showing.
    box->addItems({"/data/a", "/data/b"});
    box->setCurrentIndex(1);

    auto enter = [box](const QString &text) {
        // The line edit shows the current item's text, so it is cleared first; otherwise the typed
        // text would be appended to it.
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), text);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    };
    // InsertBeforeCurrent puts the new text at index 1 and pushes /data/b to 2, giving [/data/a,
    // /data/c, /data/b] with the new entry current.
    enter("/data/c");
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(1), QString("/data/c"));
    QCOMPARE(box->currentIndex(), 1);
    QCOMPARE(box->itemText(2), QString("/data/b"));

    // A folder already in the box becomes current instead of a second copy.
    enter("/data/a");
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->currentIndex(), 0);
}

// QTEST_MAIN with the widget headers creates a QApplication, which the widgets, fonts and mouse
// clicks need.
QTEST_MAIN(TestMainWindowForm)
#include "tst_mainwindow_form.moc"

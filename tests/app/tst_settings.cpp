// The three remembered choices: read while the window is built, written when
// it is destroyed, in the settings file of the working directory.
#include "AppFixture.h"

#include <QLineEdit>
#include <QSettings>

// Each slot builds its windows in inner blocks, so a window's destructor has written the settings
// file before the slot reads it with QSettings.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstRunDefaults();
    void roundTrip();
    void languageIndex_data();
    void languageIndex();
};

void TestSettings::init()
{
    // Deletes the settings file before each slot, so every window starts from the first-run
    // values.
    QFile::remove(settingsFile());
}

void TestSettings::firstRunDefaults()
{
    PortsFile ports;
    DialogWatcher dialogs;
    {
        MainWindow w;
        QComboBox *folder = widget<QComboBox>(w, "lineEdit_Gps_Data_path");
        QCOMPARE(folder->count(), 1);
        QCOMPARE(folder->currentText(), QStringLiteral("c:"));
        QCOMPARE(widget<QLineEdit>(w, "lineEdit_firmware_upgrade_path")->text(), QStringLiteral("c:"));
        QCOMPARE(widget<QComboBox>(w, "language_comboBox")->currentIndex(), 0);
    }
    // Written at every exit, even with nothing changed.
    QSettings stored(settingsFile(), QSettings::IniFormat);
    QCOMPARE(stored.value("last_save_path").toString(), QStringLiteral("c:"));
    QCOMPARE(stored.value("last_fireware_path").toString(), QStringLiteral("c:"));
    QCOMPARE(stored.value("last_language_index").toInt(), 0);
}

void TestSettings::roundTrip()
{
    PortsFile ports;
    DialogWatcher dialogs;
    {
        MainWindow w;
        QComboBox *folder = widget<QComboBox>(w, "lineEdit_Gps_Data_path");
        // An extra list item shows that only the edit text is stored: the reloaded combo below
        // holds one item again.
        folder->addItem(QStringLiteral("/not/stored"));
        // Typed but never confirmed with Return: the edit text is what counts.
        folder->setEditText(QStringLiteral("/data/tracks ä"));
        widget<QLineEdit>(w, "lineEdit_firmware_upgrade_path")->setText(QStringLiteral("/fw/new.bin"));
        // Index 2 differs from the default 0, so the reload proves the language was stored.
        widget<QComboBox>(w, "language_comboBox")->setCurrentIndex(2);
    }
    {
        MainWindow w;
        QComboBox *folder = widget<QComboBox>(w, "lineEdit_Gps_Data_path");
        QCOMPARE(folder->count(), 1);
        QCOMPARE(folder->currentText(), QStringLiteral("/data/tracks ä"));
        QCOMPARE(widget<QLineEdit>(w, "lineEdit_firmware_upgrade_path")->text(),
                 QStringLiteral("/fw/new.bin"));
        QCOMPARE(widget<QComboBox>(w, "language_comboBox")->currentIndex(), 2);
        // An empty edit text is written on this window's exit, for the last window to read.
        folder->setEditText(QString());
    }
    // A stored empty folder comes back as one empty item.
    MainWindow w;
    QComboBox *folder = widget<QComboBox>(w, "lineEdit_Gps_Data_path");
    QCOMPARE(folder->count(), 1);
    QCOMPARE(folder->currentText(), QString());
}

void TestSettings::languageIndex_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("french") << QVariant(1) << 1;
    // Out-of-range and negative indexes leave the combo with no current item, -1, and that -1 is
    // what gets written back; a non-number reads as 0.
    QTest::newRow("out of range") << QVariant(7) << -1;
    QTest::newRow("negative") << QVariant(-3) << -1;
    QTest::newRow("not a number") << QVariant(QStringLiteral("german")) << 0;
}

void TestSettings::languageIndex()
{
    QFETCH(QVariant, stored);
    {
        // The scope ends the QSettings object, so the value is in the file before the window reads
        // it.
        QSettings s(settingsFile(), QSettings::IniFormat);
        s.setValue("last_language_index", stored);
    }
    PortsFile ports;
    DialogWatcher dialogs;
    {
        MainWindow w;
        // QTEST compares against the row's shown column, both here and for the value written back
        // on exit.
        QTEST(widget<QComboBox>(w, "language_comboBox")->currentIndex(), "shown");
    }
    QSettings s(settingsFile(), QSettings::IniFormat);
    QTEST(s.value("last_language_index").toInt(), "shown");
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"

/*
 * Restores and saves three pieces of window state through QSettings: the last GPS data path, the
 * last firmware path and the language index. ReadReg loads them into the widgets, using "c:" or 0
 * when a key is missing. WriteReg stores the widgets' current values under the same keys, so those
 * key strings must match in both methods.
 */
#include "MainWindow.h"
#include "ui_mainwindow.h"

#include <QSettings>

namespace {

// The registry key on Windows; elsewhere Qt takes it as the name of a
// settings file in the working directory.
const char *const kStore = "HKEY_CURRENT_USER\\Software\\Varnelo";

} // namespace

void MainWindow::ReadReg()
{
    QSettings *settings = new QSettings(QString::fromLatin1(kStore), QSettings::NativeFormat);
    // addItem appends the saved path to the combo box's list rather than replacing its text.
    ui->lineEdit_Gps_Data_path->addItem(
        settings->value(QStringLiteral("last_save_path"), QStringLiteral("c:")).toString());
    ui->lineEdit_firmware_upgrade_path->setText(
        settings->value(QStringLiteral("last_fireware_path"), QStringLiteral("c:")).toString());
    ui->language_comboBox->setCurrentIndex(
        settings->value(QStringLiteral("last_language_index"), 0).toInt());
    delete settings;
}

void MainWindow::WriteReg()
{
    QSettings *settings = new QSettings(QString::fromLatin1(kStore), QSettings::NativeFormat);
    settings->setValue(QStringLiteral("last_save_path"), ui->lineEdit_Gps_Data_path->currentText());
    settings->setValue(QStringLiteral("last_fireware_path"), ui->lineEdit_firmware_upgrade_path->text());
    settings->setValue(QStringLiteral("last_language_index"), ui->language_comboBox->currentIndex());
    // Deleting the QSettings object writes any pending changes to the store.
    delete settings;
}

#include "MainWindow.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTranslator>

namespace {

// A plain box, not translated: the language that failed to load may be the
// one the user cannot read anyway.
void showLoadFailure(const QString &text)
{
    QMessageBox box;
    box.setText(text);
    box.exec();
}

} // namespace

void MainWindow::on_language_comboBox_currentIndexChanged(int index)
{
    // Lives for the whole run, across windows: the last one chosen stays
    // installed until the program ends.
    static QTranslator *translator_lang = nullptr;

    if (translator_lang) {
        QCoreApplication::removeTranslator(translator_lang);
        delete translator_lang;
        translator_lang = nullptr;
    }
    translator_lang = new QTranslator();

    const QString appDir = QCoreApplication::applicationDirPath();
    const QString modified = QStringLiteral("The language document has been modified.");
    if (index == 0) {
        if (!translator_lang->load(appDir + QStringLiteral("/language/Multi_eng")))
            showLoadFailure(appDir);
    } else if (index == 1) {
        if (!translator_lang->load(appDir + QStringLiteral("/language/Multi_fr"), QStringLiteral(".")))
            showLoadFailure(modified);
    } else if (index == 2) {
        if (!translator_lang->load(appDir + QStringLiteral("/language/Multi_Ger")))
            showLoadFailure(modified);
    }
    // Installed even when empty, so a failed load falls back to the
    // start-up translator and then to the English source texts.
    QCoreApplication::installTranslator(translator_lang);

    // Only these follow the language; the form's other texts keep the
    // language they were built in. Four of them use other words than the
    // form does, which the translation files map back.
    ui->groupBox_2->setTitle(tr("Language"));
    ui->label_version->setText(tr("Version:"));
    ui->label_flash_memory->setText(tr("Memory:"));
    ui->checkinfo_pushButton_->setText(tr("Check Info"));
    ui->groupBox->setTitle(tr("Port Configuration"));
    ui->label_port->setText(tr("Port:"));
    ui->open_Button->setText(tr("Open"));
    ui->stop_Button->setText(tr("Stop"));
    ui->groupBox_4->setTitle(tr("GPS Data Read"));
    ui->label_Gps_Data_path->setText(tr("GPS Data Path :"));
    ui->download_pushButton->setText(tr("Download Data"));
    ui->erase_memory_pushButton->setText(tr("Erase Memory"));
    ui->groupBox_5->setTitle(tr("Firmware Upgrade"));
    ui->label_firmware_upgrade_warning->setText(tr(
        "[Warning]: Updating firmware is a dangerous operation.Please confirm whether the file "
        "format of firmware is correct before updating. And make sure do not unplug the "
        "connecting cable between the device and computer during the period of downloading."));
    ui->label_fireware_upgrade->setText(tr("Firmware Path:"));
    ui->firmware_upgrade_path_pushButton->setText(tr("Browse"));
    ui->firmware_upgrade_pushButton->setText(tr("Download Update"));
}

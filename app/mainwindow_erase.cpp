#include "MainWindow.h"
#include "logging.h"
#include "ui_mainwindow.h"

#include <QMessageBox>
#include <QPushButton>

void MainWindow::on_erase_memory_pushButton_clicked()
{
    QMessageBox confirm;
    confirm.setWindowTitle(QStringLiteral(" "));
    confirm.setInformativeText(tr("Are you sure you want to erase the memory?"));
    confirm.setIcon(QMessageBox::Warning);
    QAbstractButton *yes = confirm.addButton(QMessageBox::Yes);
    confirm.addButton(QMessageBox::No);
    confirm.exec();
    if (confirm.clickedButton() != yes)
        return;

    // As for any other action: a running upgrade ends here.
    end_upgrade();
    if (!init_serialport(ui->portName_comboBox->currentText(), 4800))
        return;
    // A download left in data mode would take the erase's replies for data.
    reset_download();
    serial.write(QStringLiteral("#erase\n"));
    // Signalled only once the command is out. A failed write never reached
    // the logger: no erase dialog may wait for an end that cannot come.
    if (serial.errorStatus()) {
        qCDebug(lcWindow) << "write #erase failed !!";
        close_pd();
        tell_check_cable();
        return;
    }
    emit do_waitting(QStringLiteral("erasing"), QStringLiteral("#erase"));
    show_pd(tr("Erasing memory"), 19);
    qCDebug(lcWindow) << "write #erase port in open at speed: " << baud_rate;
}

void MainWindow::on_found_starterase()
{
    emit do_waitting(QStringLiteral("erasing"), QStringLiteral("on_found_starterase waiting "));
}

void MainWindow::on_found_erasecomplete()
{
    // A repeat while the ending runs (its box, its waits, its Check Info)
    // ends nothing more: the first one's Check Info is the one that follows.
    if (erase_ending) {
        qCDebug(lcWindow) << "erase end repeated while it is told: nothing more";
        return;
    }
    erase_ending = true;
    close_pd();
    show_box(QMessageBox::Information, QString(), tr("Erase memory completed!"), QMessageBox::Ok);
    ui->flashmemory_progressBar->reset();
    ao_sleep();
    on_checkinfo_pushButton__clicked();
    erase_ending = false;
}

#include "MainWindow.h"
#include "logging.h"
#include "ui_mainwindow.h"

#include <QMessageBox>
#include <QPushButton>

void MainWindow::on_erase_memory_pushButton_clicked()
{
    ActionScope erase(*this, Doing::Erase);
    if (!erase.started())
        return;
    QMessageBox confirm;
    confirm.setWindowTitle(QStringLiteral(" "));
    confirm.setInformativeText(tr("Are you sure you want to erase the memory?"));
    confirm.setIcon(QMessageBox::Warning);
    QAbstractButton *yes = confirm.addButton(QMessageBox::Yes);
    confirm.addButton(QMessageBox::No);
    confirm.exec();
    // The answer is for the logger the click chose: one gone meanwhile has
    // been told already, and gets nothing.
    if (confirm.clickedButton() != yes || !erase.stands())
        return;

    if (!init_serialport(action_port(), 4800))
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
    // The erase goes on until its end has been told.
    action.what = Doing::Erasing;
    erase.goOn();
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
    // The erase's end, or at rest one that comes unasked, runs up to its
    // Check Info, which goes to the erase's logger. A repeat while it runs
    // (its box, its waits) ends nothing more, and an end that comes during
    // another action is not that one's.
    ActionScope ending(*this, Doing::EraseEnd, {Doing::Erasing});
    if (!ending.started())
        return;
    close_pd();
    show_box(QMessageBox::Information, QString(), tr("Erase memory completed!"), QMessageBox::Ok);
    ui->flashmemory_progressBar->reset();
    ao_sleep();
    // Its logger unplugged meanwhile: told already, nothing more to ask.
    if (ending.stands())
        check_info();
}

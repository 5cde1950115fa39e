#include "MainWindow.h"
#include "logging.h"
#include "firmwareline.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>

#include <limits>

void MainWindow::on_firmware_upgrade_path_pushButton_clicked()
{
    const QString path = QDir::toNativeSeparators(
        QFileDialog::getOpenFileName(this, QStringLiteral("Open File"), QStringLiteral("c:\\"),
                                     QStringLiteral("firmware file (*.bin *.hex)")));
    // A cancelled dialog empties the box.
    ui->lineEdit_firmware_upgrade_path->setText(path);
    qCDebug(lcWindow) << "firmware upgrade filename Path set in " << path;
}

void MainWindow::on_firmware_upgrade_pushButton_clicked()
{
    if (!init_serialport(ui->portName_comboBox->currentText(), 115200))
        return;

    if (!QFile::exists(ui->lineEdit_firmware_upgrade_path->text())) {
        QMessageBox::critical(this, tr(" "),
                              tr("Open firmware file failed! Please check the firmware file path."),
                              QMessageBox::Abort);
        qCDebug(lcWindow) << "open firmware file failed !!";
        return;
    }
    qCDebug(lcWindow) << "write  port in open at speed: " << baud_rate;

    // The file of an earlier start is done with: a start replaces it.
    delete firmware_file;
    firmware_file = new QFile(ui->lineEdit_firmware_upgrade_path->text());
    if (!firmware_file->open(QIODevice::ReadOnly)) {
        QMessageBox::critical(this, tr(" "),
                              tr("Open firmware file failed! Please check the firmware file path."),
                              QMessageBox::Abort);
        qCDebug(lcWindow) << "open firmware file failed !!";
        return;
    }
    // The size is the progress dialog's maximum and the progress an int, so
    // a file beyond what an int counts is refused like an empty one.
    const qint64 size = firmware_file->size();
    if (size <= 0 || size > std::numeric_limits<int>::max()) {
        QMessageBox::critical(this, tr(" "), tr("check firmware file size!"), QMessageBox::Abort);
        qCDebug(lcWindow) << "check firmware file size!";
        return;
    }

    show_pd(tr("Firmware updating is in progress."), int(size));
    line_len = 0;
    progress_bytes = 0;
    // The first line goes out at once; the logger asks for each further one.
    send_firmware_line(true);
}

void MainWindow::on_upload_firmware_found_ok()
{
    send_firmware_line(true);
}

void MainWindow::on_upload_firmware_found_error()
{
    QMessageBox::critical(this, tr(" "), tr("Upgrade Failed."), QMessageBox::Abort);
    close_pd();
}

void MainWindow::on_upload_firmware_found_ready()
{
    send_firmware_line(false);
}

void MainWindow::on_upload_firmware_found_finish()
{
    QMessageBox::information(this, tr(" "), tr("Firmware updating finished!"), QMessageBox::Ok);
    // The dialog hid itself if the whole file was counted, but a finish that
    // comes earlier would leave it on screen, blocking the window.
    close_pd();
}

void MainWindow::on_upload_firmware_send_data(int value)
{
    progress_bytes += value;
    if (pd)
        pd->setValue(progress_bytes);
}

bool MainWindow::ReadFileLine(char *buf, int *len)
{
    const FirmwareLineEnd end = readFirmwareLine(firmware_file, buf, len);
    firmware_read_failed = end == FirmwareLineEnd::ReadFailed;
    return end == FirmwareLineEnd::LineFeed;
}

void MainWindow::send_firmware_line(bool log_line)
{
    if (firmware_file && firmware_file->isOpen()) {
        ReadFileLine(line_buf, &line_len);
        if (firmware_read_failed) {
            stop_firmware_upgrade_after_read_failure();
            return;
        }
    } else {
        // No file to read: the line is empty and nothing goes out.
        line_len = 0;
        line_buf[0] = '\0';
    }
    emit do_waitting(QStringLiteral("working"), QStringLiteral("#upgrading"));
    // Up to the first zero byte; the line carries its own line end.
    const QString line = QString::fromLatin1(line_buf);
    serial.write(line);
    if (log_line)
        qCDebug(lcWindow) << "write port:" << QString(line).remove(QStringLiteral("\r\n"));
    progress_bytes += line_len;
    if (pd)
        pd->setValue(progress_bytes);
}

void MainWindow::stop_firmware_upgrade_after_read_failure()
{
    qCDebug(lcWindow) << "read firmware file failed !!";
    // Nothing went out, so no reply is awaited: the watchdog rests instead of
    // blaming the logger for a time-out.
    emit do_waitting(QStringLiteral("complete"), QStringLiteral("#upgrade read failed"));
    // Whatever the file might yield after the failure would leave a gap in
    // the firmware, so none of it may go out on a later reply.
    delete firmware_file;
    firmware_file = nullptr;
    close_pd();
    QMessageBox::critical(this, tr(" "), tr("Read firmware file failed! The upgrade was stopped."),
                          QMessageBox::Abort);
}

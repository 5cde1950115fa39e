#include "MainWindow.h"

void MainWindow::on_firmware_upgrade_pushButton_clicked()
{
}

void MainWindow::on_firmware_upgrade_path_pushButton_clicked()
{
}

void MainWindow::on_upload_firmware_found_ok()
{
}

void MainWindow::on_upload_firmware_found_error()
{
}

void MainWindow::on_upload_firmware_found_ready()
{
}

void MainWindow::on_upload_firmware_found_finish()
{
}

void MainWindow::on_upload_firmware_send_data(int value)
{
    Q_UNUSED(value);
}

bool MainWindow::ReadFileLine(char *buf, int *len)
{
    Q_UNUSED(buf);
    *len = 0;
    return false;
}

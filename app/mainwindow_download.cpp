#include "MainWindow.h"

void MainWindow::on_toolButton_BrowseFolder_clicked()
{
}

void MainWindow::on_download_pushButton_clicked()
{
}

void MainWindow::on_found_connect()
{
}

void MainWindow::on_found_download(QString data)
{
    Q_UNUSED(data);
}

void MainWindow::on_found_downcomplete()
{
}

void MainWindow::on_downloadstart(QString data)
{
    Q_UNUSED(data);
}

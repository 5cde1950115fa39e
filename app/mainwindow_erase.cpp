#include "MainWindow.h"

void MainWindow::on_erase_memory_pushButton_clicked()
{
}

void MainWindow::on_found_starterase()
{
}

void MainWindow::on_found_erasecomplete()
{
}

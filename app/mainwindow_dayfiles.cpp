#include "MainWindow.h"

void MainWindow::CheckGpsData(QString data)
{
    Q_UNUSED(data);
}

bool MainWindow::CheckGpsDataFormat(QString sentence)
{
    Q_UNUSED(sentence);
    return false;
}

bool MainWindow::IsAnotherDay(QString sentence)
{
    Q_UNUSED(sentence);
    return false;
}

void MainWindow::SaveDayLog(QString file_name)
{
    Q_UNUSED(file_name);
}

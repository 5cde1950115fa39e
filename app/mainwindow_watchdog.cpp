#include "MainWindow.h"

#include <QTimerEvent>

void MainWindow::on_timeout(QString flag, QString Sender)
{
    Q_UNUSED(flag);
    Q_UNUSED(Sender);
}

void MainWindow::timerEvent(QTimerEvent *e)
{
    Q_UNUSED(e);
}

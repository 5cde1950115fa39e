#include "MainWindow.h"
#include "centring.h"
#include "ui_mainwindow.h"

void MainWindow::on_groupBox_5_clicked(bool checked)
{
    if (checked)
        ui->groupBox_5->setGeometry(10, 300, 691, 189);
    else
        ui->groupBox_5->setGeometry(10, 300, 691, 30);
    // Centred by the size before the change; collapsing keeps the lower edge
    // where expanding had put it.
    const QPoint at = centredOnDesktop(desktopSize(), size());
    if (checked)
        setGeometry(at.x(), at.y(), 713, 550);
    else
        setGeometry(at.x(), at.y() + 135, 713, 400);
}

#include "MainWindow.h"

void MainWindow::on_language_comboBox_currentIndexChanged(int index)
{
    Q_UNUSED(index);
}

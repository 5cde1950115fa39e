#include "MainWindow.h"

void MainWindow::on_action_Varneol_triggered()
{
}

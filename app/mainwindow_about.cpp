#include "AboutDlg.h"
#include "MainWindow.h"
#include "fixedlayoutfonts.h"

void MainWindow::on_action_Varneol_triggered()
{
    AboutDlg about(this);
    // A fixed-pixel form like the window's: its document must fit the label.
    fitFontsToFixedLayout(&about);
    about.exec();
}

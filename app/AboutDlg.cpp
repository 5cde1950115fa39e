#include "AboutDlg.h"
#include "ui_aboutdlg.h"

AboutDlg::AboutDlg(QWidget *parent)
    : QDialog(parent),
      ui(new Ui_AboutDlg)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Fixed, whatever the language: the form's own title is only a placeholder.
    setWindowTitle(QStringLiteral("About"));
}

AboutDlg::~AboutDlg()
{
    delete ui;
}

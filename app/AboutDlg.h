#ifndef ABOUTDLG_H
#define ABOUTDLG_H

#include <QDialog>

class Ui_AboutDlg;

// The about box: the logo, the product line, the web address and the
// copyright line, read-only. Built anew each time it is opened, so its texts
// follow the language chosen last.
class AboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDlg(QWidget *parent = nullptr);
    ~AboutDlg();

private:
    Ui_AboutDlg *ui;
};

#endif // ABOUTDLG_H

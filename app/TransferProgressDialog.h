#ifndef TRANSFERPROGRESSDIALOG_H
#define TRANSFERPROGRESSDIALOG_H

#include <QProgressDialog>

// The window's progress dialog. A transfer cannot be stopped half way (an
// upgrade given up leaves a half-flashed logger), so the dialog has no
// Cancel button and refuses what would stand for one: the window manager's
// close request and Escape. It goes when the window closes it at the
// transfer's end.
class TransferProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    TransferProgressDialog(const QString &label, int maximum, QWidget *parent);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // TRANSFERPROGRESSDIALOG_H

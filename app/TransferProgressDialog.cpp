#include "TransferProgressDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>

TransferProgressDialog::TransferProgressDialog(const QString &label, int maximum, QWidget *parent)
    : QProgressDialog(label, QString(), 0, maximum, parent)
{
}

void TransferProgressDialog::closeEvent(QCloseEvent *event)
{
    // A close from the window manager comes as a spontaneous event; the
    // window's own close() does not.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QProgressDialog::closeEvent(event);
}

void TransferProgressDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QProgressDialog::keyPressEvent(event);
}

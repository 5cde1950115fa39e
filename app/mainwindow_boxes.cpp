#include "MainWindow.h"
#include "logging.h"

bool MainWindow::box_already_open(const QString &text)
{
    if (!open_boxes.contains(text))
        return false;
    qCDebug(lcWindow) << "box already open, not shown again:" << text;
    return true;
}

bool MainWindow::show_box(QMessageBox::Icon icon, const QString &title, const QString &text,
                          QMessageBox::StandardButton button)
{
    if (box_already_open(text))
        return false;
    open_boxes.append(text);
    if (icon == QMessageBox::Critical)
        QMessageBox::critical(this, title, text, button);
    else
        QMessageBox::information(this, title, text, button);
    open_boxes.removeOne(text);
    return true;
}

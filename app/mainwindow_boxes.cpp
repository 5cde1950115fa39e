/*
 * Shows a modal message box unless one with the same text is already open, keeping the open texts
 * so that nested event loops cannot stack duplicates.
 */
#include "MainWindow.h"
#include "logging.h"

bool MainWindow::show_box(QMessageBox::Icon icon, const QString &title, const QString &text,
                          QMessageBox::StandardButton button)
{
    if (open_boxes.contains(text)) {
        qCDebug(lcWindow) << "box already open, not shown again:" << text;
        return false;
    }
    open_boxes.append(text);
    if (icon == QMessageBox::Critical)
        QMessageBox::critical(this, title, text, button);
    else
        QMessageBox::information(this, title, text, button);
    open_boxes.removeOne(text);
    return true;
}

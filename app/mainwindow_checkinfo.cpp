/*
 * Runs Check Info: opens the action's port at 4800 baud and asks for the version, then fills the
 * version label and the memory figures and gauge from the #ver and #mem replies passed on to it.
 */
#include "MainWindow.h"
#include "logging.h"
#include "protocol.h"
#include "ui_mainwindow.h"

#include <limits>

bool MainWindow::on_checkinfo_pushButton__clicked()
{
    ActionScope check(*this, Doing::CheckInfo);
    // check_info() runs only when the scope started; with no goOn() the action ends on return,
    // before the replies arrive.
    return check.started() && check_info();
}

bool MainWindow::check_info()
{
    if (!init_serialport(action_port(), 4800))
        return false;
    emit do_waitting(QStringLiteral("working"), QStringLiteral("#ver"));
    serial.write(QStringLiteral("#ver\n"));
    qCDebug(lcWindow) << "write #ver to port";
    return true;
}

void MainWindow::on_found_ver(QString data)
{
    // Everything after the first five characters, trimmed, is shown.
    ui->version_label->setText(data.mid(5).trimmed());
}

void MainWindow::on_found_mem(QString data)
{
    const QString text = data.mid(5);
    qCDebug(lcWindow) << text;
    const MemFigures figures = parseMemReply(text);
    free_kb = figures.freeKb;
    free_text = figures.freeText;
    qCDebug(lcWindow) << free_kb;
    total_text = figures.totalText;
    total_kb = figures.totalKb;
    qCDebug(lcWindow) << total_kb;

    ui->flashmemory_label->setText(tr("Free:  ") + free_text + QStringLiteral("KB    ")
                                   + tr("Total:  ") + total_text + QStringLiteral("KB"));
    QProgressBar *gauge = ui->flashmemory_progressBar;
    gauge->setTextVisible(true);
    gauge->setFormat(QStringLiteral("Used: %p%"));
    gauge->setMinimum(0);
    gauge->setMaximum(total_kb);
    qCDebug(lcWindow) << total_kb;
    // Wide arithmetic: far-fetched figures must not overflow the difference.
    const qint64 used = qint64(total_kb) - free_kb;
    // The difference is clamped to the int range before the gauge takes it; for example, a total
    // of 100 and a free figure of 30 give 70.
    const int value = int(qBound(qint64(std::numeric_limits<int>::min()), used,
                                 qint64(std::numeric_limits<int>::max())));
    gauge->setValue(value);
    qCDebug(lcWindow) << value;
}

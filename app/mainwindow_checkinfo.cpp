#include "MainWindow.h"
#include "protocol.h"
#include "ui_mainwindow.h"

#include <QDebug>

#include <limits>

bool MainWindow::on_checkinfo_pushButton__clicked()
{
    if (!init_serialport(ui->portName_comboBox->currentText(), 4800))
        return false;
    emit do_waitting(QStringLiteral("working"), QStringLiteral("#ver"));
    serial.write(QStringLiteral("#ver\n"));
    qDebug() << "write #ver to port";
    return true;
}

void MainWindow::on_found_ver(QString data)
{
    ui->version_label->setText(data.mid(5).trimmed());
}

void MainWindow::on_found_mem(QString data)
{
    const QString text = data.mid(5);
    qDebug() << text;
    const MemFigures figures = parseMemReply(text);
    free_kb = figures.freeKb;
    free_text = figures.freeText;
    qDebug() << free_kb;
    total_text = figures.totalText;
    total_kb = figures.totalKb;
    qDebug() << total_kb;

    ui->flashmemory_label->setText(tr("Free:  ") + free_text + QStringLiteral("KB    ")
                                   + tr("Total:  ") + total_text + QStringLiteral("KB"));
    QProgressBar *gauge = ui->flashmemory_progressBar;
    gauge->setTextVisible(true);
    gauge->setFormat(QStringLiteral("Used: %p%"));
    gauge->setMinimum(0);
    gauge->setMaximum(total_kb);
    qDebug() << total_kb;
    // Wide arithmetic: far-fetched figures must not overflow the difference.
    const qint64 used = qint64(total_kb) - free_kb;
    const int value = int(qBound(qint64(std::numeric_limits<int>::min()), used,
                                 qint64(std::numeric_limits<int>::max())));
    gauge->setValue(value);
    qDebug() << value;
}

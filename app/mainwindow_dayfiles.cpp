#include "MainWindow.h"
#include "logging.h"
#include "nmea.h"
#include "ui_mainwindow.h"

void MainWindow::CheckGpsData(QString data)
{
    qCDebug(lcDataLines) << data;
    // The text before the first "$" is no sentence. The line is walked as
    // it came; a nested event loop below may change the list, never it.
    const QStringView line(data);
    qsizetype at = line.indexOf(u'$');
    while (at >= 0) {
        const qsizetype next = line.indexOf(u'$', at + 1);
        const QStringView text = line.mid(at + 1, next < 0 ? -1 : next - at - 1);
        QString sentence;
        sentence.reserve(text.size() + 3);
        sentence.append(u'$').append(text).append(QLatin1String("\r\n"));
        if (CheckGpsDataFormat(sentence)) {
            gps_data_list.append(sentence);
            SaveDayLog(sentence);
        }
        at = next;
    }
}

bool MainWindow::CheckGpsDataFormat(QString sentence)
{
    return isAcceptedSentence(sentence);
}

bool MainWindow::IsAnotherDay(QString sentence)
{
    QDateTime ended;
    if (!turnsDay(sentence, last_day_time, &ended))
        return false;
    day_file_name = dayFilePath(ui->lineEdit_Gps_Data_path->currentText(), ended);
    return true;
}

void MainWindow::SaveDayLog(QString sentence)
{
    if (!IsAnotherDay(sentence))
        return;
    // The sentence just appended opens the new day; the ended day runs up
    // to the one before it.
    const qsizetype opening = gps_data_list.size() - 1;
    const bool saved = writeDayFile(day_file_name, gps_data_list, day_start_index, opening - 1);
    // Moved on before the box: lines handled while it is open belong to the
    // new day.
    day_start_index = int(opening);
    if (!saved) {
        day_save_failed = true;
        showSaveFailure();
        qCDebug(lcWindow) << "save Gps Data failed!";
    }
}

bool MainWindow::SaveLastDayLog()
{
    day_file_name = dayFilePath(ui->lineEdit_Gps_Data_path->currentText(), last_day_time);
    if (writeDayFile(day_file_name, gps_data_list, day_start_index, gps_data_list.size() - 1))
        return true;
    day_save_failed = true;
    showSaveFailure();
    qCDebug(lcWindow) << "save Gps Data failed!";
    return false;
}

void MainWindow::showSaveFailure()
{
    show_box(QMessageBox::Critical, tr("  "), tr(" Save file failed ! please check file permissions ."),
             QMessageBox::Abort);
}

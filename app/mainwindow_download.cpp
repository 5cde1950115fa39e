#include "MainWindow.h"
#include "logging.h"
#include "download.h"
#include "nmea.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>

namespace {

// How often the progress dialog takes a new value during a transfer: often
// enough to move smoothly and to keep the window's events flowing, seldom
// enough that the bar's own bookkeeping stays off the per-line cost.
const qint64 kProgressEveryMs = 40;

QString askForFolder(QWidget *parent, const QString &caption, const QString &start)
{
    return QDir::toNativeSeparators(QFileDialog::getExistingDirectory(
        parent, caption, start, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks));
}

} // namespace

void MainWindow::on_toolButton_BrowseFolder_clicked()
{
    const QString current = ui->lineEdit_Gps_Data_path->currentText();
    const QString start = pathExists(current) ? current : QStringLiteral("c:\\");
    const QString folder = askForFolder(this, tr("Open Directory"), start);
    if (folder.isEmpty())
        return;
    ui->lineEdit_Gps_Data_path->insertItem(0, folder);
    ui->lineEdit_Gps_Data_path->setCurrentIndex(0);
}

void MainWindow::on_download_pushButton_clicked()
{
    ActionScope download(*this, Doing::Download);
    if (!download.started())
        return;
    if (!check_info()) {
        qCDebug(lcWindow) << " false ";
        return;
    }
    qCDebug(lcWindow) << "true";
    // The version and memory replies are normally handled in here.
    ao_sleep();
    last_day_time = firstDayMarker();
    if (!serial.isOpen() || window_closed || !download.stands())
        return;

    if (!pathExists(ui->lineEdit_Gps_Data_path->currentText())) {
        qCDebug(lcWindow) << "Gps Data Path no set ";
        const QString folder = askForFolder(this, tr("Open Directory"), QStringLiteral("/home"));
        if (folder.isEmpty() || window_closed || !download.stands())
            return;
        ui->lineEdit_Gps_Data_path->insertItem(0, folder);
        ui->lineEdit_Gps_Data_path->setCurrentIndex(0);
        qCDebug(lcWindow) << "Gps Data Path set in " << folder;
    }

    // Asked: the download goes on through its transfer, until its end.
    action.what = Doing::DownloadAsked;
    download.goOn();
    emit do_waitting(QStringLiteral("working"), QStringLiteral("#down"));
    serial.write(QStringLiteral("#down\n"));
    qCDebug(lcWindow) << "write #down to port";
}

void MainWindow::on_found_connect()
{
    // The download that asked goes on here, and one whose logger starts its
    // transfer over; at rest the logger's own "#connect" starts one. While
    // the re-open waits, a "#connect" again asks for the same thing (a burst
    // would otherwise nest a re-open in the wait of each one before), and
    // one during another action is not its.
    ActionScope reopen(*this, Doing::ConnectReopen, {Doing::DownloadAsked, Doing::DownloadData});
    if (!reopen.started() || !init_serialport(action_port(), 115200))
        return;
    day_start_index = 0;
    day_file_name = QStringLiteral(" ");
    gps_data_list.clear();
    // From here the action is the transfer, until its end.
    action.what = Doing::DownloadData;
    reopen.goOn();
    emit do_waitting(QStringLiteral("working"), QStringLiteral("on_found_connect write #down"));
    serial.write(QStringLiteral("#down\n"));
    qCDebug(lcWindow) << "write #down to port in open at 115200";
    show_pd(tr("Data download is in progress."), 100);
    // Shown from the first value on, so each update also serves the window's
    // pending events, as a modal progress dialog does once it is up.
    pd->setMinimumDuration(0);
    progress_shown.invalidate();
    progress_bytes = 0;
}

void MainWindow::on_found_download(QString data)
{
    expected_bytes = downloadEstimate(data, free_kb, total_kb);
    qCDebug(lcWindow) << expected_bytes;
    if (pd)
        pd->setMaximum(expected_bytes);
    progress_bytes = 0;
    progress_shown.invalidate();
    is_downloading = true;
    gps_data_list.clear();
    // Each announced transfer starts its days afresh: after a logger started
    // over, a day of the transfer it gave up must not take the new one's
    // first sentences.
    last_day_time = firstDayMarker();
    day_save_failed = false;
}

void MainWindow::on_downloadstart(QString data)
{
    if (expected_bytes <= 0)
        return;
    CheckGpsData(data);
    const int before = progress_bytes;
    progress_bytes = progressAfterLine(progress_bytes, data.size());
    if (!pd)
        return;
    // The dialog ends as it would with every value given: it resets and
    // hides at its maximum exactly, and above it the bar keeps the last
    // value that fitted.
    const int maximum = pd->maximum();
    if (progress_bytes > maximum) {
        if (before < maximum && pd->value() != before)
            pd->setValue(before);
        return;
    }
    if (progress_bytes == maximum || !progress_shown.isValid()
        || progress_shown.elapsed() >= kProgressEveryMs) {
        progress_shown.start();
        pd->setValue(progress_bytes);
    }
}

void MainWindow::on_found_downcomplete()
{
    // The download ends with its end box, whether or not its transfer came.
    if (!ends_own_transfer({Doing::DownloadAsked, Doing::DownloadData}, "#downcomplete"))
        return;
    qCDebug(lcWindow) << last_day_time.toString(Qt::TextDate);
    if (expected_bytes == 0) {
        qCDebug(lcWindow) << "No Data Download!";
        reset_download();
        close_pd();
        show_box(QMessageBox::Information, tr(" "), tr(" No Data Download! "), QMessageBox::Ok);
        return;
    }

    // Success is told only once the files are complete on disk, and only
    // when every day of the transfer made it there.
    if (SaveLastDayLog()) {
        if (day_save_failed) {
            showSaveFailure();
        } else {
            qCDebug(lcWindow) << "Save Gps Data finish!";
            show_box(QMessageBox::Information, tr(" "), tr("Data save finished!"), QMessageBox::Ok);
        }
    }

    close_pd();
    reset_download();
}

void MainWindow::reset_download()
{
    // A plain clear() would keep the list's room for the largest download
    // for the window's whole life.
    gps_data_list = QStringList();
    is_downloading = false;
    day_start_index = 0;
    expected_bytes = 0;
}

#include "MainWindow.h"
#include "logging.h"
#include "firmwareline.h"
#include "ui_mainwindow.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far above any image for the logger: the whole file is read into memory
// before anything goes out, and a file picked by mistake must not fill it.
const qint64 kFirmwareMaxBytes = qint64(64) * 1024 * 1024;

// Opens path for reading if it names a regular file: a descriptor, or -1.
// Anything else is no image, and opening it could hold the window for good
// (a FIFO nobody writes to blocks in open) or stir a device; so the name is
// looked at first, and the open that follows cannot wait and checks again
// what it opened.
int openRegularFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void MainWindow::on_firmware_upgrade_path_pushButton_clicked()
{
    const QString path = QDir::toNativeSeparators(
        QFileDialog::getOpenFileName(this, QStringLiteral("Open File"), QStringLiteral("c:\\"),
                                     QStringLiteral("firmware file (*.bin *.hex)")));
    // A cancelled dialog empties the box.
    ui->lineEdit_firmware_upgrade_path->setText(path);
    qCDebug(lcWindow) << "firmware upgrade filename Path set in " << path;
}

void MainWindow::on_firmware_upgrade_pushButton_clicked()
{
    ActionScope upgrade(*this, Doing::Upgrade);
    if (!upgrade.started())
        return;
    if (!init_serialport(action_port(), 115200))
        return;
    // A download left in data mode would take the logger's replies for data.
    reset_download();

    const QString openFailed = tr("Open firmware file failed! Please check the firmware file path.");
    const QString path = ui->lineEdit_firmware_upgrade_path->text();
    if (!QFile::exists(path)) {
        refuse_firmware_file(openFailed, "open firmware file failed !!");
        return;
    }
    qCDebug(lcWindow) << "write  port in open at speed: " << baud_rate;

    firmware_file = new QFile(path);
    const int fd = openRegularFile(path);
    if (fd < 0 || !firmware_file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        release_firmware_file();
        refuse_firmware_file(openFailed, "open firmware file failed !!");
        return;
    }
    const qint64 size = firmware_file->size();
    if (size <= 0 || size > kFirmwareMaxBytes) {
        release_firmware_file();
        refuse_firmware_file(tr("check firmware file size!"), "check firmware file size!");
        return;
    }
    if (!take_firmware_image(size))
        return;

    show_pd(tr("Firmware updating is in progress."), int(size));
    // Up until the logger's answer to the last line: once every byte is
    // counted the bar shows it full rather than going, so the window stays
    // covered while the logger completes the image.
    pd->setAutoReset(false);
    line_len = 0;
    progress_bytes = 0;
    // The upgrade goes on until the logger's last answer. Set before the
    // first line: its reply can come inside that line's progress update.
    action.what = Doing::Upgrading;
    upgrade.goOn();
    // The first line goes out at once; the logger asks for each further one.
    send_firmware_line(true);
}

bool MainWindow::take_firmware_image(qint64 size)
{
    const QByteArray stored = firmware_file->read(size);
    // All of it and nothing beyond: a file cut short or still growing while
    // it is read is not one image.
    char beyond;
    const bool whole = stored.size() == size && firmware_file->read(&beyond, 1) == 0;
    // From here on the file on disk may change as it likes.
    release_firmware_file();
    if (!whole) {
        refuse_firmware_file(tr("Read firmware file failed! Nothing was sent."),
                             "read firmware file failed !!");
        return false;
    }

    auto *image = new QBuffer;
    image->setData(stored);
    image->open(QIODevice::ReadOnly);
    const FirmwareImageFault fault = checkFirmwareImage(image);
    if (fault != FirmwareImageFault::None) {
        delete image;
        if (fault == FirmwareImageFault::LineTooLong)
            refuse_firmware_file(tr("Firmware file has a line longer than 255 bytes! Nothing was sent."),
                                 "firmware line too long !!");
        else if (fault == FirmwareImageFault::ZeroByte)
            refuse_firmware_file(tr("Firmware file holds a zero byte! Nothing was sent."),
                                 "zero byte in firmware file !!");
        else
            refuse_firmware_file(tr("Read firmware file failed! Nothing was sent."),
                                 "read firmware file failed !!");
        return false;
    }
    image->seek(0);
    release_firmware_image();
    firmware_image = image;
    return true;
}

void MainWindow::release_firmware_image()
{
    delete firmware_image;
    firmware_image = nullptr;
}

void MainWindow::release_firmware_file()
{
    delete firmware_file;
    firmware_file = nullptr;
}

void MainWindow::refuse_firmware_file(const QString &text, const char *why)
{
    // The upgrade ends with its box.
    action_ends();
    QMessageBox::critical(this, tr(" "), text, QMessageBox::Abort);
    qCDebug(lcWindow) << why;
}

void MainWindow::on_upload_firmware_found_ok()
{
    send_firmware_line(true);
}

void MainWindow::on_upload_firmware_found_error()
{
    if (!ends_own_transfer({Doing::Upgrading}, "@lerror"))
        return;
    // The upgrade is over before the box: a reply handled while it is open
    // must send nothing more, and nothing is awaited from the logger, so no
    // time-out may follow the failure.
    release_firmware_image();
    emit do_waitting(QStringLiteral("complete"), QStringLiteral("#upgrade failed"));
    show_box(QMessageBox::Critical, tr(" "), tr("Upgrade Failed."), QMessageBox::Abort);
    close_pd();
}

void MainWindow::on_upload_firmware_found_ready()
{
    send_firmware_line(false);
}

void MainWindow::on_upload_firmware_found_finish()
{
    if (!ends_own_transfer({Doing::Upgrading}, "@lcomplete"))
        return;
    // Nothing more of the image goes out after the logger said it is done.
    release_firmware_image();
    show_box(QMessageBox::Information, tr(" "), tr("Firmware updating finished!"), QMessageBox::Ok);
    // The dialog has stayed up, full or not, until this answer.
    close_pd();
}

void MainWindow::on_upload_firmware_send_data(int value)
{
    progress_bytes += value;
    if (pd)
        pd->setValue(progress_bytes);
}

bool MainWindow::ReadFileLine(char *buf, int *len)
{
    if (!firmware_image) {
        *len = 0;
        buf[0] = '\0';
        return false;
    }
    return readFirmwareLine(firmware_image, buf, len) == FirmwareLineEnd::LineFeed;
}

void MainWindow::send_firmware_line(bool log_line)
{
    // No upgrade runs: nothing to send and nothing to wait for.
    if (!firmware_image)
        return;
    // Once the image is exhausted the line is empty: nothing goes out, but
    // the logger still owes its "@lcomplete".
    ReadFileLine(line_buf, &line_len);
    emit do_waitting(QStringLiteral("working"), QStringLiteral("#upgrading"));
    // Whole, with the line end it carries: the checked image holds no zero byte.
    const QString line = QString::fromLatin1(line_buf, line_len);
    serial.write(line);
    if (log_line)
        qCDebug(lcWindow) << "write port:" << QString(line).remove(QStringLiteral("\r\n"));
    progress_bytes += line_len;
    if (pd)
        pd->setValue(progress_bytes);
}

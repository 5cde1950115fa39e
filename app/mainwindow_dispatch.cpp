#include "MainWindow.h"
#include "logging.h"
#include "protocol.h"

void MainWindow::onLineReceived(QString data)
{
    // Once the wait has run out, the time-out is the outcome: a line of the
    // opening that timed out, handled in the recovery's waits, ends nothing
    // of its own, and no end may be told after the time-out has begun.
    if (dropping_replies) {
        qCDebug(lcDataLines) << "after the time-out:" << data;
        return;
    }
    const ReplyKind kind = classifyReply(data, is_downloading);
    // An erase under way waits for its own end alone. Any other reply (a
    // late answer to an earlier Check Info, another transfer's end, the
    // logger's own "#connect") is not this erase's: it changes nothing of
    // its wait, its grace or the status icon, or one stray line would turn
    // an erase that the logger carries out into a time-out.
    if (action.what == Doing::Erasing && kind != ReplyKind::StartErase
        && kind != ReplyKind::EraseComplete) {
        if (kind != ReplyKind::Unknown)
            qCDebug(lcWindow) << "not the erase's reply, left alone:" << data;
        return;
    }
    const QString connected = QStringLiteral(":/image/connction.ICO");
    switch (kind) {
    case ReplyKind::Version:
        // In data mode the transfer goes on: like a data line, the reply
        // restarts the wait instead of ending it, or a logger falling silent
        // next would leave the download's dialog up for good.
        emit found_ready(is_downloading ? QStringLiteral("ready") : QStringLiteral("complete"),
                         QStringLiteral("found_ver"));
        emit found_ver(data);
        qCDebug(lcWindow) << "received #ver from port " << data;
        break;
    case ReplyKind::Memory:
        emit found_ready(is_downloading ? QStringLiteral("ready") : QStringLiteral("complete"),
                         QStringLiteral("found_mem"));
        emit found_mem(data);
        qCDebug(lcWindow) << "received #mem from port " << data;
        break;
    case ReplyKind::DownComplete:
        // A logger may send its last sentences on the end marker's line (one
        // that ends its sentences in CR alone sends its whole track as one
        // line). In data mode what comes before the marker is data, taken
        // before the end; the marker and what follows it are not.
        if (is_downloading) {
            const qsizetype marker = downCompleteAt(data);
            if (marker > 0)
                take_data_line(data.left(marker));
        }
        emit found_ready(QStringLiteral("complete"), QStringLiteral("found_downcomplete"));
        qCDebug(lcWindow) << "received #downloadcomplete from port " << data;
        setStatusIcon(connected);
        emit found_downcomplete();
        break;
    case ReplyKind::Connect:
        emit found_ready(QStringLiteral("ready"), QStringLiteral("found_connect"));
        qCDebug(lcWindow) << "received #connect from port " << data;
        is_downloading = false;
        emit found_connect();
        break;
    case ReplyKind::Data:
        take_data_line(data);
        break;
    case ReplyKind::Download:
        emit found_ready(QStringLiteral("ready"), QStringLiteral("found_download"));
        qCDebug(lcWindow) << "received #download from port " << data;
        setStatusIcon(QStringLiteral(":/image/download.ICO"));
        emit found_download(data);
        break;
    case ReplyKind::StartErase:
        qCDebug(lcWindow) << "#StartErase-----------1";
        emit do_waitting(QStringLiteral("erasing"), QStringLiteral("found_starterase"));
        qCDebug(lcWindow) << "#StartErase";
        setStatusIcon(QStringLiteral(":/image/doing.ICO"));
        emit found_starterase();
        break;
    case ReplyKind::EraseComplete:
        emit found_ready(QStringLiteral("complete"), QStringLiteral("found_erasecomplete"));
        qCDebug(lcWindow) << "erase memory complete!";
        setStatusIcon(connected);
        emit found_erasecomplete();
        break;
    case ReplyKind::FirmwareOk:
        // A request that no running upgrade awaits starts no wait.
        if (firmware_image)
            emit found_ready(QStringLiteral("ready"), QStringLiteral("upload_firmware_found_ok"));
        qCDebug(lcWindow) << data;
        emit upload_firmware_found_ok();
        // After the slot: the next line is already on its way.
        setStatusIcon(QStringLiteral(":/image/upgrade.ICO"));
        break;
    case ReplyKind::FirmwareError:
        emit found_ready(QStringLiteral("ready"), QStringLiteral("uplaod_firmware_found_error"));
        qCDebug(lcWindow) << data;
        setStatusIcon(QStringLiteral(":/image/disconnction.ICO"));
        emit uplaod_firmware_found_error();
        break;
    case ReplyKind::FirmwareReady:
        if (firmware_image)
            emit found_ready(QStringLiteral("ready"), QStringLiteral("upload_firmware_found_ready"));
        qCDebug(lcWindow) << data;
        setStatusIcon(QStringLiteral(":/image/doing.ICO"));
        emit upload_firmware_found_ready();
        break;
    case ReplyKind::FirmwareDone:
        emit found_ready(QStringLiteral("complete"), QStringLiteral("upload_firmware_found_finish"));
        qCDebug(lcWindow) << data;
        setStatusIcon(connected);
        emit upload_firmware_found_finish();
        break;
    case ReplyKind::Unknown:
        break;
    }
}

void MainWindow::take_data_line(const QString &data)
{
    emit found_ready(QStringLiteral("ready"), QStringLiteral("downloadstart"));
    setStatusIcon(QStringLiteral(":/image/download.ICO"));
    emit downloadstart(data);
}

#include "MainWindow.h"
#include "protocol.h"

#include <QDebug>

void MainWindow::onLineReceived(QString data)
{
    const QString connected = QStringLiteral(":/image/connction.ICO");
    switch (classifyReply(data, is_downloading)) {
    case ReplyKind::Version:
        emit found_ready(QStringLiteral("complete"), QStringLiteral("found_ver"));
        emit found_ver(data);
        qDebug() << "received #ver from port " << data;
        break;
    case ReplyKind::Memory:
        emit found_ready(QStringLiteral("complete"), QStringLiteral("found_mem"));
        emit found_mem(data);
        qDebug() << "received #mem from port " << data;
        break;
    case ReplyKind::DownComplete:
        emit found_ready(QStringLiteral("complete"), QStringLiteral("found_downcomplete"));
        qDebug() << "received #downloadcomplete from port " << data;
        setStatusIcon(connected);
        emit found_downcomplete();
        break;
    case ReplyKind::Connect:
        emit found_ready(QStringLiteral("ready"), QStringLiteral("found_connect"));
        qDebug() << "received #connect from port " << data;
        is_downloading = false;
        emit found_connect();
        break;
    case ReplyKind::Data:
        emit found_ready(QStringLiteral("ready"), QStringLiteral("downloadstart"));
        setStatusIcon(QStringLiteral(":/image/download.ICO"));
        emit downloadstart(data);
        break;
    case ReplyKind::Download:
        emit found_ready(QStringLiteral("ready"), QStringLiteral("found_download"));
        qDebug() << "received #download from port " << data;
        setStatusIcon(QStringLiteral(":/image/download.ICO"));
        emit found_download(data);
        break;
    case ReplyKind::StartErase:
        qDebug() << "#StartErase-----------1";
        emit do_waitting(QStringLiteral("erasing"), QStringLiteral("found_starterase"));
        qDebug() << "#StartErase";
        setStatusIcon(QStringLiteral(":/image/doing.ICO"));
        emit found_starterase();
        break;
    case ReplyKind::EraseComplete:
        emit found_ready(QStringLiteral("complete"), QStringLiteral("found_erasecomplete"));
        qDebug() << "erase memory complete!";
        setStatusIcon(connected);
        emit found_erasecomplete();
        break;
    case ReplyKind::FirmwareOk:
        emit found_ready(QStringLiteral("ready"), QStringLiteral("upload_firmware_found_ok"));
        qDebug() << data;
        emit upload_firmware_found_ok();
        // After the slot: the next line is already on its way.
        setStatusIcon(QStringLiteral(":/image/upgrade.ICO"));
        break;
    case ReplyKind::FirmwareError:
        emit found_ready(QStringLiteral("ready"), QStringLiteral("uplaod_firmware_found_error"));
        qDebug() << data;
        setStatusIcon(QStringLiteral(":/image/disconnction.ICO"));
        emit uplaod_firmware_found_error();
        break;
    case ReplyKind::FirmwareReady:
        emit found_ready(QStringLiteral("ready"), QStringLiteral("upload_firmware_found_ready"));
        qDebug() << data;
        setStatusIcon(QStringLiteral(":/image/doing.ICO"));
        emit upload_firmware_found_ready();
        break;
    case ReplyKind::FirmwareDone:
        emit found_ready(QStringLiteral("complete"), QStringLiteral("upload_firmware_found_finish"));
        qDebug() << data;
        setStatusIcon(connected);
        emit upload_firmware_found_finish();
        break;
    case ReplyKind::Unknown:
        break;
    }
}

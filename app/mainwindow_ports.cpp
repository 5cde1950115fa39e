#include "MainWindow.h"
#include "logging.h"
#include "QextSerialEnumerator.h"
#include "ui_mainwindow.h"

#include <QIcon>
#include <QMessageBox>

bool MainWindow::init_serialport(QString port, int speed)
{
    // The action this opening is for. One that ended in a wait (its port
    // gone from the list, a time-out) has been told already and opens
    // nothing more.
    const quint64 mine = action.number;
    ao_sleep();
    // The port box shows four blanks before each device path.
    const QString device = port.mid(4, port.length() - 4);
    if (serial.isOpen() && !window_closed && action.number == mine) {
        setStatusIcon(QStringLiteral(":/image/disconnction.ICO"));
        serial.close();
        ao_sleep();
    }
    // A window closed during the waits takes its action with it: what the
    // action would send next must not reach the logger.
    if (window_closed) {
        qCDebug(lcWindow) << "window closed: port not opened";
        return false;
    }
    if (action.number != mine) {
        qCDebug(lcWindow) << "action ended during its wait: port not opened";
        return false;
    }
    baud_rate = speed;
    serial.open(device, speed);
    if (serial.isOpen()) {
        open_port = port;
        ui->open_Button->setEnabled(false);
        ui->stop_Button->setEnabled(true);
        setStatusIcon(QStringLiteral(":/image/connction.ICO"));
        qCDebug(lcWindow) << "open port finish !!";
        return true;
    }
    qCDebug(lcWindow) << "open port failed !!";
    // Why, in the system's words: a port the user may not open looks like an
    // unplugged logger otherwise.
    qCDebug(lcWindow).noquote() << serial.openErrorString();
    // An upgrade that has lost its line is over: a request that comes once
    // a line is back must send nothing of it.
    release_firmware_image();
    tell_check_cable();
    ui->open_Button->setEnabled(true);
    setStatusIcon(QStringLiteral(":/image/disconnction.ICO"));
    // A transfer still under way (a refresh after the logger was unplugged)
    // has lost its line: end it, or its dialog would block the window.
    if (pd) {
        close_pd();
        reset_download();
    }
    return false;
}

void MainWindow::tell_check_cable()
{
    // At rest before the box: a logger plugged in meanwhile is answered.
    action_ends();
    show_box(QMessageBox::Critical, tr(" "), tr("Please check the usb cable."), QMessageBox::Abort);
}

void MainWindow::UpdateSerialEnumerator()
{
    // A device event while a refresh waits (its re-open, a box) would start
    // one a level deeper, and a port that flaps would nest them without end.
    // The refresh runs once more after this one instead, with the list as it
    // stands then.
    if (refreshing) {
        refresh_again = true;
        qCDebug(lcWindow) << "refresh under way: the list is read again after it";
        return;
    }
    refreshing = true;
    do {
        refresh_again = false;
        refresh_port_list();
    } while (refresh_again);
    refreshing = false;
}

void MainWindow::refresh_port_list()
{
    ui->portName_comboBox->clear();
    const QList<QextPortInfo> ports = QextSerialEnumerator::getPorts();
    qCDebug(lcWindow) << "List of ports:";
    for (const QextPortInfo &info : ports) {
        const QString vendor = QString::number(info.vendorID, 16);
        qCDebug(lcWindow) << "port name:" << info.portName;
        qCDebug(lcWindow) << "friendly name:" << info.friendName;
        qCDebug(lcWindow) << "physical name:" << info.physName;
        qCDebug(lcWindow) << "enumerator name:" << info.enumName;
        qCDebug(lcWindow) << "vendor ID:" << vendor;
        qCDebug(lcWindow) << "product ID:" << QString::number(info.productID, 16);
        qCDebug(lcWindow) << "===================================";
        // Only the logger's USB vendor is listed.
        if (vendor == QLatin1String("10c4"))
            ui->portName_comboBox->insertItem(ui->portName_comboBox->count(),
                                              QStringLiteral("    ") + info.portName);
    }
    // An action under way, its transfer included, keeps its logger, and so
    // does a dialog still held while the end of a transfer is told. A device
    // that came or went elsewhere does not concern it: a Check Info would
    // re-open its port, cutting a transfer short or moving the action to the
    // first listed logger.
    if (under_way() || pd) {
        const QString busy = under_way() ? action.port : open_port;
        const int at = busy.isEmpty() ? -1 : ui->portName_comboBox->findText(busy);
        if (at >= 0) {
            ui->portName_comboBox->setCurrentIndex(at);
            qCDebug(lcWindow) << "port" << busy << "in use: left alone";
            return;
        }
        end_on_lost_port();
    }
    on_checkinfo_pushButton__clicked();
}

void MainWindow::end_on_lost_port()
{
    qCDebug(lcWindow) << "port" << (under_way() ? action.port : open_port) << "gone:"
                      << (under_way() ? action_name(action.what) : "the transfer") << "ended";
    action_ends();
    close_pd();
    reset_download();
    release_firmware_image();
    setStatusIcon(QStringLiteral(":/image/disconnction.ICO"));
    serial.close();
    ui->open_Button->setEnabled(true);
    // With no logger left, the Check Info that follows tells the user; with
    // another one listed it would open that one without a word.
    if (ui->portName_comboBox->count() > 0)
        tell_check_cable();
}

void MainWindow::on_open_Button_clicked()
{
    ActionScope open(*this, Doing::OpenPort);
    if (open.started())
        init_serialport(action_port(), 4800);
}

void MainWindow::on_stop_Button_clicked()
{
    ActionScope stop(*this, Doing::StopPort);
    if (stop.started())
        stop_port();
}

void MainWindow::stop_port()
{
    if (!init_serialport(action_port(), 4800))
        return;
    serial.close();
    setStatusIcon(QStringLiteral(":/image/disconnction.ICO"));
    ui->open_Button->setEnabled(true);
    qCDebug(lcWindow) << "port in close";
}

void MainWindow::on_DeviceDiscovered(QextPortInfo data)
{
    Q_UNUSED(data);
    UpdateSerialEnumerator();
}

void MainWindow::on_DeviceRemoved(QextPortInfo data)
{
    Q_UNUSED(data);
    UpdateSerialEnumerator();
}

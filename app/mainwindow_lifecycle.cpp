/*
 * Builds the main window and ties the serial reader, the port enumerator and the window's own
 * reply signals to their handlers, then undoes this on destruction. The serial line signal is
 * connected before the first port refresh so no reply is lost. Most reply signals are queued back
 * to this window's slots; download data lines run inside their emit. The `pd` pointer to the
 * progress dialog is shared by every transfer and is only replaced through `show_pd` and
 * `close_pd`. `window_closed`, set by `closeEvent`, is what code resuming after an `ao_sleep` wait
 * checks before it touches the logger again.
 */
#include "MainWindow.h"
#include "TransferProgressDialog.h"
#include "logging.h"
#include "QextSerialEnumerator.h"
#include "ui_mainwindow.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QProgressDialog>
#include <QTimer>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent),
      ui(new Ui_MainWindow),
      is_downloading(false),
      pd(nullptr),
      day_start_index(0),
      firmware_file(nullptr),
      enumerator(nullptr),
      baud_rate(4800),
      expected_bytes(0),
      progress_bytes(0),
      line_len(0),
      free_kb(0),
      total_kb(0),
      last_activity_ms(0),
      erase_ticks(0),
      timing_out(false)
{
    line_buf[0] = '\0';
    ui->setupUi(this);
    is_downloading = false;
    pd = nullptr;
    // Qt delivers a timer event to this window every 200 ms for its whole life.
    startTimer(200);
    baud_rate = 4800;
    setStatusIcon(QStringLiteral(":/image/disconnction.ICO"));
    ReadReg();
    clock.start();
    ui->progressBar_MaxTimeOut->hide();
    day_start_index = 0;
    // Starts collapsed: the 30-high group box and the 400-high window match what
    // `on_groupBox_5_clicked(false)` sets.
    ui->groupBox_5->setGeometry(10, 300, 691, 30);
    setGeometry(100, 100, 713, 400);

    // Connected before the first refresh, so the replies to its "#ver\n"
    // cannot arrive while nothing listens.
    connect(&serial, SIGNAL(lineReceived(QString)), this, SLOT(onLineReceived(QString)));
    UpdateSerialEnumerator();

    // Every device arrival or removal reported here re-reads the port list through
    // `UpdateSerialEnumerator`.
    enumerator = new QextSerialEnumerator();
    enumerator->setUpNotifications();
    connect(enumerator, SIGNAL(deviceDiscovered(QextPortInfo)),
            this, SLOT(on_DeviceDiscovered(QextPortInfo)));
    connect(enumerator, SIGNAL(deviceRemoved(QextPortInfo)),
            this, SLOT(on_DeviceRemoved(QextPortInfo)));

    // Both a ready reply and an action's own wait notice feed the same time-out handler.
    connect(this, SIGNAL(found_ready(QString,QString)), this, SLOT(on_timeout(QString,QString)));
    connect(this, SIGNAL(do_waitting(QString,QString)), this, SLOT(on_timeout(QString,QString)));
    connect(this, SIGNAL(found_ver(QString)), this, SLOT(on_found_ver(QString)));
    connect(this, SIGNAL(found_mem(QString)), this, SLOT(on_found_mem(QString)));
    connect(this, SIGNAL(found_connect()), this, SLOT(on_found_connect()));
    connect(this, SIGNAL(found_download(QString)), this, SLOT(on_found_download(QString)));
    connect(this, SIGNAL(found_downcomplete()), this, SLOT(on_found_downcomplete()));
    // Direct, so each data line is counted and shown before its emit returns.
    connect(this, SIGNAL(downloadstart(QString)), this, SLOT(on_downloadstart(QString)),
            Qt::DirectConnection);
    connect(this, SIGNAL(found_starterase()), this, SLOT(on_found_starterase()));
    connect(this, SIGNAL(found_erasecomplete()), this, SLOT(on_found_erasecomplete()));
    connect(this, SIGNAL(upload_firmware_found_ok()), this, SLOT(on_upload_firmware_found_ok()));
    connect(this, SIGNAL(uplaod_firmware_found_error()), this, SLOT(on_upload_firmware_found_error()));
    connect(this, SIGNAL(upload_firmware_found_ready()), this, SLOT(on_upload_firmware_found_ready()));
    connect(this, SIGNAL(upload_firmware_found_finish()), this, SLOT(on_upload_firmware_found_finish()));
    connect(this, SIGNAL(upload_firmware_send_data(int)), this, SLOT(on_upload_firmware_send_data(int)));
}

MainWindow::~MainWindow()
{
    WriteReg();
    delete enumerator;
    delete ui;
    delete firmware_file;
    delete firmware_image;
}

void MainWindow::setStatusIcon(const QString &resource)
{
    // A fresh icon for every change would leave an entry behind in Qt's icon
    // cache each time, and a download changes the icon for every line.
    auto shown = status_pixmaps.constFind(resource);
    // Each resource is rendered once at 32x32, and later calls reuse that pixmap. Its cacheKey
    // then matches the label's, so an unchanged icon is not set again.
    if (shown == status_pixmaps.constEnd())
        shown = status_pixmaps.insert(
            resource, QIcon(resource).pixmap(QSize(32, 32), QIcon::Normal, QIcon::Off));
    // Each data line of a download sets the icon already shown.
    if (ui->label_connection_state->pixmap().cacheKey() != shown->cacheKey())
        ui->label_connection_state->setPixmap(*shown);
}

void MainWindow::show_pd(QString text, int maximum)
{
    // Any earlier dialog goes first, so `pd` only ever points at the one just shown.
    close_pd();
    pd = new TransferProgressDialog(text, maximum, this);
    pd->setWindowFlags(windowFlags()
                       & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                           | Qt::WindowContextHelpButtonHint));
    pd->setWindowTitle(QStringLiteral("Varnelo Utility"));
    // Window-modal: input to this window is blocked while other windows stay usable.
    pd->setWindowModality(Qt::WindowModal);
    pd->show();
}

void MainWindow::close_pd()
{
    if (pd) {
        // The dialog may still be inside its own setValue further down the
        // stack, so it is released only once control is back in the loop.
        pd->close();
        pd->deleteLater();
        pd = nullptr;
        qCDebug(lcWindow) << "pd set null!!";
    } else {
        qCDebug(lcWindow) << "pd is null!!";
    }
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    QMainWindow::closeEvent(e);
    // A rejected close leaves the window running, so only an accepted one marks it closed.
    if (e->isAccepted()) {
        window_closed = true;
        qCDebug(lcWindow) << "window closed";
    }
}

void MainWindow::ao_sleep()
{
    // Keeps the window serving events for 250 ms, sleeping between events
    // rather than spinning.
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    qint64 left;
    // For example, after 100 ms `left` is 150: the timer is set for 150 ms, so the event wait
    // returns by then at the latest, and the loop stops once `left` reaches 0 or below.
    while ((left = 250 - elapsed.elapsed()) > 0) {
        wake.start(int(left));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

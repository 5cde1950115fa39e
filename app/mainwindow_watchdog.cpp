#include "MainWindow.h"
#include "logging.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimerEvent>

namespace {

// The watchdog gives up once its count reaches this: 50 ticks of 200 ms.
const int kTimeOutCount = 50;

// How long an erase may run without a word from the logger before the
// watchdog takes over: 450 ticks of 200 ms, 90 s. Erasing a whole flash
// takes far longer than any reply, so the usual 10 s would give up on a
// logger that is still at work; a logger that never reports the end must
// still not hold the window for ever.
const int kEraseTicks = 450;

} // namespace

void MainWindow::on_timeout(QString flag, QString Sender)
{
    // A closed port freezes the status word and the count. A port in error
    // does not: its flag may stay set while the line goes on answering, and
    // what the line shows is what counts.
    if (!serial.isOpen())
        return;
    QProgressBar *count = ui->progressBar_MaxTimeOut;
    const qint64 now = clock.elapsed();
    if (flag == QLatin1String("working") && last_activity_ms < now) {
        last_activity_ms = clock.elapsed();
        last_status_sender = Sender;
        // A command sent while the window waits already adds to that wait.
        if (work_state != QLatin1String("working"))
            waiting_since_ms = last_activity_ms;
        qCDebug(lcStatus) << last_activity_ms << Sender << flag;
        count->setValue(count->value() + 1);
        work_state = flag;
    }
    if (flag == QLatin1String("ready")) {
        last_activity_ms = clock.elapsed();
        last_status_sender = Sender;
        waiting_since_ms = last_activity_ms;
        qCDebug(lcStatus) << last_activity_ms << Sender << flag;
        count->reset();
        // "ready" from a reply means more is expected: keep waiting.
        work_state = QStringLiteral("working");
    }
    if (flag == QLatin1String("complete")) {
        last_activity_ms = clock.elapsed();
        last_status_sender = Sender;
        waiting_since_ms = last_activity_ms;
        qCDebug(lcStatus) << last_activity_ms << Sender << flag;
        count->reset();
        work_state = flag;
    }
    if (flag == QLatin1String("erasing")) {
        last_activity_ms = clock.elapsed();
        last_status_sender = Sender;
        waiting_since_ms = last_activity_ms;
        qCDebug(lcStatus) << last_activity_ms << Sender << flag;
        erase_ticks = 0;
        work_state = flag;
    }
}

void MainWindow::timerEvent(QTimerEvent *e)
{
    if (work_state == QLatin1String("erasing")) {
        // A line in error gets no grace: its reads are failing already, and
        // waiting out the erase would only keep the dialog over the window.
        if (!serial.errorStatus()) {
            // The dialog only shows that the erase goes on; it stops one step
            // short of its maximum, where it would reset and hide itself.
            if (pd && pd->value() + 1 < pd->maximum())
                pd->setValue(pd->value() + 1);
            if (++erase_ticks <= kEraseTicks)
                return;
        }
        work_state = QStringLiteral("working");
        return;
    }
    // A port in error still counts: a failed line brings no reply, and a
    // transfer's dialog must not be left on screen for good.
    if (!serial.isOpen() || !awaiting_logger())
        return;
    qCDebug(lcStatus) << "timer" << e->timerId() << work_state;
    QProgressBar *count = ui->progressBar_MaxTimeOut;
    count->setValue(count->value() + 1);
    if (count->value() < kTimeOutCount || timing_out)
        return;
    // A reply may have arrived just before the time ran out, read but still
    // queued: it counts, and it must not be answered by a time-out.
    take_queued_replies();
    if (!awaiting_logger() || count->value() < kTimeOutCount)
        return;
    // An action starting now re-opens the port and asks the logger anew:
    // the time-out waits for its end. A transfer is waiting for this very
    // logger, and the time-out is its end.
    if (under_way() && !transfer_under_way())
        return;

    // The one line that names the time-out: what follows in the log (the
    // port closed, the dialog gone) would not say why.
    qCWarning(lcWindow).noquote().nospace()
        << "time-out: no answer from the logger for "
        << QString::number(double(clock.elapsed() - waiting_since_ms) / 1000.0, 'f', 1)
        << " s; under way: " << (under_way() ? action_name(action.what) : "no action")
        << "; last status change: " << last_status_sender.trimmed();

    // The recovery serves events (the re-open's waits, the box); a tick that
    // reached the window meanwhile must not start a second one, nor may a
    // click or a device event start anything inside it. Once it has begun
    // the time-out is the outcome: the lines of the opening that timed out,
    // read until the recovery has closed the port, are dropped.
    timing_out = true;
    dropping_replies = true;
    ActionScope recovery(*this, Doing::TimeOut,
                         {Doing::DownloadAsked, Doing::DownloadData, Doing::Erasing, Doing::Upgrading});
    close_pd();
    // An upgrade given up is over: a late request must send nothing of it.
    release_firmware_image();
    stop_port();
    take_queued_replies();
    dropping_replies = false;
    // A running download is abandoned; the days already written stay. At
    // rest before the box: a later opening made while it is open (a device
    // plugged in) is answered as at any other time, and finds nothing of
    // the abandoned transfer to end.
    reset_download();
    work_state = QStringLiteral("ready");
    count->reset();
    recovery.end();
    show_box(QMessageBox::Critical, tr("open port failed!"), tr("Connect Device Time Out failed!"),
             QMessageBox::Abort);
    timing_out = false;
}

void MainWindow::take_queued_replies()
{
    // The reader queues each line to this window as a meta-call event.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

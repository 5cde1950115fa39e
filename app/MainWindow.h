#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "QAsyncSerial.h"
#include "QextPortInfo.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <initializer_list>

class QBuffer;
class QFile;
class QProgressDialog;
class QCloseEvent;
class QTimerEvent;
class QextSerialEnumerator;
class Ui_MainWindow;

// The utility's one window. Its members are split by concern into the
// mainwindow_*.cpp files; the signal and slot order below is the window's
// meta-object order and must stay as it is.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow();

    void show_pd(QString text, int maximum);
    void close_pd();
    void ao_sleep();

    bool init_serialport(QString port, int speed);
    void UpdateSerialEnumerator();
    void ReadReg();
    void WriteReg();
    void CheckGpsData(QString data);
    bool CheckGpsDataFormat(QString sentence);
    bool IsAnotherDay(QString sentence);
    void SaveDayLog(QString sentence);
    bool ReadFileLine(char *buf, int *len);

protected:
    void timerEvent(QTimerEvent *e) override;
    // Notes a close that went through: a start still in its waits sends
    // nothing once its window is gone.
    void closeEvent(QCloseEvent *e) override;

signals:
    void found_ver(QString data);
    void found_mem(QString data);
    void found_connect();
    void found_download(QString data);
    void found_downcomplete();
    void downloadstart(QString data);
    void found_starterase();
    void found_erasecomplete();
    void upload_firmware_found_ok();
    void uplaod_firmware_found_error();
    void upload_firmware_found_ready();
    void upload_firmware_found_finish();
    void upload_firmware_send_data(int value);
    void found_ready(QString flag, QString Sender);
    void do_waitting(QString flag, QString Sender);

private slots:
    void on_toolButton_BrowseFolder_clicked();
    void on_action_Varneol_triggered();
    void on_DeviceDiscovered(QextPortInfo data);
    void on_DeviceRemoved(QextPortInfo data);
    void on_groupBox_5_clicked(bool checked);
    void on_language_comboBox_currentIndexChanged(int index);
    void on_firmware_upgrade_pushButton_clicked();
    void on_firmware_upgrade_path_pushButton_clicked();
    void on_erase_memory_pushButton_clicked();
    void on_stop_Button_clicked();
    bool on_checkinfo_pushButton__clicked();
    void on_open_Button_clicked();
    void on_download_pushButton_clicked();
    void on_upload_firmware_found_ok();
    void on_upload_firmware_found_error();
    void on_upload_firmware_found_ready();
    void on_upload_firmware_found_finish();
    void on_upload_firmware_send_data(int value);
    void on_found_ver(QString data);
    void on_found_mem(QString data);
    void on_found_connect();
    void on_found_download(QString data);
    void on_found_downcomplete();
    void on_downloadstart(QString data);
    void on_found_starterase();
    void on_found_erasecomplete();
    void onLineReceived(QString data);
    void on_timeout(QString flag, QString Sender);

private:
    // Shows one of the five status icons in the connection label.
    void setStatusIcon(const QString &resource);
    // The day still being collected, written at the end of a transfer.
    bool SaveLastDayLog();
    void showSaveFailure();
    // The boxes that replies, ticks and day files open. One that is open
    // already is not opened a second time, only logged: a logger repeating a
    // reply, or a folder failing every day, would otherwise stack them, each
    // in the event loop of the one before, until the stack gives out. False
    // when the box was not opened.
    bool show_box(QMessageBox::Icon icon, const QString &title, const QString &text,
                  QMessageBox::StandardButton button);
    // Leaves data mode and forgets the running transfer's sentences, giving
    // their memory back.
    void reset_download();
    // The box for a logger that cannot be reached: not there, or its line
    // failed. The action under way ends with it.
    void tell_check_cable();
    // A refresh found the port of the action under way or of the running
    // transfer gone: it ends there.
    void end_on_lost_port();
    // One line of GPS data, in data mode: it restarts the wait and goes to
    // the download.
    void take_data_line(const QString &data);
    // Delivers the reply lines already received but still queued.
    void take_queued_replies();
    // The port list and the Check Info of one refresh.
    void refresh_port_list();
    // The steps of Check Info and of Stop, for the action under way.
    bool check_info();
    void stop_port();

    Ui_MainWindow *ui;
    QAsyncSerial serial;
    bool is_downloading;
    QStringList gps_data_list;
    QProgressDialog *pd;
    QDateTime last_day_time;
    QString day_file_name;
    int day_start_index;
    QString work_state;
    QFile *firmware_file;
    QextSerialEnumerator *enumerator;
    int baud_rate;
    // The port box text of the port the last successful open opened.
    QString open_port;
    int expected_bytes;
    int progress_bytes;
    // A day of the running transfer could not be saved.
    bool day_save_failed = false;
    // When the download's progress dialog was last given a value.
    QElapsedTimer progress_shown;
    char line_buf[256];
    int line_len;
    int free_kb;
    int total_kb;
    QString free_text;
    QString total_text;
    qint64 last_activity_ms;
    // For the time-out's log line: the sender tag of the last status change
    // applied, and when the wait began (the logger's last reply, or the
    // command that started the wait from rest).
    QString last_status_sender;
    qint64 waiting_since_ms = 0;
    QElapsedTimer clock;
    // Ticks since the erase last showed a sign of life.
    int erase_ticks;
    // True while the watchdog's time-out recovery runs: a tick that comes
    // meanwhile starts no second one.
    bool timing_out;
    // True while the recovery drops the lines of the opening that timed
    // out: those read before it closed the port.
    bool dropping_replies = false;
    // A device event while a refresh waits marks it to run once more after
    // it, instead of nesting a refresh a level deeper.
    bool refreshing = false;
    bool refresh_again = false;
    // The window has been closed: nothing more goes to the logger.
    bool window_closed = false;

    // What the window is doing. An action owns the window and its logger's
    // port from its start until it ends: the four buttons' actions, Open and
    // Stop, and those that the logger or the watchdog start (the re-open for
    // "#connect", the end of an erase, the time-out's recovery). Meanwhile
    // nothing else starts, and a device event only refreshes the list. Its
    // waits serve every event, so the same trigger can come again inside
    // them; the repeat joins the action under way instead of nesting.
    //
    // A transfer is part of its action: a download until its end box, an
    // erase until its end has been told, an upgrade until the logger's last
    // answer. A progress dialog is no guard, as the download's hides itself
    // when its value meets its maximum while the data goes on.
    enum class Doing {
        Nothing,
        CheckInfo,
        OpenPort,
        StopPort,
        Download,
        // The download has asked with its first "#down" and awaits "#connect".
        DownloadAsked,
        ConnectReopen,
        // The port is open at the data speed: the track is on its way.
        DownloadData,
        Erase,
        // "#erase" is out: the logger works until its "#erasecomplete".
        Erasing,
        EraseEnd,
        Upgrade,
        // The image's lines go out, each on the logger's request.
        Upgrading,
        TimeOut
    };
    struct Action
    {
        Doing what = Doing::Nothing;
        // The port box text of the logger it was started for.
        QString port;
        // Changes with every start and every end, so a handler back from a
        // wait can tell whether its action still stands.
        quint64 number = 0;
    };
    Action action;

    // Starts an action in a handler and ends it when the handler returns,
    // unless it goes on beyond it or has ended already. It does not start
    // while another action is under way: then the request is only logged.
    // An action under way of a kind in takesOver becomes this one, with its
    // logger.
    class ActionScope
    {
    public:
        ActionScope(MainWindow &window, Doing what, std::initializer_list<Doing> takesOver = {});
        ~ActionScope();
        ActionScope(const ActionScope &) = delete;
        ActionScope &operator=(const ActionScope &) = delete;
        bool started() const { return number != 0; }
        // Still under way: nothing ended it in a wait.
        bool stands() const;
        // It goes on after the handler returns.
        void goOn() { goesOn = true; }
        void end();

    private:
        MainWindow &w;
        quint64 number = 0;
        bool goesOn = false;
    };
    bool under_way() const { return action.what != Doing::Nothing; }
    // The port of the action under way, else the port box's current one.
    QString action_port() const;
    // Ends the action under way, if any.
    void action_ends();
    static const char *action_name(Doing what);
    // The action under way waits for the logger's own end of its transfer:
    // only that end, the time-out or the loss of its port ends it.
    bool transfer_under_way() const;
    // A reply that ends a transfer: true when it is the end of the one under
    // way (which ends here) or comes at rest; during another action it is
    // not that one's end, and is only logged.
    bool ends_own_transfer(std::initializer_list<Doing> own, const char *reply);
    // The logger owes an answer: a command went out, or a transfer is under
    // way (late replies to a Check Info, which set the status word to
    // "complete", must not leave it waiting for good).
    bool awaiting_logger() const;
    // The status pictures by resource path, each drawn once.
    QHash<QString, QPixmap> status_pixmaps;
    // The texts of the boxes of show_box() open now.
    QStringList open_boxes;

    // Tests look at the window's inner state through it.
    friend class MainWindowProbe;

    // Firmware upgrade. The image is the file as it was when the upgrade
    // started, checked whole before its first line went out; it is held,
    // and lines go out of it, only while that upgrade runs.
    QBuffer *firmware_image = nullptr;
    // Copies the open file and checks the copy, refusing a file that cannot
    // go out whole; true when the image is held. Releases the file either way.
    bool take_firmware_image(qint64 size);
    void release_firmware_image();
    void release_firmware_file();
    void refuse_firmware_file(const QString &text, const char *why);
    // The next line of the image goes out, the progress follows.
    void send_firmware_line(bool log_line);
};

#endif // MAINWINDOW_H

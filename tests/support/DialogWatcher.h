#ifndef DIALOGWATCHER_H
#define DIALOGWATCHER_H

#include <QDeadlineTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QFileDialog;

// One dialog as the user saw it.
struct ShownDialog
{
    QString kind; // "message", "file", "progress", or the class name for anything else
    QString title, text, informativeText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton pressed = QMessageBox::NoButton;
    QString fileAnswer;          // file dialogs: what was chosen ("" = cancelled)
    bool parentIsWindow = false; // had a parent widget (else top-level)
};

// Stands in for the user in front of the application's dialogs. It records
// every dialog shown (in the order shown) and answers message boxes by
// clicking a button, and file dialogs by selecting a path and accepting.
// Progress dialogs and other dialogs are recorded but left alone.
//
// Works inside the nested event loop of a modal dialog, also one opened
// before any main event loop runs (say in a window's constructor).
//
// File dialogs record title = caption, text = the folder shown,
// informativeText = the name filters joined by ";;".
class DialogWatcher : public QObject
{
    Q_OBJECT

public:
    explicit DialogWatcher(QObject *parent = nullptr);
    ~DialogWatcher() override;

    // The answer when none is queued. Default (NoButton): the box's escape
    // button as Qt would pick it, else its first button. A button the box
    // lacks falls back to that choice too.
    void setDefaultAnswer(QMessageBox::StandardButton b);
    // Answers for the next message boxes, in order.
    void queueAnswer(QMessageBox::StandardButton b);
    // For the next file dialogs, in order: select this path and accept;
    // "" cancels. A file dialog with nothing queued is cancelled.
    void queueFileAnswer(const QString &path);

    // Leaves dialogs open, recorded but unanswered, as a user who has not
    // got round to them yet, until ready() holds or timeoutMs have passed;
    // then answers them as usual. Checked from whatever event loop runs, so
    // the boxes can stack meanwhile.
    void holdAnswersUntil(std::function<bool()> ready, int timeoutMs = 30000);
    bool holding() const { return bool(m_hold); }
    // The message boxes open now, and the most that were open at one time.
    static int boxesOpen();
    int mostBoxesOpen() const { return m_mostBoxesOpen; }

    QList<ShownDialog> shown() const;
    QStringList texts() const; // the text of every message box shown, in order
    // Processes events until n dialogs were seen (in all); false on time-out.
    bool waitForCount(int n, int timeoutMs = 5000);
    void clear();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Seen
    {
        QPointer<QWidget> widget;
        int index;       // into m_shown
        bool handled;    // answered, or needs no answer
    };

    void poll();
    void record(QWidget *w);
    bool isTracked(QWidget *w) const;
    void answerMessageBox(QMessageBox *box, Seen &seen);
    void answerFileDialog(QFileDialog *dialog, Seen &seen);
    QAbstractButton *defaultButton(QMessageBox *box) const;

    QTimer m_timer;
    QList<ShownDialog> m_shown;
    QList<Seen> m_seen;
    QQueue<QMessageBox::StandardButton> m_answers;
    QQueue<QString> m_fileAnswers;
    QMessageBox::StandardButton m_default = QMessageBox::NoButton;
    std::function<bool()> m_hold;
    QDeadlineTimer m_holdDeadline;
    int m_mostBoxesOpen = 0;
};

#endif // DIALOGWATCHER_H

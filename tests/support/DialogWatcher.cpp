#include "DialogWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QProgressDialog>
#include <QTest>
#include <QWidget>

namespace {

const int kPollMs = 5;

// Windows worth recording: dialogs, and anything else that is modal.
bool isDialogWindow(const QWidget *w)
{
    return w && w->isWindow() && (qobject_cast<const QDialog *>(w) || w->isModal());
}

} // namespace

DialogWatcher::DialogWatcher(QObject *parent)
    : QObject(parent)
{
    // The Show event records a dialog the moment it appears, in order, even
    // one that goes again before the next poll; the poll answers, from
    // whichever event loop is running (a modal box's own included).
    qApp->installEventFilter(this);
    connect(&m_timer, &QTimer::timeout, this, &DialogWatcher::poll);
    m_timer.start(kPollMs);
}

DialogWatcher::~DialogWatcher()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void DialogWatcher::setDefaultAnswer(QMessageBox::StandardButton b)
{
    m_default = b;
}

void DialogWatcher::holdAnswersUntil(std::function<bool()> ready, int timeoutMs)
{
    m_hold = std::move(ready);
    m_holdDeadline.setRemainingTime(timeoutMs);
}

void DialogWatcher::queueAnswer(QMessageBox::StandardButton b)
{
    m_answers.enqueue(b);
}

void DialogWatcher::queueFileAnswer(const QString &path)
{
    m_fileAnswers.enqueue(path);
}

QList<ShownDialog> DialogWatcher::shown() const
{
    return m_shown;
}

QStringList DialogWatcher::texts() const
{
    QStringList out;
    for (const ShownDialog &d : m_shown) {
        if (d.kind == QLatin1String("message"))
            out << d.text;
    }
    return out;
}

bool DialogWatcher::waitForCount(int n, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_shown.size() >= n; }, timeoutMs);
}

void DialogWatcher::clear()
{
    m_shown.clear();
    m_mostBoxesOpen = 0;
    // Dialogs still on screen stay known, so they are not recorded again.
    for (Seen &s : m_seen)
        s.index = -1;
}

int DialogWatcher::boxesOpen()
{
    int open = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(w) && w->isVisible())
            ++open;
    }
    return open;
}

bool DialogWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        QWidget *w = static_cast<QWidget *>(watched);
        if (isDialogWindow(w))
            record(w);
    }
    return QObject::eventFilter(watched, event);
}

bool DialogWatcher::isTracked(QWidget *w) const
{
    for (const Seen &s : m_seen) {
        if (s.widget == w)
            return true;
    }
    return false;
}

// One record per showing: a dialog shown again is recorded again.
void DialogWatcher::record(QWidget *w)
{
    for (int i = m_seen.size() - 1; i >= 0; --i) {
        if (m_seen[i].widget == w)
            m_seen.removeAt(i);
    }

    ShownDialog d;
    d.title = w->windowTitle();
    d.parentIsWindow = w->parentWidget() != nullptr;
    bool handled = true;
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        m_mostBoxesOpen = qMax(m_mostBoxesOpen, boxesOpen());
        d.kind = QStringLiteral("message");
        d.text = box->text();
        d.informativeText = box->informativeText();
        d.icon = box->icon();
        d.buttons = box->standardButtons();
        handled = false;
    } else if (auto *file = qobject_cast<QFileDialog *>(w)) {
        d.kind = QStringLiteral("file");
        d.text = file->directory().absolutePath();
        d.informativeText = file->nameFilters().join(QStringLiteral(";;"));
        handled = false;
    } else if (auto *progress = qobject_cast<QProgressDialog *>(w)) {
        d.kind = QStringLiteral("progress");
        d.text = progress->labelText();
    } else {
        d.kind = QString::fromLatin1(w->metaObject()->className());
    }
    m_shown.append(d);
    m_seen.append({w, int(m_shown.size() - 1), handled});
}

void DialogWatcher::poll()
{
    // Forget dialogs that went away, so a later showing counts anew.
    for (int i = m_seen.size() - 1; i >= 0; --i) {
        if (!m_seen[i].widget || !m_seen[i].widget->isVisible())
            m_seen.removeAt(i);
    }
    // Catch what appeared without a Show event reaching the filter.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->isVisible() && isDialogWindow(w) && !isTracked(w))
            record(w);
    }

    if (m_hold) {
        if (!m_hold() && !m_holdDeadline.hasExpired())
            return;
        m_hold = nullptr;
    }
    // Answer one dialog a tick: the active modal one if it waits, else the
    // latest shown that waits.
    QWidget *modal = QApplication::activeModalWidget();
    int pick = -1;
    for (int i = 0; i < m_seen.size(); ++i) {
        if (m_seen[i].handled)
            continue;
        if (m_seen[i].widget == modal) {
            pick = i;
            break;
        }
        pick = i;
    }
    if (pick < 0)
        return;
    Seen &seen = m_seen[pick];
    if (auto *box = qobject_cast<QMessageBox *>(seen.widget.data()))
        answerMessageBox(box, seen);
    else if (auto *file = qobject_cast<QFileDialog *>(seen.widget.data()))
        answerFileDialog(file, seen);
    seen.handled = true;
}

// What Qt itself takes for the escape button, else the first button.
QAbstractButton *DialogWatcher::defaultButton(QMessageBox *box) const
{
    if (m_default != QMessageBox::NoButton) {
        if (QAbstractButton *b = box->button(m_default))
            return b;
    }
    if (box->escapeButton())
        return box->escapeButton();
    if (QAbstractButton *cancel = box->button(QMessageBox::Cancel))
        return cancel;
    const QList<QAbstractButton *> buttons = box->buttons();
    if (buttons.size() == 1)
        return buttons.first();
    for (QMessageBox::ButtonRole role : {QMessageBox::RejectRole, QMessageBox::NoRole}) {
        QAbstractButton *only = nullptr;
        int count = 0;
        for (QAbstractButton *b : buttons) {
            if (box->buttonRole(b) == role) {
                only = b;
                ++count;
            }
        }
        if (count == 1)
            return only;
    }
    return buttons.value(0);
}

void DialogWatcher::answerMessageBox(QMessageBox *box, Seen &seen)
{
    QAbstractButton *button = nullptr;
    if (!m_answers.isEmpty()) {
        const QMessageBox::StandardButton wanted = m_answers.dequeue();
        button = box->button(wanted);
        if (!button)
            qWarning("DialogWatcher: the box \"%s\" has no button %#x to press",
                     qPrintable(box->text()), unsigned(wanted));
    }
    if (!button)
        button = defaultButton(box);
    if (seen.index >= 0 && button)
        m_shown[seen.index].pressed = box->standardButton(button);

    // Click from the event loop, not inside this timer's slot: whatever the
    // click sets off (another modal box, say) then still gets answered.
    QPointer<QAbstractButton> target = button;
    QMetaObject::invokeMethod(box, [box, target] {
        if (target)
            target->click();
        else
            box->reject();
    }, Qt::QueuedConnection);
}

void DialogWatcher::answerFileDialog(QFileDialog *dialog, Seen &seen)
{
    const QString path = m_fileAnswers.isEmpty() ? QString() : m_fileAnswers.dequeue();
    if (seen.index >= 0)
        m_shown[seen.index].fileAnswer = path;

    QPointer<QFileDialog> target = dialog;
    QMetaObject::invokeMethod(dialog, [target, path] {
        if (path.isEmpty()) {
            target->reject();
            return;
        }
        const QFileInfo info(path);
        if (info.isDir()) {
            // A folder is chosen by opening it with nothing typed.
            target->setDirectory(info.absoluteFilePath());
        } else {
            // selectFile() leaves the name box alone while it has the focus,
            // as it has in a shown dialog; take it away as a click would.
            if (QWidget *focus = target->focusWidget())
                focus->clearFocus();
            target->selectFile(path);
        }
        // accept() checks the choice as the dialog's own button would, and
        // where it refuses shows a warning box (recorded and answered like
        // any other) and stays open: then give up rather than hang the test.
        static_cast<QDialog *>(target.data())->accept(); // public there
        if (target && target->isVisible()) {
            qWarning("DialogWatcher: the file dialog refused \"%s\"; cancelled", qPrintable(path));
            target->reject();
        }
    }, Qt::QueuedConnection);
}

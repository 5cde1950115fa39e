#ifndef APPFIXTURE_H
#define APPFIXTURE_H

#include "DialogWatcher.h"
#include "MainWindow.h"
#include "PortsFile.h"
#include "SimulatedLogger.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

#include <functional>
#include <memory>

// The settings file the window reads and writes in the working directory.
inline QString settingsFile()
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Varnelo");
}

inline QImage iconImage(const QString &resource)
{
    return QIcon(resource).pixmap(QSize(32, 32), QIcon::Normal, QIcon::Off).toImage();
}

// What the status label shows now, to compare with iconImage().
inline QImage shownIcon(MainWindow &w)
{
    return w.findChild<QLabel *>(QStringLiteral("label_connection_state"))->pixmap().toImage();
}

template <class T>
T *widget(MainWindow &w, const char *name)
{
    T *found = w.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

inline void invokeLine(MainWindow &w, const QString &line)
{
    QMetaObject::invokeMethod(&w, "onLineReceived", Qt::DirectConnection, Q_ARG(QString, line));
}

// What a user does to be rid of a dialog: the window manager's close request
// (its title-bar button), delivered to the window as Qt delivers it from
// the window system, then Escape. Returns which of them took the dialog
// away, or nothing while it stays up. Watched through a guard, as a dialog
// that goes may be deleted at once.
inline QString tryToWaveAway(QWidget *dialog)
{
    const QPointer<QWidget> watched(dialog);
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::sendEvent(dialog->windowHandle(), &close);
    if (!watched || !watched->isVisible())
        return QStringLiteral("the close request took it away");
    QTest::keyClick(dialog, Qt::Key_Escape);
    if (!watched || !watched->isVisible())
        return QStringLiteral("Escape took it away");
    return QString();
}

// A click on a button of the main window as the window system brings it: a
// window held under a modal dialog takes none.
inline void clickThroughTheWindow(QWidget &window, QWidget *button)
{
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      button->mapTo(&window, button->rect().center()));
}

// Sees every message written while it lives, then hands it on to the
// handler that was there before. Taps nest: each one sees every message.
class LogTap
{
public:
    LogTap() : m_outer(current)
    {
        current = this;
        if (!m_outer)
            before = qInstallMessageHandler(&LogTap::handle);
    }
    virtual ~LogTap()
    {
        current = m_outer;
        if (!m_outer)
            qInstallMessageHandler(before);
    }
    LogTap(const LogTap &) = delete;
    LogTap &operator=(const LogTap &) = delete;

protected:
    virtual void seen(const QMessageLogContext &context, const QString &message) = 0;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        for (LogTap *tap = current; tap; tap = tap->m_outer)
            tap->seen(context, message);
        if (before)
            before(type, context, message);
    }
    static inline LogTap *current = nullptr;
    static inline QtMessageHandler before = nullptr;
    LogTap *const m_outer;
};

// Runs action once, the first time after arm() that the window writes a
// diagnostic holding text: at that point of its code, where no event is
// served.
class OnDiagnostic : public LogTap
{
public:
    OnDiagnostic(const QString &text, std::function<void()> action)
        : m_text(text), m_action(std::move(action))
    {
    }

    void arm() { m_armed = true; }
    bool fired() const { return m_fired; }

protected:
    void seen(const QMessageLogContext &, const QString &message) override
    {
        if (m_armed && message.contains(m_text)) {
            m_armed = false;
            m_fired = true;
            m_action();
        }
    }

private:
    const QString m_text;
    std::function<void()> m_action;
    bool m_armed = false;
    bool m_fired = false;
};

// The lines the window writes to its log meanwhile (category varnelo.window).
class WindowLog : public LogTap
{
public:
    QStringList lines() const { return m_lines; }
    // The lines that start with text.
    QStringList starting(const QString &text) const
    {
        QStringList out;
        for (const QString &line : m_lines)
            if (line.startsWith(text))
                out << line;
        return out;
    }

protected:
    void seen(const QMessageLogContext &context, const QString &message) override
    {
        if (qstrcmp(context.category, "varnelo.window") == 0)
            m_lines << message;
    }

private:
    QStringList m_lines;
};

// A logger the port list shows as the logger's vendor.
inline PortLine loggerPort(const SimulatedLogger &sim)
{
    return PortLine{QString::fromStdString(sim.devicePath()), 0x10c4, 0xea60, QStringLiteral("logger")};
}

// Waits for the logger to have received count commands while the window's
// event loop keeps running.
inline bool waitForCommands(const SimulatedLogger &sim, size_t count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (sim.commands().size() < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(5);
    }
    return true;
}

// Every logger has what the window wrote before the call (its writes are
// done when its handler returns), then the window's events run for ms
// and every logger has what it wrote meanwhile too. A check after it that
// nothing more came can only miss, on a slow machine, what a reply still
// on its way would have set off.
inline void letTheLineSettle(int ms = 200)
{
    QVERIFY2(SimulatedLogger::waitUntilAllHaveRead(10000), "a logger has not read what the window wrote");
    QTest::qWait(ms);
    QVERIFY2(SimulatedLogger::waitUntilAllHaveRead(10000), "a logger has not read what the window wrote");
}

// A window started with one simulated logger in the port list. setUp, when
// given, prepares the logger before the window's start-up Check Info.
struct LoggerWindow
{
    SimulatedLogger sim;
    PortsFile ports;
    DialogWatcher dialogs;
    std::unique_ptr<MainWindow> window;

    explicit LoggerWindow(const std::function<void(SimulatedLogger &)> &setUp = {})
    {
        if (setUp)
            setUp(sim);
        ports.setPorts({loggerPort(sim)});
        window = std::make_unique<MainWindow>();
    }
    MainWindow &w() { return *window; }
    // The start-up Check Info has sent its "#ver\n".
    bool started() const { return waitForCommands(sim, 1, 5000); }
};

#endif // APPFIXTURE_H

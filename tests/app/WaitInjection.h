#ifndef WAITINJECTION_H
#define WAITINJECTION_H

// What a test needs to put an event inside one of the window's waits (the
// port's re-open, a box, a dialog all serve events) and to see what came of
// it on the line.
#include "AppFixture.h"
#include "MainWindowProbe.h"

#include <QLabel>

#include <algorithm>
#include <functional>

// Runs step up to `times` times, each run at a later turn of whatever event
// loop runs then: the next run is posted before a run's step starts, so it
// comes inside that step's wait when the step waits. A run whose turn comes
// while when() is false waits for a later turn. Counts the runs under way
// at one time: a step that waits and lets the next one nest inside it
// shows as more than two.
class Burst : public QObject
{
public:
    Burst(int times, std::function<void()> step, std::function<bool()> when = {})
        : m_times(times), m_step(std::move(step)), m_when(std::move(when))
    {
    }

    // The first run now, in the caller's frame; the rest wherever they fall.
    void run() { fire(); }
    // The first run at the next turn of an event loop: inside the wait of
    // whatever the caller starts next.
    void runLater() { post(); }
    bool done() const { return runs == m_times; }

    int runs = 0;
    int deepest = 0;

private:
    void post()
    {
        QMetaObject::invokeMethod(this, [this] { fire(); }, Qt::QueuedConnection);
    }
    void fire()
    {
        if (runs >= m_times)
            return;
        if (m_when && !m_when()) {
            post();
            return;
        }
        ++runs;
        deepest = std::max(deepest, ++m_underWay);
        if (runs < m_times)
            post();
        m_step();
        --m_underWay;
    }

    const int m_times;
    std::function<void()> m_step;
    std::function<bool()> m_when;
    int m_underWay = 0;
};

// The commands the logger got of one text, at one speed (0: any).
inline int count(const SimulatedLogger &sim, const char *text, unsigned baud = 0)
{
    const auto commands = sim.commands();
    return int(std::count_if(commands.begin(), commands.end(), [&](const SimulatedLogger::Command &c) {
        return c.text == text && (baud == 0 || c.baud == baud);
    }));
}

// Every line the logger got, as "text@baud" without its line end.
inline QStringList lineTrace(const SimulatedLogger &sim)
{
    QStringList out;
    for (const SimulatedLogger::Command &c : sim.commands()) {
        QString text = QString::fromStdString(c.text);
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        out << text + QLatin1Char('@') + QString::number(c.baud);
    }
    return out;
}

// A window on the simulated logger, shown, its start-up Check Info answered.
struct Rig : LoggerWindow
{
    explicit Rig(const std::function<void(SimulatedLogger &)> &setUp = {}) : LoggerWindow(setUp)
    {
        window->show();
        started();
        QTRY_COMPARE(widget<QLabel>(w(), "version_label")->text(), QStringLiteral("V2.0"));
        QTRY_COMPARE(MainWindowProbe::workState(w()), QStringLiteral("complete"));
        sim.clear();
    }
};

#endif // WAITINJECTION_H

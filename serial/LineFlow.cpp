#include "LineFlow.h"

#include "AsyncSerial.h"

#include <chrono>

namespace {

// Lines a batch holds before its acknowledgement goes out: many enough to
// keep the extra queued call off the per-line cost, few enough against the
// bound that the lines counted as not yet taken are hardly more than those
// really waiting. A reader about to wait sends what it has at once.
const int ackBatchLines = 256;

// How often a waiting reader looks for a close: the port's own close and
// open join the reader without telling this object. A close that finds the
// reader here ends its wait within this interval, and the port starts no
// read after it.
const std::chrono::milliseconds closePollInterval(10);

} // namespace

LineFlow::LineFlow(int maxLines, qsizetype maxChars) : maxLines(maxLines), maxChars(maxChars)
{
    // A signal, not a posted functor: Qt copies the counts into the queued
    // call itself, and the connection is made here, on the owner's thread.
    connect(this, &LineFlow::batchSent, this, &LineFlow::acknowledge, Qt::QueuedConnection);
}

void LineFlow::sent(qsizetype chars)
{
    ++unackedLines;
    unackedChars += chars;
    if (unackedLines >= ackBatchLines)
        flush();
}

void LineFlow::waitWhileAhead(const AsyncSerial &port)
{
    if (!ahead())
        return;
    // The lines not yet acknowledged go out first, or the wait could not end.
    flush();
    std::unique_lock<std::mutex> lock(flowLock);
    readerWaiting = true;
    while (!workedDown() && port.isOpen())
        caughtUp.wait_for(lock, closePollInterval);
    readerWaiting = false;
}

void LineFlow::flush()
{
    const int lines = unackedLines;
    const qsizetype chars = unackedChars;
    if (lines == 0)
        return;
    unackedLines = 0;
    unackedChars = 0;
    ackLines += lines;
    ackChars += chars;
    emit batchSent(lines, chars);
}

// Owner's thread.
void LineFlow::acknowledge(int lines, qsizetype chars)
{
    ackLines -= lines;
    ackChars -= chars;
    std::lock_guard<std::mutex> lock(flowLock);
    if (readerWaiting && workedDown())
        caughtUp.notify_one();
}

bool LineFlow::ahead() const
{
    return ackLines + unackedLines >= maxLines || ackChars + unackedChars >= maxChars;
}

bool LineFlow::workedDown() const
{
    return ackLines <= maxLines / 2 && ackChars <= maxChars / 2;
}

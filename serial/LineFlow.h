#ifndef LINEFLOW_H
#define LINEFLOW_H

#include <QObject>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>

class AsyncSerial;

// How far a reader thread runs ahead of the thread that takes its lines (the
// owner's thread, where this object lives). The reader counts each line it
// emits; once the lines not yet taken reach either bound, it reads no more
// until that thread has worked them down to half of both. Nothing is
// dropped: the sender and the kernel's buffer wait meanwhile.
//
// Lines go out in batches, each closed by an acknowledgement queued to this
// object after them. The owner's thread takes its queued calls in the order
// they were posted, so when an acknowledgement runs there, the lines of its
// batch have been delivered to every receiver on that thread. The counts
// span the port's openings: lines still queued from an earlier opening still
// take memory, and their acknowledgements still come. Acknowledgements
// still queued when this object goes are dropped with it.
//
// Besides the port's error lock this takes a lock of its own, flowLock, with
// the condition a waiting reader sleeps on; the counts are atomics.
class LineFlow : public QObject
{
    Q_OBJECT

public:
    LineFlow(int maxLines, qsizetype maxChars);

    // Reader thread: a line of that many characters has been emitted.
    void sent(qsizetype chars);

    // Reader thread: acknowledge the lines of an unfinished batch now. When
    // the line goes quiet, so the counts are exact by the next burst.
    void flush();

    // Reader thread, between reads: returns at once unless the reader is too
    // far ahead; then waits until the owner's thread has caught up or the
    // port is closing.
    void waitWhileAhead(const AsyncSerial &port);

signals:
    // Emitted on the reader thread, taken on the owner's.
    void batchSent(int lines, qsizetype chars);

private:
    void acknowledge(int lines, qsizetype chars);
    bool ahead() const;
    bool workedDown() const;

    const int maxLines;
    const qsizetype maxChars;
    // Emitted since the last acknowledgement was posted; the reader's (a
    // new reader takes them over from the joined one).
    int unackedLines = 0;
    qsizetype unackedChars = 0;
    // In batches whose acknowledgement has been posted and has not yet run.
    std::atomic<int> ackLines{0};
    std::atomic<qsizetype> ackChars{0};
    // flowLock guards readerWaiting, so that an acknowledgement that frees
    // the reader cannot slip in between its test and its wait.
    std::mutex flowLock;
    std::condition_variable caughtUp;
    bool readerWaiting = false;
};

#endif // LINEFLOW_H

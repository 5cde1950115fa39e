#ifndef OPENWATCH_H
#define OPENWATCH_H

#include <QList>
#include <QString>

#include <functional>

// Sees the opens that the thread which made it makes of one path while it
// lives: the flags of each, and a step of the test's own run once, at the
// first of them, before it reaches the C library (where a name can be made
// something else between a look at it and its open). The opens themselves
// go on as they were asked; other threads and other names pass untouched.
// One watch at a time.
//
// OpenWatch.cpp defines open and open64: compiled into a test program (not
// taken from a library, where any program's link could pick them up), they
// stand in front of the C library's for the whole process, Qt's opens too.
class OpenWatch
{
public:
    explicit OpenWatch(const QString &path);
    ~OpenWatch();
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    void beforeFirstOpen(std::function<void()> step);
    // The flags of every open of the path so far, in order.
    QList<int> flags() const;
};

#endif // OPENWATCH_H

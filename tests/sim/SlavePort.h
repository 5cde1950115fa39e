#ifndef SLAVEPORT_H
#define SLAVEPORT_H

#include <QByteArray>
#include <QByteArrayList>

#include <termios.h>

// The program's side of the line, with plain POSIX calls: opens a pty slave
// raw at a speed, writes, and reads "\r\n"-terminated lines with a time-out.
class SlavePort
{
public:
    SlavePort(const QByteArray &path, speed_t speed);
    ~SlavePort();
    SlavePort(const SlavePort &) = delete;
    SlavePort &operator=(const SlavePort &) = delete;

    bool isOpen() const { return fd >= 0; }
    int handle() const { return fd; }
    void write(const QByteArray &bytes);
    // Lines without their "\r\n", as soon as count of them have come, or
    // what has come by the time-out.
    QByteArrayList readLines(int count, int timeoutMs);
    // Every byte that arrives within ms.
    QByteArray readFor(int ms);

private:
    bool readSome(int timeoutMs);
    int fd = -1;
    QByteArray pending;
};

#endif // SLAVEPORT_H

#ifndef PTYLINE_H
#define PTYLINE_H

#include <QByteArray>
#include <QString>

#include <string>
#include <sys/types.h>
#include <termios.h>

// A pseudo-terminal standing in for the logger's serial device: the test holds
// the master, the port under test opens the slave by its path. The fixture
// also keeps a descriptor on the slave so that the line survives the port's
// closes and the slave's input queue can be watched.
class PtyLine
{
public:
    PtyLine();
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    bool isValid() const { return masterFd >= 0; }
    const std::string& path() const { return slavePath; }
    QString qpath() const { return QString::fromLocal8Bit(slavePath.c_str()); }
    int master() const { return masterFd; }

    // Bytes the device sends to the port.
    bool send(const QByteArray& bytes);

    // Waits until the port's reader has taken everything sent so far, so
    // that what is sent next comes in a read of its own.
    bool waitUntilRead(int timeoutMs = 5000);

    // Bytes the port has written: waits for at least `count` of them, then
    // takes whatever follows within a short grace period.
    QByteArray receive(int count, int timeoutMs = 2000);

    // The line settings the port applied (a Linux master reports its slave's).
    termios attributes() const;

    // Bytes sent that no read has taken yet; -1 if unknown.
    int queued() const;
    // Waits, sleeping (the caller's event loop does not run), until exactly
    // count bytes wait unread.
    bool waitUntilQueued(int count, int timeoutMs = 2000) const;

    // The terminal's exclusive mode: 1 on, 0 off, -1 unknown. Read on the
    // fixture's own descriptor, so it takes no second open of the slave.
    int exclusiveMode() const;
    // Whether a descriptor on the slave other than the fixture's holds an
    // exclusive lock on it (the fixture's probe is given up at once).
    bool lockedElsewhere() const;

    // The device goes away: closing the master hangs the slave up.
    void hangUp();

private:
    int masterFd = -1;
    int slaveFd = -1;
    std::string slavePath;
};

// The calling thread without the right to open a terminal that another
// descriptor holds in exclusive mode (CAP_SYS_ADMIN), as a normal user runs,
// while it lives; a normal user's thread has nothing to give up.
class AsNormalUser
{
public:
    AsNormalUser();
    ~AsNormalUser();
    AsNormalUser(const AsNormalUser&) = delete;
    AsNormalUser& operator=(const AsNormalUser&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
    bool m_dropped = false;
    unsigned m_savedEffective[2] = {0, 0};
};

// Descriptors this process holds.
int openFdCount();

// One counter ("syscr": read calls, "syscw": write calls) of one thread of
// this process, from its I/O accounting; -1 if unknown.
long long ioCount(pid_t tid, const char *field);

#endif // PTYLINE_H

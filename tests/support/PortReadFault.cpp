/*
 * Interrupts this process's threads blocked reading a device. A do-nothing SIGUSR2 handler is
 * installed once, and the descriptors linked to the device are gathered from /proc/self/fd. Each
 * thread's /proc syscall entry is then read, and every thread in a read on one of those
 * descriptors is signalled on its own.
 */
#include "PortReadFault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <csignal>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

void ignoreSignal(int)
{
}

void installHandler()
{
    // The static lambda runs once per process; later calls reuse its result.
    static const bool installed = [] {
        struct sigaction action = {};
        action.sa_handler = ignoreSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the interrupted read fails
        return sigaction(SIGUSR2, &action, nullptr) == 0;
    }();
    Q_UNUSED(installed);
}

// The descriptors of this process open on the device.
QSet<long> descriptorsOn(const QString &devicePath)
{
    QSet<long> fds;
    const QDir dir(QStringLiteral("/proc/self/fd"));
    for (const QString &name : dir.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        // The link target is compared as it stands, so devicePath must be in the same absolute
        // form the link shows.
        if (QFileInfo(dir.filePath(name)).symLinkTarget() == devicePath)
            fds.insert(name.toLong());
    }
    return fds;
}

} // namespace

bool interruptPortRead(const QString &devicePath)
{
    installHandler();
    const QSet<long> fds = descriptorsOn(devicePath);
    bool signalled = false;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A blocked thread's call: its number, then its arguments in hex.
        QFile call(tasks.filePath(tid + QStringLiteral("/syscall")));
        if (!call.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = call.readAll().split(' ');
        // Threads that are running, or blocked in another call, are skipped.
        if (fields.size() < 2 || fields[0].toLong() != SYS_read)
            continue;
        QByteArray first = fields[1];
        if (first.startsWith("0x"))
            first = first.mid(2);
        bool ok = false;
        // The first argument is the descriptor in hex, for example "0x7" gives 7.
        const long fd = first.toLong(&ok, 16);
        if (ok && fds.contains(fd)) {
            // tgkill aims at that one thread, whereas a process-wide signal could land on any
            // thread.
            syscall(SYS_tgkill, getpid(), tid.toInt(), SIGUSR2);
            signalled = true;
        }
    }
    // False when no thread was reading the device at the moment of the scan.
    return signalled;
}

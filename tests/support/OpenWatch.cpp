#include "OpenWatch.h"

#include <QFile>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <utility>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

namespace {

std::mutex g_lock;
bool g_armed = false;
std::thread::id g_thread;
QByteArray g_name;
QList<int> g_flags;
std::function<void()> g_step;

using OpenCall = int (*)(const char *, int, ...);

// Records an open of the watched name, and hands out the step the first
// time; taken under the lock, run outside it, as it may open files itself.
std::function<void()> watch(const char *path, int flags)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_armed || std::this_thread::get_id() != g_thread || std::strcmp(path, g_name.constData()) != 0)
        return {};
    g_flags << flags;
    return std::exchange(g_step, {});
}

int forward(const char *name, const char *path, int flags, va_list rest)
{
    // Only these two take the third argument.
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
        mode = va_arg(rest, mode_t);
    if (path) {
        if (const std::function<void()> step = watch(path, flags))
            step();
    }
    // The next definition after this program's: the C library's, or a
    // sanitizer's wrapper around it.
    const auto real = reinterpret_cast<OpenCall>(dlsym(RTLD_NEXT, name));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(path, flags, mode);
}

} // namespace

extern "C" int open(const char *path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const int fd = forward("open", path, flags, rest);
    va_end(rest);
    return fd;
}

extern "C" int open64(const char *path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const int fd = forward("open64", path, flags, rest);
    va_end(rest);
    return fd;
}

OpenWatch::OpenWatch(const QString &path)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_name = QFile::encodeName(path);
    g_thread = std::this_thread::get_id();
    g_flags.clear();
    g_step = {};
    g_armed = true;
}

OpenWatch::~OpenWatch()
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_armed = false;
    g_step = {};
}

void OpenWatch::beforeFirstOpen(std::function<void()> step)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_step = std::move(step);
}

QList<int> OpenWatch::flags() const
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_flags;
}

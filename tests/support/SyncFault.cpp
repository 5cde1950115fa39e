#include "SyncFault.h"

#include <atomic>
#include <cerrno>

#include <dlfcn.h>

namespace {

std::atomic<bool> g_armed{false};
std::atomic<int> g_error{0};
std::atomic<int> g_failuresLeft{0}; // below zero: no end
std::atomic<int> g_calls{0};

using SyncCall = int (*)(int);

// The error to fail this call with, or 0 to pass it on.
int failure()
{
    if (!g_armed.load())
        return 0;
    ++g_calls;
    int left = g_failuresLeft.load();
    while (left != 0) {
        if (left < 0 || g_failuresLeft.compare_exchange_weak(left, left - 1))
            return g_error.load();
    }
    return 0;
}

int forward(const char *name, int fd)
{
    if (const int error = failure()) {
        errno = error;
        return -1;
    }
    // The next definition after this program's: the C library's, or a
    // sanitizer's wrapper around it.
    const auto real = reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, name));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd);
}

} // namespace

extern "C" int fsync(int fd)
{
    return forward("fsync", fd);
}

extern "C" int fdatasync(int fd)
{
    return forward("fdatasync", fd);
}

SyncFault::SyncFault(int error, int times)
{
    g_error = error;
    g_failuresLeft = times > 0 ? times : -1;
    g_calls = 0;
    g_armed = true;
}

SyncFault::~SyncFault()
{
    g_armed = false;
}

int SyncFault::calls() const
{
    return g_calls.load();
}

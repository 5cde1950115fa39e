/*
 * Interposes pthread_create so that a test can make one thread creation fail: failNextThreadStart
 * sets a process-wide flag, the next call consumes it and returns EAGAIN, and all other calls go
 * on to the next definition.
 */
#include "ThreadStartFailure.h"

#include <atomic>
#include <cerrno>

#include <dlfcn.h>
#include <pthread.h>

namespace {

std::atomic<bool> failNext(false);

using CreateFn = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

CreateFn nextCreate()
{
    // The definition after ours: a sanitizer's interceptor or the C library.
    static const CreateFn next = reinterpret_cast<CreateFn>(dlsym(RTLD_NEXT, "pthread_create"));
    return next;
}

} // namespace

void failNextThreadStart()
{
    failNext = true;
}

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attr,
                              void *(*start)(void *), void *arg) noexcept
{
    if (failNext.exchange(false))
        return EAGAIN;
    return nextCreate()(thread, attr, start, arg);
}

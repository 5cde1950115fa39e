// Qt and Boost are not built with ThreadSanitizer, and Qt orders threads with
// futexes of its own (the posted-event queue's QMutex behind every queued
// call, QThread::wait), which ThreadSanitizer cannot see. What those libraries
// allocate, free and copy through the C library is therefore not checked;
// every access of our own, instrumented code still is.
#if defined(__SANITIZE_THREAD__)
extern "C" const char *__tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
#endif

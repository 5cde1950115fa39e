#ifndef SYNCFAULT_H
#define SYNCFAULT_H

// Makes the fsync and fdatasync calls of this process fail with one error
// while it lives, as on a stick pulled out while its files still sit in the
// page cache; times > 0 fails only that many calls, the later ones sync.
// With error 0 none fails: the calls are only counted. Outside it both are
// the C library's.
//
// SyncFault.cpp defines both functions: compiled into a test program (not
// taken from a library, where any program's link could pick them up), they
// stand in front of the C library's for the whole process.
class SyncFault
{
public:
    explicit SyncFault(int error, int times = 0);
    ~SyncFault();
    SyncFault(const SyncFault &) = delete;
    SyncFault &operator=(const SyncFault &) = delete;

    // Calls made while it lived, failed or passed on: none means the code
    // under test never synced, or the stand-ins were not linked in.
    int calls() const;
};

#endif // SYNCFAULT_H

#ifndef THREADSTARTFAILURE_H
#define THREADSTARTFAILURE_H

// Makes the next thread creation in this process fail as if resources were
// exhausted (EAGAIN). This program's own pthread_create stands in front of
// the C library's and forwards every other call.
void failNextThreadStart();

#endif // THREADSTARTFAILURE_H

#ifndef PORTREADFAULT_H
#define PORTREADFAULT_H

#include <QString>

// Makes one read of a port fail while its line stays up: the thread of this
// process that is blocked reading the device is interrupted by a signal
// whose handler does not restart the call, so the read returns EINTR. The
// port then carries its error flag although the device goes on answering,
// as after a transient fault of a USB serial adapter.
//
// Returns true when a reader of the device was signalled. A read that had
// already taken bytes returns them instead of failing, so callers try until
// the port shows its error.
bool interruptPortRead(const QString &devicePath);

#endif // PORTREADFAULT_H

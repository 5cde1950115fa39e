#ifndef QEXTSERIALENUMERATORUDEV_H
#define QEXTSERIALENUMERATORUDEV_H

// The udev back end's one addition to the shared interface: hands a device
// event to the enumerator exactly as its udev monitor does. The monitor only
// hears the kernel through a running udev; tests build their events with
// udev_device_new_from_environment and feed them in here.
struct udev_device;
class QextSerialEnumerator;

// Emits deviceDiscovered for an "add" and deviceRemoved for a "remove" of a
// device with a device node; anything else is ignored. The device stays the
// caller's.
void handleUdevEvent(QextSerialEnumerator *enumerator, udev_device *device);

#endif // QEXTSERIALENUMERATORUDEV_H

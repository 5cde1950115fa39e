// The port enumerator for the real program on Linux: the ports present come
// from Qt's serial port info, ports that come and go from a udev monitor on
// the tty subsystem, read on the thread that armed it.
#include "QextSerialEnumerator.h"
#include "QextSerialEnumeratorUdev.h"

#include <QSerialPortInfo>
#include <QSocketNotifier>

#include <algorithm>

#include <libudev.h>

namespace {

// With a null device, such as a tty without a usb parent, the result is an empty string, so lookup
// moves on to its next source.
QString property(udev_device *dev, const char *name)
{
    return dev ? QString::fromUtf8(udev_device_get_property_value(dev, name)) : QString();
}

// udev gives ids as hexadecimal text, so "0403" becomes 1027. Text that does not read gives 0, the
// same as a device without an id.
int hexId(const QString &text)
{
    bool ok = false;
    const int id = text.trimmed().toInt(&ok, 16);
    return ok ? id : 0;
}

} // namespace

// The context, monitor and notifier are all null until arm succeeds. setUpNotifications treats a
// non-null monitor as armed.
class QextSerialEnumeratorPrivate
{
public:
    explicit QextSerialEnumeratorPrivate(QextSerialEnumerator *q)
        : q(q)
    {
    }
    ~QextSerialEnumeratorPrivate() { disarm(); }

    bool arm();
    void disarm();
    void receive();
    void handle(udev_device *dev);
    static QextPortInfo infoOf(udev_device *dev);
    // Static so that handleUdevEvent, a free function, can reach the enumerator's private record
    // through this class's friendship.
    static void deliver(QextSerialEnumerator *e, udev_device *dev) { e->d->handle(dev); }

    QextSerialEnumerator *q;
    udev *context = nullptr;
    udev_monitor *monitor = nullptr;
    QSocketNotifier *notifier = nullptr;
};

// On any failure disarm leaves every member null, so a later setUpNotifications call can try
// again.
bool QextSerialEnumeratorPrivate::arm()
{
    context = udev_new();
    if (!context)
        return false;
    // The "udev" source delivers events after udev has processed them, which is when the ID_
    // properties that infoOf reads are present.
    monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr) < 0
        || udev_monitor_enable_receiving(monitor) < 0) {
        disarm();
        return false;
    }
    const int fd = udev_monitor_get_fd(monitor);
    if (fd < 0) {
        disarm();
        return false;
    }
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, q, [this] { receive(); });
    return true;
}

// Accepts a partly armed state. The notifier goes first so that no activation reaches a freed
// monitor.
void QextSerialEnumeratorPrivate::disarm()
{
    delete notifier;
    notifier = nullptr;
    if (monitor)
        udev_monitor_unref(monitor);
    monitor = nullptr;
    if (context)
        udev_unref(context);
    context = nullptr;
}

// One event per activation: the notifier fires again while more are queued.
void QextSerialEnumeratorPrivate::receive()
{
    // A null result emits nothing. The reference is released after handle, which keeps only copied
    // strings.
    udev_device *dev = udev_monitor_receive_device(monitor);
    if (!dev)
        return;
    handle(dev);
    udev_device_unref(dev);
}

void QextSerialEnumeratorPrivate::handle(udev_device *dev)
{
    // A tty without a device node is nothing a port can open.
    if (!udev_device_get_devnode(dev))
        return;
    // Actions such as "change" or "bind", or no action at all, emit nothing.
    const QByteArray action = udev_device_get_action(dev);
    if (action == "add")
        emit q->deviceDiscovered(infoOf(dev));
    else if (action == "remove")
        emit q->deviceRemoved(infoOf(dev));
}

QextPortInfo QextSerialEnumeratorPrivate::infoOf(udev_device *dev)
{
    // The ids are properties of the tty device once udev has seen it; on a
    // remove event the usb parent may already be gone from sysfs.
    udev_device *usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
    // Looks first at the tty's property, then at the usb parent's property, then at the parent's
    // sysfs attribute when one is named.
    const auto lookup = [&](const char *name, const char *sysattr) {
        QString value = property(dev, name);
        if (value.isEmpty())
            value = property(usb, name);
        if (value.isEmpty() && usb && sysattr)
            value = QString::fromUtf8(udev_device_get_sysattr_value(usb, sysattr));
        return value;
    };

    QextPortInfo info;
    info.portName = QString::fromUtf8(udev_device_get_devnode(dev));
    info.physName = QString::fromUtf8(udev_device_get_sysname(dev));
    // Database names come first; otherwise the device's own model string is used.
    info.friendName = lookup("ID_MODEL_FROM_DATABASE", nullptr);
    if (info.friendName.isEmpty())
        info.friendName = lookup("ID_MODEL", "product");
    info.enumName = lookup("ID_VENDOR_FROM_DATABASE", nullptr);
    if (info.enumName.isEmpty())
        info.enumName = lookup("ID_VENDOR", "manufacturer");
    info.vendorID = hexId(lookup("ID_VENDOR_ID", "idVendor"));
    info.productID = hexId(lookup("ID_MODEL_ID", "idProduct"));
    return info;
}

QextSerialEnumerator::QextSerialEnumerator(QObject *parent)
    : QObject(parent)
    , d(new QextSerialEnumeratorPrivate(this))
{
}

QextSerialEnumerator::~QextSerialEnumerator()
{
    delete d;
}

// Sorted by full path so repeated calls list ports in the same order; portName holds the path to
// open, physName the short name.
QList<QextPortInfo> QextSerialEnumerator::getPorts()
{
    QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    std::sort(ports.begin(), ports.end(), [](const QSerialPortInfo &a, const QSerialPortInfo &b) {
        return a.systemLocation() < b.systemLocation();
    });

    QList<QextPortInfo> out;
    for (const QSerialPortInfo &port : ports) {
        QextPortInfo info;
        info.portName = port.systemLocation();
        info.physName = port.portName();
        info.friendName = port.description();
        info.enumName = port.manufacturer();
        // A missing id becomes 0, matching what infoOf gives when udev has none.
        info.vendorID = port.hasVendorIdentifier() ? port.vendorIdentifier() : 0;
        info.productID = port.hasProductIdentifier() ? port.productIdentifier() : 0;
        out.append(info);
    }
    return out;
}

// Runs handle on the caller's thread, so the signals are emitted there. The enumerator must not be
// null.
void handleUdevEvent(QextSerialEnumerator *enumerator, udev_device *device)
{
    QextSerialEnumeratorPrivate::deliver(enumerator, device);
}

void QextSerialEnumerator::setUpNotifications()
{
    if (d->monitor)
        return; // already armed
    if (!d->arm())
        qWarning("Setup Notification Failed...");
}

// The udev back end of the port enumerator, on whatever this machine has:
// there may be no serial port at all, and no udev daemon or netlink socket.
// Its handling of hot-plug events runs on events built as udev builds them
// for its rules, from an environment.
#include "QextSerialEnumerator.h"
#include "QextSerialEnumeratorUdev.h"

#include <QSignalSpy>
#include <QtTest>

#include <vector>

#include <libudev.h>
#include <unistd.h>

namespace {

QStringList logged;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logged << message;
}

// A udev device event on the tty subsystem with the given variables, built
// from an environment as udev builds one for the programs its rules run; null
// if libudev will not build it.
udev_device *ttyEvent(udev *context, const QByteArray &action, const QByteArray &node,
                      const QByteArrayList &properties)
{
    QByteArrayList vars = {"ACTION=" + action, "SUBSYSTEM=tty", "SEQNUM=1",
                           "DEVPATH=/devices/virtual/tty/ttyUSB7"};
    if (!node.isEmpty())
        vars << "DEVNAME=" + node;
    vars += properties;
    // libudev cuts every variable at its "=" in place, so it reads an
    // environment of its own rather than the process's.
    std::vector<char *> env;
    for (QByteArray &var : vars)
        env.push_back(var.data());
    env.push_back(nullptr);
    char **const saved = environ;
    environ = env.data();
    udev_device *dev = udev_device_new_from_environment(context);
    environ = saved;
    return dev;
}

} // namespace

class tst_PortsUdev : public QObject
{
    Q_OBJECT

private slots:
    void getPorts();
    void notifications();
    void events_data();
    void events();
};

void tst_PortsUdev::getPorts()
{
    const QList<QextPortInfo> ports = QextSerialEnumerator::getPorts();
    qInfo() << ports.size() << "serial ports here";
    QStringList paths;
    for (const QextPortInfo &p : ports) {
        QVERIFY2(p.portName.startsWith("/dev/"), qPrintable(p.portName));
        QVERIFY(p.vendorID >= 0 && p.vendorID <= 0xffff);
        QVERIFY(p.productID >= 0 && p.productID <= 0xffff);
        paths << p.portName;
    }
    QStringList sorted = paths;
    sorted.sort();
    QCOMPARE(paths, sorted);

    QStringList again;
    for (const QextPortInfo &p : QextSerialEnumerator::getPorts())
        again << p.portName;
    QCOMPARE(again, paths);
}

// Arming either works or logs the one warning and nothing else; either way
// the enumerator runs and goes without trouble.
void tst_PortsUdev::notifications()
{
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    {
        QextSerialEnumerator enumerator;
        QSignalSpy discovered(&enumerator, &QextSerialEnumerator::deviceDiscovered);
        enumerator.setUpNotifications();
        enumerator.setUpNotifications();
        QTest::qWait(100);
        QVERIFY(discovered.isValid());
    }
    {
        QextSerialEnumerator never; // deleted without arming
    }
    qInstallMessageHandler(previous);
    qInfo() << "arming:" << (logged.isEmpty() ? QStringLiteral("armed") : logged.join(" | "));
    QVERIFY2(logged.isEmpty() || logged == QStringList{"Setup Notification Failed..."},
             qPrintable(logged.join(" | ")));
}

void tst_PortsUdev::events_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QByteArray>("node");
    QTest::addColumn<QByteArrayList>("properties");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QStringList>("record"); // port, physical, friendly, enumerator name
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("product");

    const QByteArrayList logger = {"ID_VENDOR_ID=10c4", "ID_MODEL_ID=ea60", "ID_MODEL=CP2102_UART",
                                   "ID_VENDOR=Silicon_Labs"};
    const QStringList loggerRecord = {"/dev/ttyUSB7", "ttyUSB7", "CP2102_UART", "Silicon_Labs"};
    QTest::newRow("logger plugged in") << QByteArray("add") << QByteArray("/dev/ttyUSB7") << logger
                                       << "discovered" << loggerRecord << 0x10c4 << 0xea60;
    QTest::newRow("logger unplugged") << QByteArray("remove") << QByteArray("/dev/ttyUSB7") << logger
                                      << "removed" << loggerRecord << 0x10c4 << 0xea60;
    QTest::newRow("names from the hardware database first")
        << QByteArray("add") << QByteArray("/dev/ttyUSB7")
        << (logger + QByteArrayList{"ID_MODEL_FROM_DATABASE=UART Bridge",
                                    "ID_VENDOR_FROM_DATABASE=Silicon Labs"})
        << "discovered" << QStringList{"/dev/ttyUSB7", "ttyUSB7", "UART Bridge", "Silicon Labs"}
        << 0x10c4 << 0xea60;
    QTest::newRow("no USB ids") << QByteArray("add") << QByteArray("/dev/ttyUSB7") << QByteArrayList()
                                << "discovered" << QStringList{"/dev/ttyUSB7", "ttyUSB7", "", ""}
                                << 0 << 0;
    QTest::newRow("add without a device node") << QByteArray("add") << QByteArray() << logger << ""
                                               << QStringList() << 0 << 0;
    QTest::newRow("remove without a device node") << QByteArray("remove") << QByteArray() << logger
                                                  << "" << QStringList() << 0 << 0;
    QTest::newRow("change") << QByteArray("change") << QByteArray("/dev/ttyUSB7") << logger << ""
                            << QStringList() << 0 << 0;
}

void tst_PortsUdev::events()
{
    QFETCH(QByteArray, action);
    QFETCH(QByteArray, node);
    QFETCH(QByteArrayList, properties);
    QFETCH(QString, signal);
    QFETCH(QStringList, record);
    QFETCH(int, vendor);
    QFETCH(int, product);

    udev *context = udev_new();
    QVERIFY(context);
    udev_device *dev = ttyEvent(context, action, node, properties);
    QVERIFY(dev);

    QextSerialEnumerator enumerator;
    QSignalSpy discovered(&enumerator, &QextSerialEnumerator::deviceDiscovered);
    QSignalSpy removed(&enumerator, &QextSerialEnumerator::deviceRemoved);
    handleUdevEvent(&enumerator, dev);
    udev_device_unref(dev);
    udev_unref(context);

    QCOMPARE(discovered.size(), signal == "discovered" ? 1 : 0);
    QCOMPARE(removed.size(), signal == "removed" ? 1 : 0);
    if (signal.isEmpty())
        return;
    const QextPortInfo info = (signal == "discovered" ? discovered : removed).first().first().value<QextPortInfo>();
    QCOMPARE((QStringList{info.portName, info.physName, info.friendName, info.enumName}), record);
    QCOMPARE(info.vendorID, vendor);
    QCOMPARE(info.productID, product);
}

QTEST_GUILESS_MAIN(tst_PortsUdev)
#include "tst_portsudev.moc"

// The udev back end of the port enumerator, on whatever this machine has:
// there may be no serial port at all, and no udev daemon or netlink socket.
#include "QextSerialEnumerator.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

QStringList logged;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logged << message;
}

} // namespace

class tst_PortsUdev : public QObject
{
    Q_OBJECT

private slots:
    void getPorts();
    void notifications();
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

QTEST_GUILESS_MAIN(tst_PortsUdev)
#include "tst_portsudev.moc"

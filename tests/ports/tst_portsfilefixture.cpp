// PortsFile, the fixture of tests/support, read by the file back end.
#include "PortsFile.h"
#include "QextSerialEnumerator.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Collects port names in list order, so a comparison checks the order of the ports as well as
// which ones are there.
QStringList paths(const QList<QextPortInfo> &ports)
{
    QStringList out;
    for (const QextPortInfo &p : ports)
        out << p.portName;
    return out;
}

// Each recorded emission carries the QextPortInfo as its first argument; the names come out in the
// order the signals arrived.
QStringList paths(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).value<QextPortInfo>().portName;
    return out;
}

} // namespace

class tst_PortsFileFixture : public QObject
{
    Q_OBJECT

private slots:
    void lifecycle();
};

// The PortsFile lives in an inner scope so that its destructor has run before the last check,
// which expects the variable to be unset again.
void tst_PortsFileFixture::lifecycle()
{
    {
        PortsFile file;
        QCOMPARE(qEnvironmentVariable("VARNELO_PORTS_FILE"), file.path());
        // A fixture that has not yet been given any ports makes the enumerator report none.
        QVERIFY(QextSerialEnumerator::getPorts().isEmpty());

        file.setPorts({{"/dev/pts/97", 0x10c4, 0xea60, "logger one"}, {"/dev/ttyS9", 0, 0, ""}});
        const QList<QextPortInfo> ports = QextSerialEnumerator::getPorts();
        QCOMPARE(paths(ports), (QStringList{"/dev/pts/97", "/dev/ttyS9"}));
        QCOMPARE(ports[0].vendorID, 0x10c4);
        QCOMPARE(ports[0].productID, 0xea60);
        QCOMPARE(ports[0].friendName, QString("logger one"));
        // An empty friendly name in the fixture comes back as an empty name.
        QCOMPARE(ports[1].friendName, QString());

        QextSerialEnumerator enumerator;
        QSignalSpy discovered(&enumerator, &QextSerialEnumerator::deviceDiscovered);
        QSignalSpy removed(&enumerator, &QextSerialEnumerator::deviceRemoved);
        // The spies are attached before arming, and QTRY_COMPARE keeps the event loop running
        // until the change is reported, since file changes arrive as later signals rather than
        // during the call.
        enumerator.setUpNotifications();
        file.addPort("/dev/pts/98", 0x10c4, 0xea60, "logger two");
        QTRY_COMPARE(paths(discovered), QStringList{"/dev/pts/98"});
        file.removePort("/dev/pts/97");
        QTRY_COMPARE(paths(removed), QStringList{"/dev/pts/97"});
        // The remaining port keeps its place, and the added one follows it.
        QCOMPARE(paths(QextSerialEnumerator::getPorts()), (QStringList{"/dev/ttyS9", "/dev/pts/98"}));
        QCOMPARE(file.ports().size(), qsizetype(2));
    }
    QVERIFY(!qEnvironmentVariableIsSet("VARNELO_PORTS_FILE"));
}

QTEST_GUILESS_MAIN(tst_PortsFileFixture)
#include "tst_portsfilefixture.moc"

// The testbench program as a user starts it: a separate process that lists
// the simulated logger from its ports file and asks it for its version.
#include "PortsFile.h"
#include "SimulatedLogger.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestTestbench : public QObject
{
    Q_OBJECT

private slots:
    void checkInfoAtStartup();
};

void TestTestbench::checkInfoAtStartup()
{
    SimulatedLogger sim;
    PortsFile ports;
    ports.setPorts({PortLine{QString::fromStdString(sim.devicePath()), 0x10c4, 0xea60,
                             QStringLiteral("logger")}});
    QTemporaryDir workdir;
    QVERIFY(workdir.isValid());

    QProcess program;
    program.setWorkingDirectory(workdir.path());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TESTBENCH_PATH), {QStringLiteral("-platform"), QStringLiteral("offscreen")});
    QVERIFY(program.waitForStarted());

    QVERIFY(sim.waitForCommands(1, 20000));
    const auto commands = sim.commands();
    QCOMPARE(commands[0].text, std::string("#ver\n"));
    QCOMPARE(commands[0].baud, 4800u);
    // The replies reach the window: its diagnostics show the memory figures.
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains("received #mem from port"), 20000);
    QCOMPARE(program.state(), QProcess::Running);

    program.terminate();
    QVERIFY(program.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(TestTestbench)
#include "tst_testbench.moc"

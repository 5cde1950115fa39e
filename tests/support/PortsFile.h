#ifndef PORTSFILE_H
#define PORTSFILE_H

#include <QList>
#include <QString>
#include <QTemporaryDir>

// One line of the ports file read by the file back end of the port
// enumerator.
struct PortLine
{
    QString path;
    int vendorId = 0;
    int productId = 0;
    QString name;
};

// A ports file in a temporary folder of its own, named by VARNELO_PORTS_FILE
// for the fixture's lifetime (the variable is unset again by the destructor).
// Every change replaces the file whole by an atomic rename, so a watcher
// never reads it half written. It starts empty: no ports.
class PortsFile
{
public:
    PortsFile();
    ~PortsFile();
    PortsFile(const PortsFile &) = delete;
    PortsFile &operator=(const PortsFile &) = delete;

    QString path() const;
    QList<PortLine> ports() const;

    void setPorts(const QList<PortLine> &ports);
    void addPort(const QString &path, int vendorId, int productId, const QString &name = QString());
    // Removes every line for that device path.
    void removePort(const QString &path);

private:
    void write();

    QTemporaryDir m_dir;
    QString m_path;
    QList<PortLine> m_ports;
};

#endif // PORTSFILE_H

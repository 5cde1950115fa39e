/*
 * Keeps the port list in memory and rewrites the whole file after every change. The constructor
 * writes the header-only file before exporting its path, so anything reading the variable finds a
 * file.
 */
#include "PortsFile.h"

#include <QSaveFile>
#include <QtGlobal>

namespace {
const char kVariable[] = "VARNELO_PORTS_FILE";
}

PortsFile::PortsFile()
    : m_path(m_dir.filePath(QStringLiteral("ports.txt")))
{
    // m_dir is declared before m_path, so it exists when m_path is built; a failed folder aborts
    // the test run.
    if (!m_dir.isValid())
        qFatal("PortsFile: no temporary folder: %s", qPrintable(m_dir.errorString()));
    write();
    qputenv(kVariable, m_path.toLocal8Bit());
}

PortsFile::~PortsFile()
{
    qunsetenv(kVariable);
}

QString PortsFile::path() const
{
    return m_path;
}

QList<PortLine> PortsFile::ports() const
{
    return m_ports;
}

void PortsFile::setPorts(const QList<PortLine> &ports)
{
    m_ports = ports;
    write();
}

void PortsFile::addPort(const QString &path, int vendorId, int productId, const QString &name)
{
    m_ports.append({path, vendorId, productId, name});
    write();
}

void PortsFile::removePort(const QString &path)
{
    m_ports.removeIf([&](const PortLine &p) { return p.path == path; });
    write();
}

void PortsFile::write()
{
    QByteArray text = "# DEVICE-PATH VENDOR-ID PRODUCT-ID [FRIENDLY NAME]\n";
    for (const PortLine &p : m_ports) {
        // The ids are written in lowercase hex without a prefix: 0x0403 gives "403".
        QString line = p.path + QLatin1Char(' ') + QString::number(p.vendorId, 16) + QLatin1Char(' ')
                       + QString::number(p.productId, 16);
        // With an empty name the line keeps only its three fields.
        if (!p.name.isEmpty())
            line += QLatin1Char(' ') + p.name;
        text += line.toUtf8() + '\n';
    }
    // QSaveFile writes a temporary file and renames it over the old one on commit; on failure the
    // old file stays.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        qFatal("PortsFile: cannot write %s: %s", qPrintable(m_path), qPrintable(file.errorString()));
}

// The port enumerator for tests and demos: the ports are the lines of the
// text file named by VARNELO_PORTS_FILE, and a port comes or goes when its
// line is added to or removed from that file.
//
// One port a line: DEVICE-PATH VENDOR-ID PRODUCT-ID [FRIENDLY NAME], the ids
// in hexadecimal with or without 0x; blank lines and lines starting with #
// are skipped, and so are lines that do not read as a port.
#include "QextSerialEnumerator.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

const char kVariable[] = "VARNELO_PORTS_FILE";

// Writers that replace the file in several steps (temporary file, rename)
// raise several change events; read once they have settled.
const int kSettleMs = 20;

QString portsFilePath()
{
    return qEnvironmentVariable(kVariable);
}

// A USB id: 1 to 4 hexadecimal digits after an optional 0x.
bool parseId(QString text, int *id)
{
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,4}$"));
    if (!hex.match(text).hasMatch())
        return false;
    *id = text.toInt(nullptr, 16);
    return true;
}

bool parseLine(const QString &raw, QextPortInfo *info)
{
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        return false;
    static const QRegularExpression fields(QStringLiteral("^(\\S+)\\s+(\\S+)\\s+(\\S+)(?:\\s+(.*))?$"));
    const QRegularExpressionMatch m = fields.match(line);
    if (!m.hasMatch())
        return false;
    QextPortInfo port;
    port.portName = m.captured(1);
    if (!parseId(m.captured(2), &port.vendorID) || !parseId(m.captured(3), &port.productID))
        return false;
    port.friendName = m.captured(4);
    *info = port;
    return true;
}

QList<QextPortInfo> readPorts(const QString &path)
{
    QList<QextPortInfo> ports;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return ports;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        QextPortInfo info;
        if (parseLine(line, &info))
            ports.append(info);
    }
    return ports;
}

bool samePort(const QextPortInfo &a, const QextPortInfo &b)
{
    return a.portName == b.portName && a.vendorID == b.vendorID && a.productID == b.productID
           && a.friendName == b.friendName && a.physName == b.physName && a.enumName == b.enumName;
}

// The ports of from that to lacks, each match used once, in from's order.
QList<QextPortInfo> missingFrom(const QList<QextPortInfo> &from, QList<QextPortInfo> to)
{
    QList<QextPortInfo> missing;
    for (const QextPortInfo &port : from) {
        const auto it = std::find_if(to.begin(), to.end(), [&](const QextPortInfo &p) { return samePort(p, port); });
        if (it == to.end())
            missing.append(port);
        else
            to.erase(it);
    }
    return missing;
}

} // namespace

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
    void watchFile();
    void rescan();

    QextSerialEnumerator *q;
    QString path;
    QFileSystemWatcher *watcher = nullptr;
    QTimer *settle = nullptr;
    QList<QextPortInfo> known;
};

bool QextSerialEnumeratorPrivate::arm()
{
    path = portsFilePath();
    if (path.isEmpty())
        return false;
    // The folder too: a file replaced by rename, or created later, is only
    // seen there.
    watcher = new QFileSystemWatcher;
    if (!watcher->addPath(QFileInfo(path).absolutePath())) {
        disarm();
        return false;
    }
    watchFile();

    settle = new QTimer;
    settle->setSingleShot(true);
    settle->setInterval(kSettleMs);
    QObject::connect(settle, &QTimer::timeout, q, [this] { rescan(); });
    const auto changed = [this] { settle->start(); };
    QObject::connect(watcher, &QFileSystemWatcher::fileChanged, q, changed);
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, q, changed);

    // Ports present while arming are no news.
    known = readPorts(path);
    return true;
}

void QextSerialEnumeratorPrivate::disarm()
{
    delete settle;
    settle = nullptr;
    delete watcher;
    watcher = nullptr;
}

void QextSerialEnumeratorPrivate::watchFile()
{
    // A watch on a file goes with the file it was set on, so a replacement
    // needs a new one.
    if (QFileInfo::exists(path) && !watcher->files().contains(path))
        watcher->addPath(path);
}

void QextSerialEnumeratorPrivate::rescan()
{
    watchFile();
    const QList<QextPortInfo> now = readPorts(path);
    const QList<QextPortInfo> removed = missingFrom(known, now);
    const QList<QextPortInfo> added = missingFrom(now, known);
    // Settle the state before telling anyone: a receiver may run the event
    // loop (and so a nested rescan) inside its slot.
    known = now;

    QPointer<QextSerialEnumerator> alive = q;
    for (const QextPortInfo &port : removed) {
        emit q->deviceRemoved(port);
        if (!alive)
            return;
    }
    for (const QextPortInfo &port : added) {
        emit q->deviceDiscovered(port);
        if (!alive)
            return;
    }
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

QList<QextPortInfo> QextSerialEnumerator::getPorts()
{
    return readPorts(portsFilePath());
}

void QextSerialEnumerator::setUpNotifications()
{
    if (d->watcher)
        return; // already armed
    if (!d->arm())
        qWarning("Setup Notification Failed...");
}

#include "QAsyncSerial.h"

#include "AsyncSerial.h"
#include "LineFlow.h"

#include <QByteArray>
#include <QLatin1String>
#include <QStringView>
#include <QtGlobal>

#include <boost/bind/bind.hpp>
#include <boost/system/system_error.hpp>

#include <cerrno>
#include <cstring>
#include <system_error>

class QAsyncSerialImpl
{
public:
    CallbackAsyncSerial port;
    // Received text after the last line feed; touched by the reader thread
    // while the port is open and by close() once the reader has been joined.
    // Its buffer is kept from line to line.
    QString pendingText;
    // Set while the rest of an overlong line is dropped, up to its line feed;
    // owned like pendingText.
    bool droppingLine = false;

    // The reader's bound; the counts span openings, like the queue they
    // count.
    LineFlow flow{QAsyncSerial::maxLinesInFlight, QAsyncSerial::maxCharsInFlight};
};

namespace {

void logDroppedLine()
{
    qWarning("received line longer than %d characters dropped", int(QAsyncSerial::maxLineLength));
}

} // namespace

QAsyncSerial::QAsyncSerial() : impl(new QAsyncSerialImpl)
{
}

QAsyncSerial::QAsyncSerial(QString devname, unsigned int baud_rate)
    : impl(new QAsyncSerialImpl)
{
    open(devname, baud_rate);
}

QAsyncSerial::~QAsyncSerial()
{
    try {
        close();
    } catch (...) {
    }
}

void QAsyncSerial::open(QString devname, unsigned int baud_rate)
{
    using namespace boost::placeholders;
    using boost::asio::serial_port_base;

    // An open port keeps the callback of the open that opened it; the port's
    // own open closes it before opening again.
    if (!isOpen())
        impl->port.setCallback(boost::bind(&QAsyncSerial::readCallback, this, _1, _2));

    // Callers learn of a failure from isOpen() and errorStatus(). A reader
    // thread that could not be started leaves the port open without a reader.
    try {
        impl->port.open(devname.toLatin1().toStdString(), baud_rate,
                        serial_port_base::parity(serial_port_base::parity::none),
                        serial_port_base::character_size(8),
                        serial_port_base::flow_control(serial_port_base::flow_control::none),
                        serial_port_base::stop_bits(serial_port_base::stop_bits::one));
    } catch (const boost::system::system_error&) {
    }
}

void QAsyncSerial::close()
{
    // A port that saw read or write failures throws here; errorStatus() still
    // tells of them.
    try {
        impl->port.close();
    } catch (const boost::system::system_error&) {
    }
    impl->port.clearCallback();
    // A partial line must not prefix the first line of the next opening.
    impl->pendingText.clear();
    impl->droppingLine = false;
}

void QAsyncSerial::write(QString data)
{
    // Latin-1; toLatin1() turns every code unit above U+00FF into "?".
    impl->port.writeString(data.toLatin1().toStdString());
}

bool QAsyncSerial::isOpen()
{
    return impl->port.isOpen();
}

bool QAsyncSerial::errorStatus()
{
    return impl->port.errorStatus();
}

QString QAsyncSerial::openErrorString()
{
    const int code = impl->port.openErrorCode();
    if (code == 0)
        return QString();
    // The system's text for EBUSY ("Device or resource busy") does not say
    // that another program holds the port, nor what to do about it.
    if (code == EBUSY)
        return QStringLiteral("Port in use by another program");
    return QString::fromLocal8Bit(std::generic_category().message(code));
}

// Reader thread: one read's bytes, none when the read timed out.
void QAsyncSerial::readCallback(const char *data, size_t size)
{
    if (size == 0) {
        impl->flow.flush();
        return;
    }
    cutLines(data, size);
    impl->flow.waitWhileAhead(impl->port);
}

// A plain scan for line feeds: "\r\n" or "\n" ends a line, any other "\r"
// stays in it, empty lines count. Each line is built once, straight from the
// received bytes; only a line that spans reads passes through pendingText.
void QAsyncSerial::cutLines(const char *data, size_t size)
{
    QString& pending = impl->pendingText;
    const char *p = data;
    const char *const end = data + size;
    while (const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)))) {
        qsizetype len = lf - p;
        const char *const start = p;
        p = lf + 1;
        if (impl->droppingLine) {
            impl->droppingLine = false;
            continue;
        }
        qsizetype kept = pending.size();
        // One carriage return right before the line feed goes with it, also
        // when it came at the end of the previous read.
        if (len > 0) {
            if (start[len - 1] == '\r')
                --len;
        } else if (kept > 0 && pending.at(kept - 1) == QLatin1Char('\r')) {
            --kept;
        }
        if (kept + len > maxLineLength) {
            logDroppedLine();
        } else if (kept == 0) {
            emitLine(QString::fromLatin1(start, len));
        } else {
            QString line;
            line.reserve(kept + len);
            line.append(QStringView(pending).left(kept));
            line.append(QLatin1String(start, len));
            emitLine(line);
        }
        pending.resize(0);
    }

    const qsizetype rest = end - p;
    if (rest == 0 || impl->droppingLine)
        return;
    // The bound leaves room for the carriage return of a longest line. Past
    // it the line can be no reply of the logger's; noise, or a device that
    // never ends its lines, must not grow this buffer without end.
    if (pending.size() + rest > maxLineLength + 1) {
        logDroppedLine();
        pending.resize(0);
        impl->droppingLine = true;
        return;
    }
    pending.append(QLatin1String(p, rest));
}

// Reader thread.
void QAsyncSerial::emitLine(const QString &line)
{
    emit lineReceived(line);
    impl->flow.sent(line.size());
}

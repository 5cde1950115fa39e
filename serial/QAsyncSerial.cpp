#include "QAsyncSerial.h"

#include "AsyncSerial.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <boost/bind/bind.hpp>
#include <boost/system/system_error.hpp>

#include <cstring>

class QAsyncSerialImpl
{
public:
    CallbackAsyncSerial port;
    // Received text after the last line feed; touched by the reader thread
    // while the port is open and by close() once the reader has been joined.
    QString pendingText;
};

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

void QAsyncSerial::readCallback(const char *data, size_t size)
{
    impl->pendingText += QString::fromLatin1(data, static_cast<qsizetype>(size));
    // The pending text holds no line feed between calls, so only the new
    // bytes can complete a line.
    if (size == 0 || std::memchr(data, '\n', size) == nullptr)
        return;

    QStringList lines = impl->pendingText.split(QRegularExpression(QStringLiteral("\r\n|\n")));
    impl->pendingText = lines.takeLast();
    for (const QString& line : lines)
        emit lineReceived(line);
}

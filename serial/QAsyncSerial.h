#ifndef QASYNCSERIAL_H
#define QASYNCSERIAL_H

#include <QObject>
#include <QString>
#include <boost/shared_ptr.hpp>
#include <cstddef>

class QAsyncSerialImpl;

// The logger's serial port as the application sees it: bytes become Latin-1
// text, received text is cut into lines, and no error is ever thrown; callers
// poll isOpen() and errorStatus() instead.
class QAsyncSerial : public QObject
{
    Q_OBJECT

public:
    // A received line longer than this, in characters without its line end,
    // is dropped whole, with a warning in the log; no reply of the logger
    // comes near it.
    static constexpr qsizetype maxLineLength = 65536;

    QAsyncSerial();
    QAsyncSerial(QString devname, unsigned int baud_rate);
    ~QAsyncSerial();

    void open(QString devname, unsigned int baud_rate);
    void close();
    void write(QString data);
    bool isOpen();
    bool errorStatus();
    // The system's reason why the last open failed ("Permission denied"),
    // empty after a successful open and before any.
    QString openErrorString();

signals:
    // One complete received line, without its terminator; emitted on the
    // reader thread. Past maxLineLength a line is dropped instead.
    void lineReceived(QString data);

private:
    void readCallback(const char *data, size_t size);

    boost::shared_ptr<QAsyncSerialImpl> impl;
};

#endif // QASYNCSERIAL_H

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

    // How far the reader may run ahead of the thread that built this
    // adaptor (its bound's counter lives there and stays there, also when
    // the adaptor is moved to another thread). Once the lines it has emitted
    // but that thread has not yet taken reach either bound, it reads no more
    // until that thread has worked them down to half of both; meanwhile the
    // sender and the kernel's buffer wait. Nothing is dropped. The queued
    // calls that hold them stay a few MB however long a flood goes on. One
    // read can take the count past a bound by the lines it holds.
    static constexpr int maxLinesInFlight = 16384;
    static constexpr qsizetype maxCharsInFlight = 2 * 1024 * 1024;

    QAsyncSerial();
    QAsyncSerial(QString devname, unsigned int baud_rate);
    ~QAsyncSerial();

    // The port is this adaptor's alone while it is open: an open of a port
    // that another program (or another adaptor) holds fails.
    void open(QString devname, unsigned int baud_rate);
    void close();
    // Sends the text as Latin-1 with one write on the caller's thread, which
    // blocks until the line has taken all of it. A large write from the
    // thread that built the adaptor can block for good while the reader
    // waits at its bound for that very thread: a device that reads only
    // between its own writes stops reading while its output is not taken,
    // so neither side moves. Measured on a pty with such a device: 12,000
    // bytes and more never returned, 8,000 returned at once. The program
    // only writes commands and single firmware lines of at most 255 bytes.
    void write(QString data);
    bool isOpen();
    bool errorStatus();
    // The system's reason why the last open failed ("Permission denied";
    // "Port in use by another program" for a port another program holds),
    // empty after a successful open and before any.
    QString openErrorString();

signals:
    // One complete received line, without its terminator; emitted on the
    // reader thread. Past maxLineLength a line is dropped instead. The
    // bound above counts for receivers on the thread that built this
    // adaptor: a line is taken once that thread has handled what was queued
    // to it before the line's acknowledgement, so that thread must run its
    // event loop for the reader to get past the bound.
    void lineReceived(QString data);

private:
    void readCallback(const char *data, size_t size);
    void cutLines(const char *data, size_t size);
    void emitLine(const QString &line);

    boost::shared_ptr<QAsyncSerialImpl> impl;
};

#endif // QASYNCSERIAL_H

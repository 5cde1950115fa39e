#ifndef ASYNCSERIAL_H
#define ASYNCSERIAL_H

#include <boost/asio/serial_port_base.hpp>
#include <boost/function.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <string>
#include <vector>

class AsyncSerialImpl;

// A raw 8N1 serial line without flow control. A background reader thread,
// started by every successful open and joined by close, hands each chunk of
// received bytes to a callback; writes are synchronous on the caller's thread.
// Opening and closing throw boost::system::system_error with a fixed message;
// read and write failures only set the error flag, which the owner polls.
class AsyncSerial : private boost::noncopyable
{
public:
    AsyncSerial();

    // Opens at once; see open().
    AsyncSerial(const std::string& devname, unsigned int baud_rate,
                boost::asio::serial_port_base::parity opt_parity,
                boost::asio::serial_port_base::character_size opt_csize,
                boost::asio::serial_port_base::flow_control opt_flow,
                boost::asio::serial_port_base::stop_bits opt_stop);

    // Opens the device at one of the supported rates and starts the reader.
    // The line is always 8N1, raw, without flow control: the four options are
    // accepted for the caller's convenience and ignored. An open port is
    // closed first. The port is taken for this object alone, with an
    // exclusive lock and the terminal's exclusive mode, both given up by
    // close(); a port that another program holds fails to open (EBUSY), and
    // its line is left as it was.
    void open(const std::string& devname, unsigned int baud_rate,
              boost::asio::serial_port_base::parity opt_parity,
              boost::asio::serial_port_base::character_size opt_csize,
              boost::asio::serial_port_base::flow_control opt_flow,
              boost::asio::serial_port_base::stop_bits opt_stop);

    bool isOpen() const;

    // The system's error number (errno) of the last failed open, EINVAL for
    // a rate not in the table, EBUSY for a port another program holds; 0
    // after a successful open, and before any.
    int openErrorCode() const;

    // True from the start of an open attempt until it succeeds, and after any
    // read or write failure since; close() leaves it as it is.
    bool errorStatus() const;

    // Stops and joins the reader, then closes the device. Once close() has
    // begun no read starts: what the reader had not read stays in the
    // kernel's buffer for the next opening (the bytes of a read already
    // under way are dropped). Throws when the error flag is set; the port is
    // closed either way.
    void close();

    // Each sends the bytes with one write and adds nothing; a failed or short
    // write sets the error flag. The write blocks until the line has taken
    // every byte: a callback that waits for the writing thread (the line
    // adaptor at its bound) while the device waits for its own output to be
    // read can hold a large write for good (see QAsyncSerial::write).
    void write(const char *data, size_t size);
    void write(const std::vector<char>& data);
    void writeString(const std::string& s);

    virtual ~AsyncSerial() = 0;

protected:
    void setErrorStatus(bool e);

    // Only while the port is closed: the reader reads the callback unlocked.
    void setReadCallback(const boost::function<void (const char*, size_t)>& callback);
    void clearReadCallback();

private:
    void doRead();

    boost::shared_ptr<AsyncSerialImpl> impl;
};

// The serial port that users instantiate: received bytes go to a callback,
// called on the reader thread with a buffer valid only during the call.
class CallbackAsyncSerial : public AsyncSerial
{
public:
    CallbackAsyncSerial();
    CallbackAsyncSerial(const std::string& devname, unsigned int baud_rate,
                        boost::asio::serial_port_base::parity opt_parity,
                        boost::asio::serial_port_base::character_size opt_csize,
                        boost::asio::serial_port_base::flow_control opt_flow,
                        boost::asio::serial_port_base::stop_bits opt_stop);

    // Only while the port is closed. The callback must not open or close its
    // own port: both join the thread it runs on.
    void setCallback(const boost::function<void (const char*, size_t)>& callback);
    void clearCallback();

    virtual ~CallbackAsyncSerial();
};

#endif // ASYNCSERIAL_H

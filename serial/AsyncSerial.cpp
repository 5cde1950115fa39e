#include "AsyncSerial.h"

#include <boost/bind/bind.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

const size_t readChunkSize = 512;

// VTIME is counted in tenths of a second.
const cc_t readTimeoutTenths = 1;
const std::chrono::milliseconds readTimeout(100 * readTimeoutTenths);

// How often a reader that is waiting out a read time-out checks for close().
const std::chrono::milliseconds closePollInterval(10);

struct RateEntry {
    unsigned int rate;
    speed_t speed;
};

// Linux speed constants are codes, not the rates themselves.
const RateEntry rateTable[] = {
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150},
    {200, B200}, {300, B300}, {600, B600}, {1200, B1200}, {1800, B1800},
    {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
};

bool lookUpSpeed(unsigned int rate, speed_t& speed)
{
    for (const RateEntry& entry : rateTable) {
        if (entry.rate == rate) {
            speed = entry.speed;
            return true;
        }
    }
    return false;
}

const char *const portTakenMessage = "Port in use by another program";

// The error code carries nothing; the message says what failed.
[[noreturn]] void fail(const char *message)
{
    throw boost::system::system_error(
        boost::system::error_code(0, boost::system::system_category()), message);
}

} // namespace

class AsyncSerialImpl
{
public:
    AsyncSerialImpl() : portOpen(false), errorFlag(false), portFd(-1), exclusiveMode(false), openErrno(0) {}

    boost::thread readerThread;
    std::atomic<bool> portOpen;
    bool errorFlag;
    boost::mutex errorLock;
    int portFd;
    // Set while this port holds its terminal in exclusive mode; owner's
    // thread only.
    bool exclusiveMode;
    char readChunk[readChunkSize];
    boost::function<void (const char*, size_t)> readHandler;
    // Why the last open failed; owner's thread only.
    int openErrno;
};

namespace {

// Closes the descriptor. Exclusive mode belongs to the terminal, not to the
// descriptor: a terminal that stays open elsewhere (a simulator holding the
// slave of a pty) would keep it, and refuse every later open by a normal
// user. The lock goes with the descriptor.
void closeDescriptor(AsyncSerialImpl& impl)
{
    if (impl.exclusiveMode)
        ioctl(impl.portFd, TIOCNXCL);
    impl.exclusiveMode = false;
    ::close(impl.portFd);
    impl.portFd = -1;
}

// Ends a failed open. The caller takes the reason before anything can change
// errno; a failure of the close here is of no interest, the open has failed
// anyway.
[[noreturn]] void abandonOpen(AsyncSerialImpl& impl, int reason, const char *message)
{
    impl.openErrno = reason;
    if (impl.portFd >= 0)
        closeDescriptor(impl);
    fail(message);
}

} // namespace

AsyncSerial::AsyncSerial() : impl(new AsyncSerialImpl)
{
}

AsyncSerial::AsyncSerial(const std::string& devname, unsigned int baud_rate,
                         boost::asio::serial_port_base::parity opt_parity,
                         boost::asio::serial_port_base::character_size opt_csize,
                         boost::asio::serial_port_base::flow_control opt_flow,
                         boost::asio::serial_port_base::stop_bits opt_stop)
    : impl(new AsyncSerialImpl)
{
    open(devname, baud_rate, opt_parity, opt_csize, opt_flow, opt_stop);
}

void AsyncSerial::open(const std::string& devname, unsigned int baud_rate,
                       boost::asio::serial_port_base::parity,
                       boost::asio::serial_port_base::character_size,
                       boost::asio::serial_port_base::flow_control,
                       boost::asio::serial_port_base::stop_bits)
{
    if (isOpen())
        close();

    setErrorStatus(true);
    impl->openErrno = 0;

    // Non-blocking so that the open itself cannot wait for a carrier.
    impl->portFd = ::open(devname.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (impl->portFd < 0) {
        // EBUSY: another program holds the terminal in exclusive mode.
        const int reason = errno;
        abandonOpen(*impl, reason, reason == EBUSY ? portTakenMessage : "Failed to open port");
    }

    struct termios attrs;
    if (tcgetattr(impl->portFd, &attrs) < 0 || !isatty(impl->portFd))
        abandonOpen(*impl, errno, "Device is not a tty");

    // The port is its owner's alone, before anything of the line changes: a
    // second program on it would change the speed under a transfer and take
    // part of its bytes. The lock stops every program that locks, root's
    // too; exclusive mode stops the others, root excepted. A taken port
    // fails with EBUSY whichever refused it.
    if (flock(impl->portFd, LOCK_EX | LOCK_NB) < 0) {
        const int reason = errno;
        if (reason == EWOULDBLOCK)
            abandonOpen(*impl, EBUSY, portTakenMessage);
        abandonOpen(*impl, reason, "Can't lock the port");
    }
    if (ioctl(impl->portFd, TIOCEXCL) < 0)
        abandonOpen(*impl, errno, "Can't lock the port");
    impl->exclusiveMode = true;

    attrs.c_iflag = IGNBRK;
    attrs.c_oflag = 0;
    attrs.c_cflag = CS8 | CREAD | CLOCAL;
    attrs.c_lflag = 0;
    attrs.c_cc[VMIN] = 0;
    attrs.c_cc[VTIME] = readTimeoutTenths;

    speed_t speed;
    if (!lookUpSpeed(baud_rate, speed))
        abandonOpen(*impl, EINVAL, "Unsupported baud rate");

    // The speed lives in c_cflag on Linux, so it goes in after c_cflag.
    cfsetospeed(&attrs, speed);
    cfsetispeed(&attrs, speed);

    if (tcsetattr(impl->portFd, TCSANOW, &attrs) < 0)
        abandonOpen(*impl, errno, "Can't set port attributes");

    // Reads must block so that VTIME paces them.
    int flags = fcntl(impl->portFd, F_GETFL);
    if (flags != -1)
        fcntl(impl->portFd, F_SETFL, flags & ~O_NONBLOCK);

    setErrorStatus(false);
    impl->portOpen = true;

    // If the thread cannot be started the port stays open without a reader;
    // close() copes with that.
    impl->readerThread = boost::thread(boost::bind(&AsyncSerial::doRead, this));
}

bool AsyncSerial::isOpen() const
{
    return impl->portOpen;
}

int AsyncSerial::openErrorCode() const
{
    return impl->openErrno;
}

bool AsyncSerial::errorStatus() const
{
    boost::mutex::scoped_lock l(impl->errorLock);
    return impl->errorFlag;
}

void AsyncSerial::close()
{
    if (!isOpen())
        return;

    impl->portOpen = false;
    // Not joinable when the reader could not be started.
    if (impl->readerThread.joinable())
        impl->readerThread.join();
    closeDescriptor(*impl);

    if (errorStatus())
        fail("Error while closing the device");
}

void AsyncSerial::write(const char *data, size_t size)
{
    if (impl->portFd < 0) {
        setErrorStatus(true);
        return;
    }
    ssize_t written = ::write(impl->portFd, data, size);
    if (written < 0 || static_cast<size_t>(written) != size)
        setErrorStatus(true);
}

void AsyncSerial::write(const std::vector<char>& data)
{
    write(data.data(), data.size());
}

void AsyncSerial::writeString(const std::string& s)
{
    write(s.data(), s.size());
}

AsyncSerial::~AsyncSerial()
{
    if (isOpen()) {
        try {
            close();
        } catch (...) {
        }
    }
}

void AsyncSerial::setErrorStatus(bool e)
{
    boost::mutex::scoped_lock l(impl->errorLock);
    impl->errorFlag = e;
}

void AsyncSerial::setReadCallback(const boost::function<void (const char*, size_t)>& callback)
{
    impl->readHandler = callback;
}

void AsyncSerial::clearReadCallback()
{
    impl->readHandler.clear();
}

void AsyncSerial::doRead()
{
    // The flag is tested before every read too: a callback that returned
    // because close() began (the line adaptor waiting at its bound) must not
    // be followed by a read, which would take bytes meant for the next
    // opening and hold close() up for the read's whole time-out.
    while (impl->portOpen) {
        const auto readStart = std::chrono::steady_clock::now();
        ssize_t n = ::read(impl->portFd, impl->readChunk, readChunkSize);
        if (!impl->portOpen)
            return;

        if (n < 0)
            setErrorStatus(true);
        else if (impl->readHandler)
            impl->readHandler(impl->readChunk, static_cast<size_t>(n));

        // A hung-up or failing line answers every read at once. Waiting out
        // the rest of the read time-out keeps such a line from spinning a
        // core; close() still gets through within one poll interval.
        if (n <= 0) {
            const auto resume = readStart + readTimeout;
            while (impl->portOpen) {
                const auto now = std::chrono::steady_clock::now();
                if (now >= resume)
                    break;
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                    resume - now, closePollInterval));
            }
        }
    }
}

CallbackAsyncSerial::CallbackAsyncSerial()
{
}

CallbackAsyncSerial::CallbackAsyncSerial(const std::string& devname, unsigned int baud_rate,
                                         boost::asio::serial_port_base::parity opt_parity,
                                         boost::asio::serial_port_base::character_size opt_csize,
                                         boost::asio::serial_port_base::flow_control opt_flow,
                                         boost::asio::serial_port_base::stop_bits opt_stop)
    : AsyncSerial(devname, baud_rate, opt_parity, opt_csize, opt_flow, opt_stop)
{
}

void CallbackAsyncSerial::setCallback(const boost::function<void (const char*, size_t)>& callback)
{
    setReadCallback(callback);
}

void CallbackAsyncSerial::clearCallback()
{
    clearReadCallback();
}

CallbackAsyncSerial::~CallbackAsyncSerial()
{
    if (isOpen()) {
        try {
            close();
        } catch (...) {
        }
    }
    clearCallback();
}

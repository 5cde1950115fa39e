#include "SimulatedLogger.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const char *const kVer = "#ver\n";
const char *const kDown = "#down\n";
const char *const kErase = "#erase\n";

const unsigned kCommandBaud = 4800;
const unsigned kTransferBaud = 115200;

unsigned baudOf(speed_t speed)
{
    switch (speed) {
    case B50: return 50;
    case B75: return 75;
    case B110: return 110;
    case B134: return 134;
    case B150: return 150;
    case B200: return 200;
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B1800: return 1800;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
    }
}

void setCloseOnExec(int fd)
{
    // A child process holding the master would keep the line up after
    // hangUp(), and one holding the slave would never see it go.
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

// True when no byte waits to be read on this end of the pty. A poll first
// moves on whatever the kernel still carries towards this end (it does so
// a moment after the other end's write), so "nothing" means that every byte
// written at the other end has been read here, unless a read here is under
// way: it lets the rest follow only as it returns.
bool nothingUnread(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) >= 0 && !(p.revents & POLLIN);
}

std::string lowerHex(unsigned long value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lx", value);
    return buf;
}

// The loggers alive in this process, for waitUntilAllHaveRead().
std::mutex registryMutex;
std::vector<const SimulatedLogger *> registry;

} // namespace

struct SimulatedLogger::Impl
{
    struct Pending
    {
        Clock::time_point due;
        unsigned long seq;
        std::string bytes;
        unsigned long long lineFeeds; // sent after bytes as a stream of their own
    };

    mutable std::mutex mutex;
    mutable std::condition_variable changed;

    int master = -1;
    int slave = -1; // kept open so the line stays up between the program's opens
    int wake[2] = {-1, -1};
    std::string path;
    std::thread thread;
    bool stop = false;
    bool hangUpRequested = false;

    // Figures and cues.
    std::string version = "V2.0";
    int freeKb = 1536;
    int totalKb = 2048;
    bool rawMemText = false; // memText stands as set, else the figures above
    std::string memText;
    std::vector<std::string> versionReplies; // empty: the two default lines
    bool customVersionReplies = false;
    std::vector<std::string> downloadLines;
    std::string downloadCountHex;
    bool customCount = false;
    int eraseMs = 500;
    int firmwareErrorAt = 0;
    int firmwareCompleteAfter = SimulatedLogger::completeAtEndRecord;
    std::vector<std::string> firmwareReplies;
    bool silent = false;
    bool held = false; // replies wait, unsent, until released
    std::vector<std::string> unanswered;
    unsigned downloadPace = 0;     // bytes a second, 0 = as fast as the line takes it
    unsigned long long downloadLineFeeds = 0;
    long long cutAfterData = -1; // data bytes before the cue, < 0 = never
    // What the cue does: the logger hangs up, just stops, or starts over.
    enum class Cut { HangUp, Stop, Restart } cut = Cut::Stop;

    // Protocol state.
    bool connectSent = false;
    int firmwareLines = 0; // lines of the running upgrade, 0 = none running

    // Records.
    std::string received;
    std::string partial;
    unsigned partialBaud = 0;
    Clock::time_point partialDue;
    std::vector<Command> commands;
    std::string firmwareReceived;

    // Output, sent by the thread in order of due time.
    std::vector<Pending> pending;
    unsigned long nextSeq = 0;
    std::string out;
    std::size_t outSent = 0; // bytes of out already written

    // A download or a flood on its way: bytes, then lineFeeds bare line
    // feeds, then tail, fed into out as the pace allows, a slice at a time,
    // so a large track is neither copied whole nor written all at once, and
    // a flood is never held at all. Other output waits behind it.
    struct Stream
    {
        bool active = false;
        std::string bytes;
        unsigned long long lineFeeds = 0;
        std::string tail;
        std::size_t fed = 0;
        std::size_t cutAt = std::string::npos; // offset of the cue
        Cut cut = Cut::Stop;
        unsigned pace = 0;
        Clock::time_point start;
        bool drained = false; // nothing left unread on the line since drainedSince
        Clock::time_point drainedSince;

        std::size_t size() const { return bytes.size() + lineFeeds + tail.size(); }

        // Appends the n bytes from offset at of the whole stream to to.
        void copy(std::string &to, std::size_t at, std::size_t n) const
        {
            const std::size_t feedsAt = bytes.size();
            const std::size_t tailAt = feedsAt + lineFeeds;
            if (at < feedsAt) {
                const std::size_t k = std::min(n, feedsAt - at);
                to.append(bytes, at, k);
                at += k;
                n -= k;
            }
            if (n > 0 && at < tailAt) {
                const std::size_t k = std::min(n, tailAt - at);
                to.append(k, '\n');
                at += k;
                n -= k;
            }
            if (n > 0)
                to.append(tail, at - tailAt, n);
        }
    } stream;

    void wakeThread()
    {
        const char c = 0;
        // The pipe is non-blocking; a full pipe already means "wake up".
        ssize_t r = ::write(wake[1], &c, 1);
        (void)r;
    }

    // Called with the mutex held.
    void queue(const std::string &bytes, Clock::time_point due)
    {
        if (master < 0)
            return;
        pending.push_back({due, nextSeq++, bytes, 0});
        wakeThread();
    }
    void queueLine(const std::string &text) { queue(text + "\r\n", Clock::now()); }

    unsigned currentBaud() const
    {
        termios t;
        if (tcgetattr(slave, &t) != 0)
            return 0;
        return baudOf(cfgetospeed(&t));
    }

    static bool isCommand(const std::string &text)
    {
        return text == kVer || text == kDown || text == kErase;
    }

    // Called with the mutex held; true when the line was answered.
    bool answer(const std::string &text, unsigned baud)
    {
        if (baud != kTransferBaud)
            firmwareLines = 0; // an upgrade only runs at the transfer speed

        if (firmwareLines == 0 && isCommand(text)) {
            if (std::find(unanswered.begin(), unanswered.end(), text) != unanswered.end())
                return false;
            return answerCommand(text, baud);
        }
        if (baud != kTransferBaud)
            return false; // garbled at this speed
        firmwareReceived += text;
        return answerFirmwareLine(text);
    }

    bool answerCommand(const std::string &text, unsigned baud)
    {
        if (text == kVer) {
            if (baud != kCommandBaud)
                return false;
            if (customVersionReplies) {
                for (const std::string &line : versionReplies)
                    queueLine(line);
            } else {
                queueLine("#Ver:" + version);
                queueLine("#mem:" + (rawMemText ? memText
                                                : std::to_string(freeKb) + "KB x " + std::to_string(totalKb) + "KB"));
            }
            return true;
        }
        if (text == kDown) {
            if (baud == kCommandBaud) {
                connectSent = true;
                queueLine("#connect");
                return true;
            }
            if (baud == kTransferBaud && connectSent) {
                connectSent = false;
                sendDownload();
                return true;
            }
            return false;
        }
        // "#erase\n"
        if (baud != kCommandBaud)
            return false;
        // The memory is empty from here on: nothing left to download, all
        // of it free.
        downloadLines.clear();
        freeKb = totalKb;
        const Clock::time_point now = Clock::now();
        queue("#StartErase\r\n", now);
        if (eraseMs >= 0)
            queue("#erasecomplete\r\n", now + std::chrono::milliseconds(eraseMs));
        return true;
    }

    void sendDownload()
    {
        std::size_t linesSize = 0;
        for (const std::string &line : downloadLines)
            linesSize += line.size() + 2;
        const std::size_t dataSize = linesSize + downloadLineFeeds;
        const std::string count =
            customCount ? downloadCountHex : lowerHex((dataSize + 254) / 255);
        const std::string head = "#download" + count + "\r\n";
        const std::string tail = "#downcomplete\r\n";
        std::string bytes;
        bytes.reserve(head.size() + linesSize);
        bytes += head;
        for (const std::string &line : downloadLines)
            bytes.append(line).append("\r\n");
        stream.active = true;
        stream.bytes = std::move(bytes);
        stream.lineFeeds = downloadLineFeeds;
        stream.tail = tail;
        stream.fed = 0;
        stream.cutAt = cutAfterData < 0
            ? std::string::npos
            : head.size() + std::min<std::size_t>(dataSize, static_cast<std::size_t>(cutAfterData));
        stream.cut = cut;
        // A restart's second transfer goes out whole.
        if (cut == Cut::Restart)
            cutAfterData = -1;
        stream.pace = downloadPace;
        stream.start = Clock::now();
        wakeThread();
    }

    // Called with the mutex held: feeds the next slice of a running stream
    // into out, and carries out a cued hang-up once the program has read
    // everything before it. Returns the poll time-out the stream needs.
    int feedStream()
    {
        const std::size_t slice = 64 * 1024;
        if (!stream.active || held || out.size() - outSent >= slice)
            return -1;
        std::size_t allowed = stream.size();
        if (stream.pace > 0) {
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - stream.start);
            allowed = std::min<std::size_t>(allowed, static_cast<std::size_t>(
                static_cast<unsigned long long>(us.count()) * stream.pace / 1000000));
        }
        allowed = std::min(allowed, stream.cutAt);
        const std::size_t n = std::min(allowed - std::min(allowed, stream.fed), slice);
        stream.copy(out, stream.fed, n);
        stream.fed += n;

        if (stream.fed == stream.cutAt && stream.cut == Cut::Stop) {
            // Dead: the rest never comes, and what waits behind it neither.
            return -1;
        }
        if (stream.fed == stream.cutAt && stream.cut == Cut::Restart) {
            // The transfer is given up and offered again, as after "#down\n"
            // at the command speed.
            stream = Stream();
            connectSent = true;
            queueLine("#connect");
            return 0;
        }
        if (stream.fed == stream.cutAt) {
            // Hang up only once the program has read what went before: bytes
            // still in the pty would go with the line. A read that has just
            // emptied the program's side lets the kernel hand on what it
            // still holds only as it returns, so the line must stay empty
            // for a while before it counts as read.
            const bool empty = outSent == out.size() && nothingUnread(slave);
            const Clock::time_point now = Clock::now();
            if (!empty) {
                stream.drained = false;
            } else if (!stream.drained) {
                stream.drained = true;
                stream.drainedSince = now;
            } else if (now - stream.drainedSince >= std::chrono::milliseconds(100)) {
                closeMaster();
                changed.notify_all();
                return -1;
            }
            return 5;
        }
        if (stream.fed == stream.size()) {
            stream = Stream();
            return 0; // what waited behind the download may go now
        }
        return stream.pace > 0 ? 5 : -1;
    }

    // The last record of an Intel HEX image, with the line end it came with.
    static bool isEndRecord(std::string line)
    {
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line == ":00000001FF";
    }

    bool answerFirmwareLine(const std::string &line)
    {
        const int n = ++firmwareLines;
        if (n == firmwareErrorAt) {
            queueLine("@lerror");
            firmwareLines = 0;
        } else if (firmwareCompleteAfter == SimulatedLogger::completeAtEndRecord ? isEndRecord(line)
                                                                                 : n == firmwareCompleteAfter) {
            queueLine("@lcomplete");
            firmwareLines = 0;
        } else {
            const std::size_t i = static_cast<std::size_t>(n - 1);
            const std::string reply =
                i < firmwareReplies.size() ? firmwareReplies[i] : n == 1 ? "@LReady" : "@lok";
            queueLine(reply);
            if (reply == "@lerror" || reply == "@lcomplete")
                firmwareLines = 0;
        }
        return true;
    }

    // Called with the mutex held.
    void takeLine(unsigned baud)
    {
        Command c{partial, baud, false};
        partial.clear();
        if (!silent)
            c.answered = answer(c.text, baud);
        commands.push_back(c);
    }

    // Called with the mutex held.
    void takeBytes(const char *bytes, std::size_t n, unsigned baud)
    {
        received.append(bytes, n);
        for (std::size_t i = 0; i < n; ++i) {
            partial.push_back(bytes[i]);
            if (bytes[i] == '\n')
                takeLine(baud);
        }
        if (!partial.empty()) {
            partialBaud = baud;
            partialDue = Clock::now() + std::chrono::milliseconds(firmwareLineGapMs);
        }
        changed.notify_all();
    }

    // Called with the mutex held: a firmware line without a line feed is
    // complete once the line has gone quiet. Returns the poll time-out until
    // that moment, -1 when no such line is pending.
    int takeQuietLine()
    {
        if (partial.empty() || partialBaud != kTransferBaud)
            return -1;
        const Clock::time_point now = Clock::now();
        if (now < partialDue) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(partialDue - now);
            return static_cast<int>(wait.count()) + 1;
        }
        takeLine(partialBaud);
        changed.notify_all();
        return -1;
    }

    // Called with the mutex held: moves what is due into the output buffer,
    // returns the poll time-out until the next item falls due.
    int collectDue()
    {
        if (stream.active || held)
            return -1;
        std::sort(pending.begin(), pending.end(), [](const Pending &a, const Pending &b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        const Clock::time_point now = Clock::now();
        std::size_t i = 0;
        while (i < pending.size() && pending[i].due <= now) {
            const Pending &item = pending[i++];
            out += item.bytes;
            if (item.lineFeeds > 0) {
                // What comes later waits behind the flood.
                stream = Stream();
                stream.active = true;
                stream.lineFeeds = item.lineFeeds;
                break;
            }
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(i));
        if (stream.active)
            return -1; // feedStream() takes it from here
        if (pending.empty())
            return -1;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(pending.front().due - now);
        return static_cast<int>(wait.count()) + 1;
    }

    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
        forgetOutput();
    }

    void forgetOutput()
    {
        pending.clear();
        out.clear();
        outSent = 0;
        stream = Stream();
        connectSent = false;
        firmwareLines = 0;
    }

    void run()
    {
        char buf[512];
        for (;;) {
            int timeout;
            bool wantWrite;
            int fd;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stop)
                    return;
                if (hangUpRequested) {
                    closeMaster();
                    hangUpRequested = false;
                    changed.notify_all();
                }
                const int quietTimeout = takeQuietLine();
                timeout = collectDue();
                if (quietTimeout >= 0 && (timeout < 0 || quietTimeout < timeout))
                    timeout = quietTimeout;
                const int streamTimeout = feedStream();
                if (streamTimeout >= 0 && (timeout < 0 || streamTimeout < timeout))
                    timeout = streamTimeout;
                wantWrite = outSent < out.size();
                fd = master;
            }

            pollfd fds[2] = {{wake[0], POLLIN, 0}, {fd, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0}};
            const nfds_t count = fd >= 0 ? 2 : 1;
            if (::poll(fds, count, timeout) < 0) {
                // Keep serving: hangUp() and the destructor rely on this loop.
                if (errno != EINTR)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }

            if (fds[0].revents & POLLIN) {
                while (::read(wake[0], buf, sizeof buf) > 0) {
                }
            }
            if (count < 2)
                continue;
            if (fds[1].revents & POLLIN) {
                // Read and recorded in one step under the lock: whoever finds
                // the line empty under it finds its bytes recorded too.
                std::lock_guard<std::mutex> lock(mutex);
                const ssize_t n = master >= 0 ? ::read(master, buf, sizeof buf) : -1;
                // The speed at the moment the bytes came in: what the
                // program had set before it wrote them.
                if (n > 0)
                    takeBytes(buf, static_cast<std::size_t>(n), currentBaud());
            }
            if (fds[1].revents & POLLOUT) {
                std::lock_guard<std::mutex> lock(mutex);
                if (master >= 0 && outSent < out.size()) {
                    const ssize_t n = ::write(master, out.data() + outSent, out.size() - outSent);
                    if (n > 0)
                        outSent += static_cast<std::size_t>(n);
                    if (outSent == out.size()) {
                        out.clear();
                        outSent = 0;
                    }
                }
            }
            if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[1].revents & POLLIN)) {
                // Not expected while the slave is kept open; don't spin on it.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
};

SimulatedLogger::SimulatedLogger()
    : d(new Impl)
{
    char name[128] = {};
    if (openpty(&d->master, &d->slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error(std::string("openpty failed: ") + std::strerror(errno));
    d->path = name;
    setCloseOnExec(d->master);
    setCloseOnExec(d->slave);

    termios t;
    if (tcgetattr(d->slave, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(d->slave, TCSANOW, &t);
    }
    fcntl(d->master, F_SETFL, fcntl(d->master, F_GETFL) | O_NONBLOCK);
    if (pipe2(d->wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        ::close(d->master);
        ::close(d->slave);
        throw std::runtime_error(std::string("pipe failed: ") + std::strerror(errno));
    }
    d->thread = std::thread([this] { d->run(); });
    std::lock_guard<std::mutex> lock(registryMutex);
    registry.push_back(this);
}

SimulatedLogger::~SimulatedLogger()
{
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
    }
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stop = true;
        d->wakeThread();
    }
    d->thread.join();
    d->closeMaster();
    ::close(d->slave);
    ::close(d->wake[0]);
    ::close(d->wake[1]);
}

std::string SimulatedLogger::devicePath() const
{
    return d->path;
}

void SimulatedLogger::setVersion(const std::string &version)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->version = version;
    d->customVersionReplies = false;
}

void SimulatedLogger::setMemory(int freeKb, int totalKb)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->freeKb = freeKb;
    d->totalKb = totalKb;
    d->rawMemText = false;
    d->customVersionReplies = false;
}

void SimulatedLogger::setMemoryText(const std::string &memText)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->memText = memText;
    d->rawMemText = true;
    d->customVersionReplies = false;
}

void SimulatedLogger::setVersionReplies(const std::vector<std::string> &lines)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->versionReplies = lines;
    d->customVersionReplies = true;
}

void SimulatedLogger::setDownloadLines(const std::vector<std::string> &lines)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->downloadLines = lines;
}

void SimulatedLogger::setDownloadCountHex(const std::string &hex)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->downloadCountHex = hex;
    d->customCount = true;
}

void SimulatedLogger::setDownloadPace(unsigned bytesPerSecond)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->downloadPace = bytesPerSecond;
}

void SimulatedLogger::setDownloadLineFeeds(unsigned long long count)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->downloadLineFeeds = count;
}

void SimulatedLogger::setHangUpAfterDataBytes(long long bytes)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->cutAfterData = bytes;
    d->cut = Impl::Cut::HangUp;
}

void SimulatedLogger::setStopAfterDataBytes(long long bytes)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->cutAfterData = bytes;
    d->cut = Impl::Cut::Stop;
}

void SimulatedLogger::setRestartAfterDataBytes(long long bytes)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->cutAfterData = bytes;
    d->cut = Impl::Cut::Restart;
}

bool SimulatedLogger::isHungUp() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->master < 0;
}

void SimulatedLogger::setEraseMs(int ms)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->eraseMs = ms < 0 ? -1 : ms;
}

void SimulatedLogger::setFirmwareErrorAt(int n)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->firmwareErrorAt = n;
}

void SimulatedLogger::setFirmwareCompleteAfter(int n)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->firmwareCompleteAfter = n;
}

void SimulatedLogger::setFirmwareReplies(const std::vector<std::string> &replies)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->firmwareReplies = replies;
}

void SimulatedLogger::setSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->silent = silent;
}

void SimulatedLogger::startOver()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->forgetOutput();
    d->wakeThread();
}

void SimulatedLogger::holdReplies(bool hold)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->held = hold;
    d->wakeThread();
}

void SimulatedLogger::setUnanswered(const std::vector<std::string> &commands)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->unanswered = commands;
}

void SimulatedLogger::hangUp()
{
    std::unique_lock<std::mutex> lock(d->mutex);
    if (d->master < 0)
        return;
    // The thread owns the master while it polls it; let it do the close.
    d->hangUpRequested = true;
    d->wakeThread();
    d->changed.wait(lock, [this] { return d->master < 0; });
}

void SimulatedLogger::sendLine(const std::string &text)
{
    sendRaw(text + "\r\n");
}

void SimulatedLogger::sendRaw(const std::string &bytes)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->queue(bytes, Clock::now());
}

void SimulatedLogger::sendLineFeeds(unsigned long long count)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->master < 0 || count == 0)
        return;
    d->pending.push_back({Clock::now(), d->nextSeq++, std::string(), count});
    d->wakeThread();
}

std::vector<SimulatedLogger::Command> SimulatedLogger::commands() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->commands;
}

std::string SimulatedLogger::received() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->received;
}

std::string SimulatedLogger::firmwareReceived() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->firmwareReceived;
}

unsigned SimulatedLogger::lineBaud() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->currentBaud();
}

bool SimulatedLogger::waitForCommands(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->changed.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                               [&] { return d->commands.size() >= count; });
}

bool SimulatedLogger::waitUntilRead(int timeoutMs) const
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    std::unique_lock<std::mutex> lock(d->mutex);
    for (;;) {
        if (d->master < 0 || nothingUnread(d->master))
            return true;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        // Woken by each read; the look again now and then is for bytes the
        // kernel had not yet moved on at the last look.
        d->changed.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(5)));
    }
}

bool SimulatedLogger::waitUntilAllHaveRead(int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    std::lock_guard<std::mutex> lock(registryMutex);
    for (const SimulatedLogger *logger : registry) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (!logger->waitUntilRead(int(std::max<long long>(0, left.count()))))
            return false;
    }
    return true;
}

void SimulatedLogger::clear()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->received.clear();
    d->commands.clear();
    d->firmwareReceived.clear();
}

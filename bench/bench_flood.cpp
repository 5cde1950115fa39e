// The window under a flood, with the program's own default logging: the
// simulated logger, a process of its own, sends as fast as the pty takes it
// - a large multi-day track, from the Data Download click to the end message;
// - bare line feeds in a download, where each is an (empty) data line;
// - bare line feeds outside a download, to a window at rest.
// Each round runs in a fresh process, so no round inherits the heap of
// another; the driver writes the track file and starts them in turn. A round
// prints the time, the peak of its resident memory above what it held at the
// start, the longest gap between two turns of the GUI thread's event loop,
// and the bytes the program wrote to standard error meanwhile.
#include "download_rig.h"
#include "verdict.h"

#include <QPushButton>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

const std::size_t kTrackBytes = 200u * 1024 * 1024;
// The line feeds of a flood, unless the command line names another count.
const unsigned long long kLineFeeds = 10ull * 1000 * 1000;
unsigned long long lineFeeds = kLineFeeds;
const int kRoundLimitMs = 15 * 60 * 1000;

// What a flood must stay within.
const double kPeakTarget = 3.5;     // times the track
const double kFlatTargetMB = 64;    // above the start, for a line-feed flood
const double kGapTargetMs = 500;
const double kStderrTargetMB = 1;

// The number after "field:" in a file of /proc; -1 if there is none.
long long procField(const std::string &path, const char *field)
{
    std::ifstream in(path);
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line)) {
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::atoll(line.c_str() + n + 1);
    }
    return -1;
}

// One memory figure of this process (VmRSS, VmHWM), in bytes.
qint64 statusBytes(const char *field)
{
    return procField("/proc/self/status", field) * 1024;
}

// Bytes another process has written ("wchar" of its I/O accounting).
long long bytesWritten(qint64 pid)
{
    return procField("/proc/" + std::to_string(pid) + "/io", "wchar");
}

// Resident memory over a round: the peak comes from the kernel's high-water
// mark, reset to what is resident at the start; a sampler thread adds the
// course, so a flood can be seen to stay flat from start to end.
class MemoryMeter
{
public:
    void start()
    {
        // "5" resets VmHWM to the current VmRSS. Where that is refused the
        // peak so far stands in as the start, which can only flatter.
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5" << std::flush;
        m_reset = bool(clear);
        m_start = m_reset ? statusBytes("VmRSS") : statusBytes("VmHWM");
        m_clock.start();
        m_stop = false;
        m_sampler = std::thread([this] {
            while (!m_stop) {
                m_samples.push_back({m_clock.elapsed(), statusBytes("VmRSS")});
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    void stop()
    {
        m_peak = statusBytes("VmHWM");
        m_end = statusBytes("VmRSS");
        m_stop = true;
        m_sampler.join();
    }
    qint64 peakAbove() const { return m_peak - m_start; }
    qint64 endAbove() const { return m_end - m_start; }
    bool reset() const { return m_reset; }
    // The highest sample in each quarter of the round, above the start;
    // after stop().
    std::vector<qint64> quarters() const
    {
        std::vector<qint64> q(4, 0);
        const qint64 span = std::max<qint64>(1, m_samples.empty() ? 1 : m_samples.back().ms + 1);
        for (const Sample &s : m_samples) {
            const std::size_t i = std::min<std::size_t>(3, std::size_t(s.ms * 4 / span));
            q[i] = std::max(q[i], s.rss - m_start);
        }
        return q;
    }

private:
    struct Sample
    {
        qint64 ms;
        qint64 rss;
    };
    QElapsedTimer m_clock;
    std::thread m_sampler;
    std::atomic<bool> m_stop{false};
    std::vector<Sample> m_samples; // the sampler's until stop() has joined it
    qint64 m_start = 0, m_peak = 0, m_end = 0;
    bool m_reset = false;
};

// The longest time between two turns of the GUI thread's event loop: a
// zero-time timer fires once a turn, in nested loops too.
class GapMeter
{
public:
    GapMeter()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    void stop()
    {
        m_timer.stop();
        m_longest = std::max(m_longest, m_clock.nsecsElapsed() - m_last);
    }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// What the process writes to standard error while it lives: fd 2 goes to a
// file of its own and comes back at the end.
class StderrMeter
{
public:
    explicit StderrMeter(const QString &path)
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ::dup2(m_fd, 2);
    }
    // Bytes written; head: the first of them.
    qint64 stop(QByteArray *head)
    {
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        const qint64 size = ::lseek(m_fd, 0, SEEK_END);
        head->resize(int(std::min<qint64>(size, 200)));
        if (::pread(m_fd, head->data(), size_t(head->size()), 0) < 0)
            head->clear();
        ::close(m_fd);
        return size;
    }

private:
    int m_saved = -1;
    int m_fd = -1;
};

// The logger, as the program logger-sim: its copy of the track stays out of
// the process measured.
class LoggerProcess
{
public:
    explicit LoggerProcess(const QStringList &args)
    {
        m_process.start(QStringLiteral(LOGGER_SIM_PATH), args);
        if (m_process.waitForStarted(10000) && m_process.waitForReadyRead(60000))
            m_path = m_process.readLine().trimmed().toStdString();
        if (m_path.empty())
            std::fprintf(stderr, "logger-sim did not start\n");
    }
    ~LoggerProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    const std::string &path() const { return m_path; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    std::string m_path;
};

// The bytes waiting unread on the window's own descriptor of the port, or
// -1 when this process holds none. The port is the window's alone: a second
// open of it would be refused.
int unreadOnWindowPort(const std::string &path)
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int unread = -1;
    while (const dirent *entry = ::readdir(dir)) {
        char target[256];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0 || path != std::string(target, size_t(n)))
            continue;
        int count = 0;
        if (::ioctl(std::atoi(entry->d_name), FIONREAD, &count) == 0)
            unread = count;
        break;
    }
    ::closedir(dir);
    return unread;
}

// Waits, with the event loop running, until the logger has written at
// least bytes since written0, the pty holds nothing unread, and everything
// posted to the GUI thread before that has been handled.
void waitForFlood(const LoggerProcess &logger, long long written0, unsigned long long bytes,
                  const QElapsedTimer &clock)
{
    QElapsedTimer quiet;
    bool empty = false;
    while (clock.elapsed() < kRoundLimitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const bool drained = bytesWritten(logger.pid()) - written0 >= (long long)bytes
                             && unreadOnWindowPort(logger.path()) == 0;
        if (!drained) {
            empty = false;
        } else if (!empty) {
            empty = true;
            quiet.start();
        } else if (quiet.elapsed() >= 100) {
            break;
        }
    }
    bool handled = false;
    QMetaObject::invokeMethod(qApp, [&] { handled = true; }, Qt::QueuedConnection);
    while (!handled)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

struct Figures
{
    double seconds = 0;
    qint64 peak = 0, end = 0;
    std::vector<qint64> quarters;
    bool peakFromClearedMark = true;
    double gapMs = 0;
    qint64 stderrBytes = 0;
    QByteArray stderrHead;
};

double mb(qint64 bytes)
{
    return double(bytes) / 1e6;
}

void printCommon(const Figures &f)
{
    std::printf("  longest event-loop gap: %.0f ms (%s)\n", f.gapMs, atMost(f.gapMs, kGapTargetMs, " ms").c_str());
    std::printf("  standard error: %lld bytes (%s)\n", (long long)f.stderrBytes,
                under(mb(f.stderrBytes), kStderrTargetMB, " MB").c_str());
    if (!f.stderrHead.isEmpty())
        std::printf("    it began: %s\n", f.stderrHead.simplified().constData());
    if (!f.peakFromClearedMark)
        std::printf("  (the peak's start is the high-water mark so far: /proc/self/clear_refs refused)\n");
}

// One round in this process: the window on the logger, the trigger, the
// wait for the end, with every meter running from the trigger to the end.
template <class Trigger, class Wait>
Figures measure(const QString &stderrFile, Trigger trigger, Wait wait)
{
    // Check Info's last replies settle first.
    QTest::qWait(300);
    Figures f;
    MemoryMeter memory;
    GapMeter gaps;
    QElapsedTimer clock;
    memory.start();
    StderrMeter errors(stderrFile);
    gaps.start();
    clock.start();
    trigger();
    wait(clock);
    f.seconds = double(clock.nsecsElapsed()) / 1e9;
    gaps.stop();
    memory.stop();
    f.stderrBytes = errors.stop(&f.stderrHead);
    f.gapMs = gaps.longestMs();
    f.peak = memory.peakAbove();
    f.end = memory.endAbove();
    f.quarters = memory.quarters();
    f.peakFromClearedMark = memory.reset();
    return f;
}

// A round from the Data Download click to the end message.
Figures measureDownload(WindowRig &rig, EndClock &end, const QString &stderrFile)
{
    QPushButton *button = rig.window->findChild<QPushButton *>(QStringLiteral("download_pushButton"));
    return measure(stderrFile, [&] {
        end.start();
        button->click();
    }, [&](const QElapsedTimer &) { rig.waitFor(end); });
}

bool sameFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll() == bytes;
}

int roundTrack(const QString &trackFile, const QString &stderrFile)
{
    LoggerProcess logger({QStringLiteral("--nmea"), trackFile});
    if (logger.path().empty())
        return 1;
    WindowRig rig(logger.path());
    EndClock end(QStringLiteral("Data save finished!"));
    const Figures f = measureDownload(rig, end, stderrFile);

    int days = 0;
    const QByteArray files = rig.dayFiles(&days);
    const double bytes = double(QFileInfo(trackFile).size());
    const bool whole = sameFile(trackFile, files);
    std::printf("track: %.1f MB over %d days, sent as fast as the pty takes it; day files %s\n",
                bytes / 1e6, days, whole ? "hold it byte for byte" : "DIFFER FROM IT");
    std::printf("  time: %.1f s from the click to \"Data save finished!\" (%.1f MB/s, %.0fx the line rate)\n",
                double(end.ms()) / 1000.0, bytes / (double(end.ms()) / 1000.0) / 1e6,
                bytes / (double(end.ms()) / 1000.0) / kLineRate);
    std::printf("  peak memory: %.0f MB above the start = %.2fx the track (%s); %.0f MB at the end message\n",
                mb(f.peak), double(f.peak) / bytes, atMost(double(f.peak) / bytes, kPeakTarget, "x").c_str(),
                mb(f.end));
    printCommon(f);
    return whole ? 0 : 1;
}

void printFlood(const char *where, const Figures &f)
{
    std::printf("line-feed flood %s: %llu bare line feeds as fast as the pty takes them\n", where, lineFeeds);
    std::printf("  time: %.1f s (%.2f million lines/s, %.0fx the line rate)\n", f.seconds,
                double(lineFeeds) / f.seconds / 1e6, double(lineFeeds) / f.seconds / kLineRate);
    std::printf("  peak memory: %.1f MB above the start (%s); by quarters of the flood %.1f, %.1f, %.1f, %.1f MB\n",
                mb(f.peak), atMost(mb(f.peak), kFlatTargetMB, " MB").c_str(), mb(f.quarters[0]), mb(f.quarters[1]),
                mb(f.quarters[2]), mb(f.quarters[3]));
    printCommon(f);
}

int roundDownloadFlood(const QString &stderrFile)
{
    // An empty track, so the download is the flood alone.
    LoggerProcess logger({QStringLiteral("--nmea"), QStringLiteral("/dev/null"),
                          QStringLiteral("--download-line-feeds"), QString::number(lineFeeds)});
    if (logger.path().empty())
        return 1;
    WindowRig rig(logger.path());
    EndClock end(QStringLiteral("Data save finished!"));
    const Figures f = measureDownload(rig, end, stderrFile);
    printFlood("in a download", f);
    return 0;
}

int roundIdleFlood(const QString &stderrFile)
{
    LoggerProcess logger({QStringLiteral("--signal-line-feeds"), QString::number(lineFeeds)});
    if (logger.path().empty())
        return 1;
    WindowRig rig(logger.path());
    long long written0 = 0;
    const Figures f = measure(stderrFile, [&] {
        written0 = bytesWritten(logger.pid());
        ::kill(pid_t(logger.pid()), SIGUSR1);
    }, [&](const QElapsedTimer &clock) { waitForFlood(logger, written0, lineFeeds, clock); });
    printFlood("outside a download, to a window at rest", f);
    return 0;
}

int runRound(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString round = QString::fromLocal8Bit(argv[2]);
    const QString stderrFile = QString::fromLocal8Bit(argv[3]);
    lineFeeds = std::strtoull(argv[4], nullptr, 10);
    if (round == QLatin1String("track") && argc > 5)
        return roundTrack(QString::fromLocal8Bit(argv[5]), stderrFile);
    if (round == QLatin1String("download-flood"))
        return roundDownloadFlood(stderrFile);
    if (round == QLatin1String("idle-flood"))
        return roundIdleFlood(stderrFile);
    std::fprintf(stderr, "unknown round\n");
    return 2;
}

// Runs a round in a process of its own. What it writes to standard error
// outside the measured run (the window's start-up) goes to a log, shown only
// when the round fails.
int spawnRound(const std::vector<std::string> &args, const std::string &log)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return 1;
    int status = 0;
    waitpid(pid, &status, 0);
    const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!passed) {
        std::ifstream in(log);
        std::fprintf(stderr, "round %s failed; its log:\n%s\n", args[2].c_str(),
                     std::string(std::istreambuf_iterator<char>(in), {}).c_str());
    }
    return passed ? 0 : 1;
}

bool writeTrack(const std::string &path)
{
    const std::vector<std::string> track = nmea::largeTrack(kTrackBytes);
    std::ofstream out(path, std::ios::binary);
    for (const std::string &line : track)
        out << line << "\r\n";
    return bool(out);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 4 && std::strcmp(argv[1], "--round") == 0)
        return runRound(argc, argv);

    // bench_flood [--line-feeds N] [--rules RULES] [ROUND...]: the rounds
    // "track", "download-flood" and "idle-flood", all by default. The
    // program's own logging unless --rules names logging rules: scripts/bench
    // silences debug output for the other benchmarks, this one counts what
    // the program prints.
    qunsetenv("QT_LOGGING_RULES");
    std::string feeds = std::to_string(kLineFeeds);
    std::vector<std::string> rounds;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--line-feeds") == 0 && i + 1 < argc)
            feeds = argv[++i];
        else if (std::strcmp(argv[i], "--rules") == 0 && i + 1 < argc)
            qputenv("QT_LOGGING_RULES", argv[++i]);
        else
            rounds.push_back(argv[i]);
    }
    if (rounds.empty())
        rounds = {"track", "download-flood", "idle-flood"};
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        std::printf("logging rules: %s\n", qgetenv("QT_LOGGING_RULES").constData());

    char dirTemplate[] = "/tmp/bench_flood.XXXXXX";
    if (!mkdtemp(dirTemplate))
        return 1;
    const std::string dir = dirTemplate;
    const std::string trackFile = dir + "/track.nmea";
    const std::string stderrFile = dir + "/stderr";
    const std::string logFile = dir + "/round.log";
    const std::string self = argv[0];
    int status = 0;
    for (const std::string &round : rounds) {
        if (round == "track")
            status |= writeTrack(trackFile) ? spawnRound({self, "--round", round, stderrFile, feeds, trackFile}, logFile) : 1;
        else
            status |= spawnRound({self, "--round", round, stderrFile, feeds}, logFile);
    }
    std::remove(trackFile.c_str());
    std::remove(stderrFile.c_str());
    std::remove(logFile.c_str());
    ::rmdir(dir.c_str());
    return status;
}

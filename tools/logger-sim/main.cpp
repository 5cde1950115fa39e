// logger-sim: a simulated GPS logger on a pseudo-terminal. Prints the device
// path to open on one line, then answers the line protocol until SIGINT or
// SIGTERM. SIGUSR1 sends the flood of --signal-line-feeds at once.
#include "BuiltInTrack.h"
#include "SimulatedLogger.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <pthread.h>

namespace {

// The starting memory size in kB, used only when --total is absent; main doubles it until the
// track fits, so a 340 kB track keeps 2048 and a 5000 kB track gets 8192.
const int kMemoryKb = 2048;

// --help sends this to stdout and exits 0, while an unknown option, or an option missing its
// value, sends it to stderr and exits 2.
void usage(std::ostream &out, const char *program)
{
    out << "usage: " << program << " [OPTION]...\n"
        << "A simulated GPS logger on a pseudo-terminal: prints the device path to open,\n"
           "then answers the utility until SIGINT or SIGTERM.\n"
           "\n"
           "The logger and its memory:\n"
           "  --nmea FILE       the track in its memory, in place of the built-in one (four\n"
           "                    UTC days, about 340 kB). One data line a line, normally\n"
           "                    one NMEA sentence such as $GPRMC,...*hh; a download sends\n"
           "                    each line as it stands, then CR LF (a CR that ends a\n"
           "                    line in the file is not sent twice)\n"
           "  --total KB        its memory size (default 2048, doubled until the track fits)\n"
           "  --free KB         the free memory it reports (default: the total less the\n"
           "                    track, 0 when the track fills it)\n"
           "  --version TEXT    the version it reports (default V2.0)\n"
           "  --erase-ms N      how long an erase takes, in ms (default 500); an erase\n"
           "                    empties the memory\n"
           "\n"
           "Firmware: \"@LReady\" to the first line of an upgrade, \"@lok\" to each further\n"
           "line, \"@lcomplete\" to the Intel HEX end record :00000001FF.\n"
           "  --firmware-complete-after N  \"@lcomplete\" to the N-th line instead; 0: to none\n"
           "  --firmware-error-at N        \"@lerror\" to the N-th line\n"
           "\n"
           "Faults and floods:\n"
           "  --silent                    answer nothing\n"
           "  --pace BYTES_PER_SECOND     send a download no faster (115200 baud: 11520)\n"
           "  --hang-up-after DATA_BYTES  hang up after that many bytes of a download's data\n"
           "  --download-line-feeds N     end each download's data with N bare line feeds\n"
           "  --signal-line-feeds N       send N bare line feeds at each SIGUSR1\n";
}

// Parses a whole decimal string into *value and leaves *value untouched on any refusal.
bool toCount(const std::string &text, unsigned long long *value)
{
    char *end = nullptr;
    // errno is cleared first so that an ERANGE seen afterwards can only come from this strtoull
    // call.
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // A leading '-' is refused because strtoull accepts a sign and would wrap "-1" to a huge
    // count; trailing characters and empty text are refused too.
    if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0)
        return false;
    *value = v;
    return true;
}

bool toInt(const std::string &text, int *value)
{
    unsigned long long v = 0;
    // The cap keeps the cast below within int, so "2147483647" is accepted and "2147483648" is
    // refused.
    if (!toCount(text, &v) || v > 0x7fffffffULL)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// Appends to *lines without clearing it, and fails only when the file cannot be opened; an empty
// file yields no lines and still succeeds.
bool readLines(const std::string &path, std::vector<std::string> *lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        // One trailing CR is stripped so that a CR LF file does not get its CR sent twice, since a
        // download adds its own CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines->push_back(line);
    }
    return true;
}

// The kilobytes the track takes in the logger's memory: what a download
// sends of it, each line with its CR LF.
long long usedKb(const std::vector<std::string> &lines)
{
    // Each line counts its length plus 2 for the CR LF; two 80-character lines make 164 bytes.
    unsigned long long bytes = 0;
    for (const std::string &line : lines)
        bytes += line.size() + 2;
    // Rounds up to whole kB, so 164 bytes give 1 kB and 1025 bytes give 2; an empty track gives 0.
    return static_cast<long long>((bytes + 1023) / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    std::string version = "V2.0";
    int freeKb = -1;  // -1: what the track leaves
    int totalKb = -1; // -1: enough for the track
    int eraseMs = 500;
    int firmwareCompleteAfter = SimulatedLogger::completeAtEndRecord;
    int firmwareErrorAt = 0;
    int pace = 0;
    int hangUpAfter = -1;
    bool silent = false;
    unsigned long long downloadLineFeeds = 0;
    unsigned long long signalLineFeeds = 0;
    std::vector<std::string> nmea;
    bool ownTrack = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that takes a value but comes last fails this test and falls through to the
        // usage error.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help") {
            usage(std::cout, argv[0]);
            return 0;
        } else if (arg == "--silent") {
            silent = true;
        } else if (arg == "--version" && hasValue) {
            version = argv[++i];
        } else if ((arg == "--free" || arg == "--total" || arg == "--erase-ms"
                    || arg == "--firmware-complete-after" || arg == "--firmware-error-at"
                    || arg == "--pace" || arg == "--hang-up-after")
                   && hasValue) {
            int value = 0;
            if (!toInt(argv[++i], &value)) {
                std::cerr << argv[0] << ": " << arg << " needs a non-negative number\n";
                return 2;
            }
            (arg == "--free"                      ? freeKb
             : arg == "--total"                   ? totalKb
             : arg == "--erase-ms"                ? eraseMs
             : arg == "--firmware-complete-after" ? firmwareCompleteAfter
             : arg == "--firmware-error-at"       ? firmwareErrorAt
             : arg == "--pace"                    ? pace
                                                  : hangUpAfter) = value;
        } else if ((arg == "--download-line-feeds" || arg == "--signal-line-feeds") && hasValue) {
            // These counts go straight into 64-bit variables, without toInt's int cap.
            if (!toCount(argv[++i], arg == "--download-line-feeds" ? &downloadLineFeeds : &signalLineFeeds)) {
                std::cerr << argv[0] << ": " << arg << " needs a non-negative number\n";
                return 2;
            }
        } else if (arg == "--nmea" && hasValue) {
            const std::string path = argv[++i];
            // A second --nmea appends its lines after the first file's, because readLines does not
            // clear the vector.
            if (!readLines(path, &nmea)) {
                std::cerr << argv[0] << ": cannot read " << path << "\n";
                return 1;
            }
            ownTrack = true;
        } else {
            usage(std::cerr, argv[0]);
            return 2;
        }
    }
    // The built-in track is used only when no --nmea was given; a given file replaces it even when
    // the file is empty.
    if (!ownTrack)
        nmea = builtInTrack();

    // The memory figures follow the track unless they are given.
    const long long used = usedKb(nmea);
    if (totalKb < 0) {
        long long total = kMemoryKb;
        // Doubling starts from 2048 and runs only when --total was absent; a given total smaller
        // than the track is kept as it is.
        while (total < used)
            total *= 2;
        totalKb = static_cast<int>(total);
    }
    if (freeKb < 0)
        freeKb = static_cast<int>(std::max(0LL, totalKb - used));

    // Block the signals it waits for before the logger's thread starts, so
    // it inherits the mask and sigwait below is the only taker.
    sigset_t awaited;
    sigemptyset(&awaited);
    sigaddset(&awaited, SIGINT);
    sigaddset(&awaited, SIGTERM);
    sigaddset(&awaited, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &awaited, nullptr);

    try {
        // An exception from building or configuring the logger, or from the wait below, is
        // reported on stderr and the program exits 1.
        SimulatedLogger logger;
        logger.setVersion(version);
        logger.setMemory(freeKb, totalKb);
        logger.setDownloadLines(nmea);
        logger.setEraseMs(eraseMs);
        logger.setFirmwareCompleteAfter(firmwareCompleteAfter);
        logger.setFirmwareErrorAt(firmwareErrorAt);
        logger.setDownloadPace(static_cast<unsigned>(pace));
        logger.setDownloadLineFeeds(downloadLineFeeds);
        logger.setHangUpAfterDataBytes(hangUpAfter);
        logger.setSilent(silent);

        // std::endl flushes the line, so a process reading stdout through a pipe gets the device
        // path at once rather than at exit.
        std::cout << logger.devicePath() << std::endl;

        int signal = 0;
        // Each SIGUSR1 sends the line feeds and the loop waits again; SIGINT, SIGTERM or a failed
        // sigwait ends the loop, and leaving the try block destroys the logger.
        while (sigwait(&awaited, &signal) == 0 && signal == SIGUSR1)
            logger.sendLineFeeds(signalLineFeeds);
    } catch (const std::exception &e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

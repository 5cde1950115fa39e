// logger-sim: a simulated GPS logger on a pseudo-terminal. Prints the device
// path to open on one line, then answers the line protocol until SIGINT or
// SIGTERM. SIGUSR1 sends the flood of --signal-line-feeds at once.
#include "SimulatedLogger.h"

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

void usage(const char *program)
{
    std::cerr << "usage: " << program
              << " [--version TEXT] [--free KB] [--total KB] [--nmea FILE]"
                 " [--erase-ms N] [--firmware-complete-after N]"
                 " [--firmware-error-at N] [--silent]"
                 " [--pace BYTES_PER_SECOND] [--hang-up-after DATA_BYTES]"
                 " [--download-line-feeds N] [--signal-line-feeds N]\n";
}

bool toCount(const std::string &text, unsigned long long *value)
{
    char *end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0)
        return false;
    *value = v;
    return true;
}

bool toInt(const std::string &text, int *value)
{
    unsigned long long v = 0;
    if (!toCount(text, &v) || v > 0x7fffffffULL)
        return false;
    *value = static_cast<int>(v);
    return true;
}

bool readLines(const std::string &path, std::vector<std::string> *lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines->push_back(line);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string version = "V2.0";
    int freeKb = 1536;
    int totalKb = 2048;
    int eraseMs = 500;
    int firmwareCompleteAfter = 0;
    int firmwareErrorAt = 0;
    int pace = 0;
    int hangUpAfter = -1;
    bool silent = false;
    unsigned long long downloadLineFeeds = 0;
    unsigned long long signalLineFeeds = 0;
    std::vector<std::string> nmea;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--silent") {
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
            if (!toCount(argv[++i], arg == "--download-line-feeds" ? &downloadLineFeeds : &signalLineFeeds)) {
                std::cerr << argv[0] << ": " << arg << " needs a non-negative number\n";
                return 2;
            }
        } else if (arg == "--nmea" && hasValue) {
            const std::string path = argv[++i];
            if (!readLines(path, &nmea)) {
                std::cerr << argv[0] << ": cannot read " << path << "\n";
                return 1;
            }
        } else {
            usage(argv[0]);
            return 2;
        }
    }

    // Block the signals it waits for before the logger's thread starts, so
    // it inherits the mask and sigwait below is the only taker.
    sigset_t awaited;
    sigemptyset(&awaited);
    sigaddset(&awaited, SIGINT);
    sigaddset(&awaited, SIGTERM);
    sigaddset(&awaited, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &awaited, nullptr);

    try {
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

        std::cout << logger.devicePath() << std::endl;

        int signal = 0;
        while (sigwait(&awaited, &signal) == 0 && signal == SIGUSR1)
            logger.sendLineFeeds(signalLineFeeds);
    } catch (const std::exception &e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

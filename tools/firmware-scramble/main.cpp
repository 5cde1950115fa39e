// firmware-scramble: turns a firmware image into a file the utility sends
// ("scramble"), or a stored firmware file back into the bytes the logger
// gets ("unscramble"). Every byte moves by the utility's own offset.
#include "firmwarecodec.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

void usage(const char *program)
{
    std::cerr << "usage: " << program << " scramble|unscramble INPUT OUTPUT\n";
}

bool readAll(const char *path, std::string *bytes)
{
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return false;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes->append(chunk, n);
    const bool failed = std::ferror(f) != 0;
    const int saved = errno;
    std::fclose(f);
    errno = saved;
    return !failed;
}

bool writeAll(const char *path, const std::string &bytes)
{
    std::FILE *f = std::fopen(path, "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const int saved = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written)
        errno = saved;
    return written && closed;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        usage(argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    if (mode != "scramble" && mode != "unscramble") {
        usage(argv[0]);
        return 2;
    }
    const bool scramble = mode == "scramble";

    // Read whole before writing, so the output may replace the input.
    std::string bytes;
    if (!readAll(argv[2], &bytes)) {
        std::cerr << argv[0] << ": cannot read " << argv[2] << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    for (char &c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        c = static_cast<char>(scramble ? scrambleFirmwareByte(b) : unscrambleFirmwareByte(b));
    }
    if (!writeAll(argv[3], bytes)) {
        std::cerr << argv[0] << ": cannot write " << argv[3] << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    return 0;
}

// make-sample-firmware: writes a small firmware image as Intel HEX text, as
// the logger takes it, for trying an upgrade against logger-sim. The build
// scrambles it with firmware-scramble into the file the utility sends. The
// image is filler made by code, the same every time: the simulated logger
// reads no more of it than the end record.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

const int kRecords = 48;
const int kBytesPerRecord = 16;

// ":" LL AAAA TT data CC, the checksum making the bytes sum to 0.
std::string record(unsigned address, unsigned type, const unsigned char *data, int count)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, ":%02X%04X%02X", count, address, type);
    std::string line = buf;
    unsigned sum = unsigned(count) + (address >> 8) + (address & 0xff) + type;
    for (int i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", data[i]);
        line += buf;
        sum += data[i];
    }
    std::snprintf(buf, sizeof buf, "%02X\r\n", (0x100 - (sum & 0xff)) & 0xff);
    return line + buf;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " OUTPUT\n";
        return 2;
    }
    std::string hex;
    std::uint32_t state = 0x2545F491u;
    for (int r = 0; r < kRecords; ++r) {
        unsigned char data[kBytesPerRecord];
        for (unsigned char &b : data) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            b = static_cast<unsigned char>(state >> 24);
        }
        hex += record(unsigned(r * kBytesPerRecord), 0x00, data, kBytesPerRecord);
    }
    hex += record(0, 0x01, nullptr, 0);

    std::FILE *f = std::fopen(argv[1], "wb");
    const bool written = f && std::fwrite(hex.data(), 1, hex.size(), f) == hex.size();
    if (!f || (std::fclose(f) != 0) || !written) {
        std::cerr << argv[0] << ": cannot write " << argv[1] << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    return 0;
}

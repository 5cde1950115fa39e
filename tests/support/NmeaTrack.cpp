/*
 * Builds NMEA test sentences with no shared state: gga and rmc each format one fix from a UTC time
 * and a step n, passing the body through sentence for the "$…*XX" framing. track alternates the
 * two per fix, and largeTrack sizes a track from the wire size of one fix.
 */
#include "NmeaTrack.h"

#include <cstdio>

namespace nmea {

std::string sentence(const std::string &body)
{
    // The checksum is the XOR of every body byte, with "$" and "*" left out; body "AB" gives
    // 0x41^0x42, so "*03".
    unsigned char sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail;
}

namespace {

std::string timeField(const QDateTime &utc)
{
    return utc.toString(QStringLiteral("hhmmss.zzz")).toStdString();
}

// A slow walk north-east from 48 07.038 N, 011 31.000 E.
void position(int n, char *lat, char *lon, std::size_t size)
{
    // n wraps at 50000 (latitude) and 25000 (longitude) so the minutes stay below 60: at most
    // 7.038+49.999=57.037; "%06.3f" pads to "07.038", giving "4807.038".
    const double minutes = 7.038 + (n % 50000) * 0.001;
    std::snprintf(lat, size, "48%06.3f", minutes);
    std::snprintf(lon, size, "011%06.3f", 31.0 + (n % 25000) * 0.001);
}

} // namespace

std::string gga(const QDateTime &utc, int n)
{
    char lat[16], lon[16];
    position(n, lat, lon, sizeof lat);
    return sentence("GPGGA," + timeField(utc) + "," + lat + ",N," + lon + ",E,1,08,0.9,545.4,M,46.9,M,,");
}

std::string rmc(const QDateTime &utc, int n)
{
    char lat[16], lon[16];
    position(n, lat, lon, sizeof lat);
    return sentence("GPRMC," + timeField(utc) + ",A," + lat + ",N," + lon + ",E,022.4,084.4,"
                    + utc.toString(QStringLiteral("ddMMyy")).toStdString() + ",003.1,W,A");
}

std::vector<std::string> track(const QDateTime &start, int count, int stepSeconds)
{
    std::vector<std::string> lines;
    lines.reserve(std::size_t(count) * 2);
    for (int i = 0; i < count; ++i) {
        const QDateTime t = start.addSecs(qint64(i) * stepSeconds);
        lines.push_back(gga(t, i));
        lines.push_back(rmc(t, i));
    }
    return lines;
}

std::vector<std::string> largeTrack(std::size_t bytes)
{
    // A fix takes about 150 bytes; one every 4 s makes about 3 MB a day.
    const QDateTime start(QDate(2012, 8, 27), QTime(6, 30, 0), Qt::UTC);
    // perFix is the wire size of one GPGGA plus GPRMC pair.
    const int perFix = int(wireSize(track(start, 1, 4)));
    // The +1 rounds the fix count up after the truncating division: 1000 bytes at 300 per fix
    // gives 4 fixes, 1200 bytes; 0 bytes still gives one fix.
    return track(start, int(bytes / std::size_t(perFix)) + 1, 4);
}

std::size_t wireSize(const std::vector<std::string> &lines)
{
    std::size_t n = 0;
    // The +2 counts each line's "\r\n".
    for (const std::string &l : lines)
        n += l.size() + 2;
    return n;
}

} // namespace nmea

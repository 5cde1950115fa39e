#ifndef NMEATRACK_H
#define NMEATRACK_H

#include <QDateTime>

#include <string>
#include <vector>

// NMEA sentences as the logger records them, each with its checksum and
// without a line end.
namespace nmea {

// "$" + body + "*" + the two-digit hexadecimal checksum of body.
std::string sentence(const std::string &body);

// The fix's sentences in the logger's forms: GPRMC with 13 fields (time
// hhmmss.sss, date ddmmyy), GPGGA with 15. n moves the position along.
std::string gga(const QDateTime &utc, int n = 0);
std::string rmc(const QDateTime &utc, int n = 0);

// count fixes, one every stepSeconds from start (UTC), each as its GPGGA
// line then its GPRMC line.
std::vector<std::string> track(const QDateTime &start, int count, int stepSeconds);

// A track of at least bytes on the wire (with each line's "\r\n"), spread
// over several UTC days.
std::vector<std::string> largeTrack(std::size_t bytes);

// Bytes of the lines on the wire, each with its "\r\n".
std::size_t wireSize(const std::vector<std::string> &lines);

} // namespace nmea

#endif // NMEATRACK_H

#ifndef BUILTINTRACK_H
#define BUILTINTRACK_H

#include <string>
#include <vector>

// The track logger-sim holds unless it is given one: four UTC days of trips,
// 27 to 30 March 2023, one of them across midnight, a fix every 5 s while
// moving. Each fix is a GPGGA, a GPRMC (with date, time hhmmss.sss and mode
// field) and a PTNTHPR sentence, each with its checksum and without a line
// end; about 340 kB on the line. Made by code, the same on every call.
std::vector<std::string> builtInTrack();

#endif // BUILTINTRACK_H

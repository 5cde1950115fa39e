#include "BuiltInTrack.h"

#include <cmath>
#include <cstdio>

namespace {

const int kStepSeconds = 5;
const double kPi = 3.14159265358979323846;

// One stretch of a trip at a steady course.
struct Leg
{
    int seconds;
    double knots;
    double course; // degrees from north
};

struct Trip
{
    int day;        // 0 = 27 March 2023
    int startSecond; // UTC second of that day
    std::vector<Leg> legs;
};

// The date of day n after 27 March 2023 as ddmmyy; the track stays within
// March and April.
std::string dateField(int n)
{
    int day = 27 + n;
    int month = 3;
    if (day > 31) {
        day -= 31;
        month = 4;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%02d23", day, month);
    return buf;
}

std::string timeField(int second)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d.000", second / 3600, second / 60 % 60, second % 60);
    return buf;
}

// ddmm.mmmm or dddmm.mmmm from degrees.
std::string angleField(double degrees, int degreeDigits)
{
    const long tenThousandths = std::lround(degrees * 60.0 * 10000.0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%0*ld%02ld.%04ld", degreeDigits, tenThousandths / 600000,
                  tenThousandths / 10000 % 60, tenThousandths % 10000);
    return buf;
}

// One decimal, and never "-0.0".
std::string tenths(double value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", std::round(value * 10.0) / 10.0 + 0.0);
    return buf;
}

std::string withChecksum(const std::string &body)
{
    unsigned char sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail;
}

// The way back: the same legs in reverse order, each turned about.
std::vector<Leg> reversed(const std::vector<Leg> &legs)
{
    std::vector<Leg> back(legs.rbegin(), legs.rend());
    for (Leg &leg : back)
        leg.course = std::fmod(leg.course + 180.0, 360.0);
    return back;
}

std::vector<Trip> trips()
{
    const std::vector<Leg> toWork{{150, 14.0, 92.0}, {420, 27.0, 61.0}, {360, 33.0, 48.5},
                                  {240, 21.0, 12.0}, {150, 11.0, 97.0}};
    const std::vector<Leg> walk{{420, 2.9, 355.0}, {480, 3.1, 80.0}, {450, 2.8, 172.0},
                                {450, 3.0, 263.0}};
    std::vector<Leg> night{{300, 18.0, 184.0}, {1200, 52.0, 203.5}, {600, 44.0, 231.0},
                           {300, 16.0, 250.0}};
    return {
        {0, 6 * 3600 + 48 * 60 + 10, toWork},
        {0, 16 * 3600 + 21 * 60 + 35, reversed(toWork)},
        {1, 6 * 3600 + 52 * 60 + 0, toWork},
        {1, 16 * 3600 + 40 * 60 + 20, reversed(toWork)},
        // Starts on the 29th and ends on the 30th, UTC.
        {2, 23 * 3600 + 41 * 60 + 5, night},
        {3, 9 * 3600 + 15 * 60 + 0, walk},
    };
}

} // namespace

std::vector<std::string> builtInTrack()
{
    std::vector<std::string> lines;
    double lat = 50.0 + 5.0 / 60.0;
    double lon = 14.0 + 25.0 / 60.0;
    int fix = 0;
    for (const Trip &trip : trips()) {
        int elapsed = 0;
        for (const Leg &leg : trip.legs) {
            for (int t = 0; t < leg.seconds; t += kStepSeconds, elapsed += kStepSeconds, ++fix) {
                const int second = trip.startSecond + elapsed;
                const std::string date = dateField(trip.day + second / 86400);
                const std::string time = timeField(second % 86400);
                // Traffic and terrain: the speed, the heading and the attitude
                // wander a little from fix to fix.
                const double knots = leg.knots * (1.0 + 0.08 * std::sin(fix / 7.0));
                const double heading = std::fmod(leg.course + 2.5 * std::sin(fix / 3.0) + 360.0, 360.0);
                const double altitude = 240.0 + 35.0 * std::sin(fix / 90.0);
                const int satellites = 7 + fix / 13 % 5;
                const double hdop = 0.8 + (fix / 17 % 7) * 0.1;
                char speed[32], course[32], sats[32];
                std::snprintf(speed, sizeof speed, "%05.1f", knots);
                std::snprintf(course, sizeof course, "%05.1f", leg.course);
                std::snprintf(sats, sizeof sats, "%02d", satellites);
                const std::string position = angleField(lat, 2) + ",N," + angleField(lon, 3) + ",E";

                lines.push_back(withChecksum("GPGGA," + time + "," + position + ",1," + sats + ","
                                             + tenths(hdop) + "," + tenths(altitude) + ",M,46.9,M,,"));
                lines.push_back(withChecksum("GPRMC," + time + ",A," + position + "," + speed + "," + course
                                             + "," + date + ",,,A"));
                lines.push_back(withChecksum("PTNTHPR," + tenths(heading) + ",N," + tenths(1.8 * std::sin(fix / 11.0))
                                             + ",N," + tenths(1.2 * std::cos(fix / 5.0)) + ",N,A"));

                // On to the next fix: knots are nautical miles, minutes of arc,
                // an hour.
                const double miles = knots * kStepSeconds / 3600.0;
                const double rad = leg.course * kPi / 180.0;
                lat += miles * std::cos(rad) / 60.0;
                lon += miles * std::sin(rad) / (60.0 * std::cos(lat * kPi / 180.0));
            }
        }
    }
    return lines;
}

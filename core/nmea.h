#ifndef NMEA_H
#define NMEA_H

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

// The sentence filter and the split of a download into UTC days, as plain
// functions the main window calls for every data line. A sentence here is
// "$", the text up to the next "$" or the end of the line, and "\r\n".

// The shape test: a GPRMC of 13 fields with a hhmmss.sss time and a ddmmyy
// date, a PTNTHPR of 8 fields, a GPGGA of 15 fields, or anything holding
// exactly one "#".
bool isAcceptedSentence(QStringView sentence);

// True when "GPRMC" occurs exactly once: the only sentences that carry a day.
bool carriesFix(QStringView sentence);

// The fix of a sentence that carries one: date field 9 then time field 1 as
// ddMMyyhhmmss.zzz, the year 20yy, in UTC. Invalid unless both fields have
// exactly that form and name a real date and time of day.
QDateTime fixDateTime(QStringView sentence);

// 1998-01-01 00:01:02, the day tracking's "no fix yet"; no fix can equal it.
QDateTime firstDayMarker();

// One accepted sentence against the day being collected. dayTime is the
// first fix of that day, or the marker (or an unset date-time) before the
// transfer's first fix. Returns true when the sentence's fix opens another
// date: endedDay then holds the day that ended and dayTime moves on. A
// sentence without a valid fix never changes the day.
bool turnsDay(QStringView sentence, QDateTime &dayTime, QDateTime *endedDay);

// folder + "/Varnelo_" + yyyy-MM-dd-hh-mm-ss + ".nmea"; an unset day is
// named after the marker.
QString dayFilePath(const QString &folder, const QDateTime &dayTime);

// Writes sentences[from..to] (inclusive, clipped to the list) as Latin-1,
// byte for byte what the logger sent, to path. The file is replaced only by
// a complete one: a failure to create, write, sync or rename leaves any
// earlier file of that name as it was (a file system that cannot sync at
// all is no failure). An empty range never replaces an existing
// file: it is left as it is, and counts as written. False on any failure.
// The last component of path is never followed: a link there, dangling or
// not, is replaced by the day's file, and what it points at stays as it was.
bool writeDayFile(const QString &path, const QStringList &sentences, qsizetype from, qsizetype to);

// True when something exists under name, relative names taken from the
// working directory; an empty name is missing.
bool pathExists(const QString &name);

#endif // NMEA_H

#ifndef FIRMWARELINE_H
#define FIRMWARELINE_H

#include "firmwarecodec.h"

class QIODevice;

// The longest firmware line the logger takes, its line feed included: the
// line buffer holds it and a terminating zero byte.
constexpr int firmware_line_max = 255;

// How one read of a firmware line ended.
enum class FirmwareLineEnd {
    LineFeed,  // at the line's line feed, which is stored with it
    EndOfFile, // at the end of the image (nothing stored once it is exhausted)
    TooLong,   // the line goes on past firmware_line_max bytes; nothing stored
    ReadFailed // the image could not be read; nothing stored
};

// Reads the next line of a stored firmware image, unscrambling every byte,
// into buf (room for firmware_line_max + 1 bytes): *len gets the number of
// bytes of the line, and buf[*len] is a zero byte. A line that cannot be
// handed on whole, or whose bytes could not all be read, leaves buf empty
// and *len 0: part of a line must never go out as if it were the line.
FirmwareLineEnd readFirmwareLine(QIODevice *image, char *buf, int *len);

// Why a stored image cannot go out whole, line by line: the first fault met.
enum class FirmwareImageFault {
    None,
    LineTooLong, // a line longer than firmware_line_max bytes
    ZeroByte,    // a zero byte, which would cut its line short on the way out
    Unreadable   // the image could not be read to its end
};

// Reads the image from its current position to its end with the line reader
// above, so it judges exactly the lines that would go out.
FirmwareImageFault checkFirmwareImage(QIODevice *image);

#endif // FIRMWARELINE_H

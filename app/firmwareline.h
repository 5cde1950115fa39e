#ifndef FIRMWARELINE_H
#define FIRMWARELINE_H

#include "firmwarecodec.h"

class QIODevice;

// The most bytes of a firmware line handed on at once: the line buffer holds
// them and a terminating zero byte.
constexpr int firmware_piece_max = 255;

// How one read of a firmware line ended.
enum class FirmwareLineEnd {
    LineFeed,  // at the line's line feed, which is stored with it
    Full,      // firmware_piece_max bytes without a line feed: the line goes on
    EndOfFile, // at the end of the file (nothing stored once it is exhausted)
    ReadFailed // the file could not be read; nothing stored
};

// Reads the next line of a firmware file, unscrambling every byte, into buf
// (room for firmware_piece_max + 1 bytes): *len gets the number of bytes read
// for it, and buf[*len] is a zero byte. A line longer than the buffer comes
// in pieces, one a call, so every byte is handed on once and in order. After
// a failed read buf is empty and *len 0: bytes read before the failure must
// not go out as if they were a whole line.
FirmwareLineEnd readFirmwareLine(QIODevice *file, char *buf, int *len);

#endif // FIRMWARELINE_H

/*
 * Reads one firmware line a byte at a time, unscrambling each byte, and stops at a line feed, a
 * full buffer, the end of the file or a failed read.
 */
#include "firmwareline.h"

#include <QIODevice>

FirmwareLineEnd readFirmwareLine(QIODevice *file, char *buf, int *len)
{
    int i = 0;
    FirmwareLineEnd end = FirmwareLineEnd::Full;
    while (i < firmware_piece_max) {
        char stored;
        const qint64 got = file->read(&stored, 1);
        if (got < 0) {
            end = FirmwareLineEnd::ReadFailed;
            // A failed read throws away what this call had read, so *len becomes 0.
            i = 0;
            break;
        }
        if (got == 0) {
            end = FirmwareLineEnd::EndOfFile;
            break;
        }
        const char plain = static_cast<char>(unscrambleFirmwareByte(static_cast<unsigned char>(stored)));
        buf[i++] = plain;
        if (plain == '\n') {
            end = FirmwareLineEnd::LineFeed;
            break;
        }
    }
    *len = i;
    buf[i] = '\0';
    return end;
}

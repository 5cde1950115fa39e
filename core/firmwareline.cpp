/*
 * Reads a stored firmware image one line at a time, unscrambling each byte into a caller's buffer,
 * and judges a whole image by running that same reader to its end. The check therefore sees
 * exactly the lines a sender would get.
 */
#include "firmwareline.h"

#include <QIODevice>

#include <cstring>

FirmwareLineEnd readFirmwareLine(QIODevice *image, char *buf, int *len)
{
    int i = 0;
    FirmwareLineEnd end;
    for (;;) {
        char stored;
        const qint64 got = image->read(&stored, 1);
        if (got < 0) {
            end = FirmwareLineEnd::ReadFailed;
            i = 0;
            break;
        }
        if (got == 0) {
            end = FirmwareLineEnd::EndOfFile;
            break;
        }
        // Tested only once a further byte has been read, so a line of exactly firmware_line_max
        // bytes ending in its line feed still passes.
        if (i == firmware_line_max) {
            end = FirmwareLineEnd::TooLong;
            i = 0;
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

FirmwareImageFault checkFirmwareImage(QIODevice *image)
{
    char buf[firmware_line_max + 1];
    int len = 0;
    for (;;) {
        const FirmwareLineEnd end = readFirmwareLine(image, buf, &len);
        if (end == FirmwareLineEnd::TooLong)
            return FirmwareImageFault::LineTooLong;
        if (end == FirmwareLineEnd::ReadFailed)
            return FirmwareImageFault::Unreadable;
        // Runs before the end-of-file return, so the last line without a line feed is checked too.
        if (std::memchr(buf, 0, size_t(len)))
            return FirmwareImageFault::ZeroByte;
        if (end == FirmwareLineEnd::EndOfFile)
            return FirmwareImageFault::None;
    }
}

#ifndef FIRMWARECODEC_H
#define FIRMWARECODEC_H

// How firmware files are stored: every byte is the byte the logger gets plus
// firmware_byte_offset, modulo 256. The value is part of the file format;
// firmware files made for the utility rely on it, so it never changes.
// Plain C++, shared by the window and the command-line scrambler.
constexpr unsigned char firmware_byte_offset = 0x5A;

constexpr unsigned char scrambleFirmwareByte(unsigned char plain)
{
    return static_cast<unsigned char>(plain + firmware_byte_offset);
}

constexpr unsigned char unscrambleFirmwareByte(unsigned char stored)
{
    return static_cast<unsigned char>(stored - firmware_byte_offset);
}

#endif // FIRMWARECODEC_H

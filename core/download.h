#ifndef DOWNLOAD_H
#define DOWNLOAD_H

#include <QString>

// The expected size in bytes of a download announced by a "#download" line:
// the hexadecimal count after the prefix times 255, plus 20 KB; or, when the
// last memory figures show the memory full, the whole memory plus 20 KB. A
// count that does not read as an int, or reads below zero, counts as 0.
// Computed wide and kept in int range, as it becomes the progress dialog's
// maximum.
int downloadEstimate(const QString &line, int freeKb, int totalKb);

// The progress after one more data line: its characters and the "\r\n" the
// line came with. Stops at the int range instead of wrapping.
int progressAfterLine(int progress, qsizetype lineLength);

#endif // DOWNLOAD_H

#ifndef PROTOCOL_H
#define PROTOCOL_H

#include <QString>

// What a line from the logger is, decided by the fixed order of tests the
// dispatcher applies. Only "#downcomplete" is matched anywhere in the line and
// in any letter case; every other test is a case-sensitive prefix test on the
// line exactly as received.
enum class ReplyKind {
    Version,       // "#Ver:"
    Memory,        // "#mem:"
    DownComplete,  // contains "#downcomplete"
    Connect,       // "#connect"
    Data,          // any other line while in data mode
    Download,      // "#download"
    StartErase,    // "#StartErase"
    EraseComplete, // "#erasecomplete"
    FirmwareOk,    // "@lok"
    FirmwareError, // "@lerror"
    FirmwareReady, // "@LReady"
    FirmwareDone,  // "@lcomplete"
    Unknown        // dropped without trace
};

ReplyKind classifyReply(const QString &line, bool dataMode);

// Where the end marker "#downcomplete" starts in the line, in any letter
// case; -1 when the line holds none.
qsizetype downCompleteAt(const QString &line);

// The figures of a "#mem:" reply, given the text after the prefix: free
// figure, an unread field, total figure, each separated by one blank.
struct MemFigures {
    int freeKb = 0;
    QString freeText;
    int totalKb = 0;
    QString totalText;
};

MemFigures parseMemReply(const QString &text);

#endif // PROTOCOL_H

#include "logging.h"

Q_LOGGING_CATEGORY(lcWindow, "varnelo.window")
// Debug messages off by default: these fire for every line of a transfer.
Q_LOGGING_CATEGORY(lcDataLines, "varnelo.download.lines", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStatus, "varnelo.status", QtInfoMsg)

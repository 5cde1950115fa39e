#include "logging.h"

Q_LOGGING_CATEGORY(lcWindow, "varnelo.window")
Q_LOGGING_CATEGORY(lcDataLines, "varnelo.download.lines")

#ifndef LOGGING_H
#define LOGGING_H

#include <QLoggingCategory>

// The window's developer diagnostics. Through a category, a message that is
// switched off costs one test and builds nothing: some are logged for every
// reply of a download.
Q_DECLARE_LOGGING_CATEGORY(lcWindow)
// Every data line of a download, on its own so it can be switched off alone.
Q_DECLARE_LOGGING_CATEGORY(lcDataLines)

#endif // LOGGING_H

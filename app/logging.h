#ifndef LOGGING_H
#define LOGGING_H

#include <QLoggingCategory>

// The window's developer diagnostics. Through a category, a message that is
// switched off costs one test and builds nothing.
//
// Commands, replies, port events and failures: on by default.
Q_DECLARE_LOGGING_CATEGORY(lcWindow)
// Every data line of a download: off unless a logging rule turns it on
// ("varnelo.download.lines.debug=true"). A download carries a line for every
// sentence, and writing each one out would cost the window more than the
// line itself.
Q_DECLARE_LOGGING_CATEGORY(lcDataLines)
// Every status change and every watchdog tick: off unless a logging rule
// turns it on ("varnelo.status.debug=true"). Each data line of a download
// is a status change.
Q_DECLARE_LOGGING_CATEGORY(lcStatus)

#endif // LOGGING_H

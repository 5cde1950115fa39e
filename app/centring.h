#ifndef CENTRING_H
#define CENTRING_H

#include <QPoint>
#include <QSize>

// Top-left corner that centres a window of the given size on the whole
// desktop; integer division, so the quotient is rounded toward zero.
inline QPoint centredOnDesktop(const QSize &desktop, const QSize &window)
{
    return QPoint((desktop.width() - window.width()) / 2,
                  (desktop.height() - window.height()) / 2);
}

// The size of the desktop spanning all screens.
QSize desktopSize();

#endif // CENTRING_H

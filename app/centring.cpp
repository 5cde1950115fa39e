/*
 * Gives the primary screen's virtual desktop size, or an empty size without a screen.
 */
#include "centring.h"

#include <QGuiApplication>
#include <QScreen>

QSize desktopSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry().size() : QSize();
}

#include "MainWindow.h"
#include "centring.h"

#include <QApplication>
#include <QFont>
#include <QLoggingCategory>
#include <QTranslator>

int main(int argc, char *argv[])
{
    // The window's reply slots are connected by hand; Qt's by-name wiring
    // would otherwise warn about each of them at every start.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.qmetaobject.connectslotsbyname=false"));
    // The form places its widgets at fixed pixels for fonts measured at 72
    // dots per inch, where a point is a pixel; at the usual 96 its labels
    // would be cut off. A user's own setting still wins.
    if (!qEnvironmentVariableIsSet("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "72");
    QApplication app(argc, argv);
    // Dialog texts at the size that resolution was meant for.
    QFont font = QApplication::font();
    font.setPointSize(13);
    QApplication::setFont(font);

    // Relative to the working directory; a missing file leaves English.
    QTranslator translator;
    (void)translator.load(QStringLiteral("./language/Multi_eng"), QStringLiteral("."));
    QCoreApplication::installTranslator(&translator);

    MainWindow w;
    w.move(centredOnDesktop(desktopSize(), w.size()));
    w.show();
    return app.exec();
}

#include "MainWindow.h"
#include "centring.h"
#include "fixedlayoutfonts.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTranslator>

int main(int argc, char *argv[])
{
    // The window's reply slots are connected by hand; Qt's by-name wiring
    // would otherwise warn about each of them at every start.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.qmetaobject.connectslotsbyname=false"));
    QApplication app(argc, argv);

    // Relative to the working directory; a missing file leaves English.
    QTranslator translator;
    (void)translator.load(QStringLiteral("./language/Multi_eng"), QStringLiteral("."));
    QCoreApplication::installTranslator(&translator);

    MainWindow w;
    fitFontsToFixedLayout(&w);
    w.move(centredOnDesktop(desktopSize(), w.size()));
    w.show();
    return app.exec();
}

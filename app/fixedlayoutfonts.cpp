#include "fixedlayoutfonts.h"

#include <QFont>
#include <QList>
#include <QWidget>

void fitFontsToFixedLayout(QWidget *root)
{
    const qreal factor = 72.0 / root->logicalDpiY();
    if (qFuzzyCompare(factor, 1.0))
        return;
    // Collected first: setting a parent's font must not be mistaken for a
    // child's own.
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    QList<QWidget *> own;
    for (QWidget *w : all)
        if (w->testAttribute(Qt::WA_SetFont))
            own << w;
    for (QWidget *w : own) {
        QFont font = w->font();
        if (font.pointSizeF() > 0) {
            font.setPointSizeF(font.pointSizeF() * factor);
            w->setFont(font);
        }
    }
}

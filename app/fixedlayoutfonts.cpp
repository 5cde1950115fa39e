#include "fixedlayoutfonts.h"

#include <QFont>
#include <QList>
#include <QWidget>

void fitFontsToFixedLayout(QWidget *root)
{
    const qreal factor = 72.0 / root->logicalDpiY();
    if (qFuzzyCompare(factor, 1.0))
        return;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : all) {
        // Only fonts set on a widget itself; inherited ones follow its parent.
        if (!w->testAttribute(Qt::WA_SetFont))
            continue;
        QFont font = w->font();
        if (font.pointSizeF() > 0) {
            font.setPointSizeF(font.pointSizeF() * factor);
            w->setFont(font);
        }
    }
}

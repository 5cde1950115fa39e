#include "fixedlayoutfonts.h"

#include <QFont>
#include <QLabel>
#include <QList>
#include <QRegularExpression>
#include <QTextDocument>
#include <QWidget>

namespace {

bool showsRichText(const QLabel *label)
{
    return label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// A rich-text document names its own point sizes, which the widget's font
// does not reach; they are scaled by the same factor.
QString scalePointSizes(const QString &html, qreal factor)
{
    static const QRegularExpression size(QStringLiteral("font-size:\\s*(\\d+(?:\\.\\d+)?)pt"));
    QString out;
    qsizetype done = 0;
    for (auto it = size.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(html).mid(done, m.capturedStart(1) - done);
        out += QString::number(m.captured(1).toDouble() * factor, 'g', 4);
        done = m.capturedEnd(1);
    }
    out += QStringView(html).mid(done);
    return out;
}

} // namespace

void fitFontsToFixedLayout(QWidget *root)
{
    const qreal factor = 72.0 / root->logicalDpiY();
    if (qFuzzyCompare(factor, 1.0))
        return;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : all) {
        if (auto *label = qobject_cast<QLabel *>(w); label && showsRichText(label))
            label->setText(scalePointSizes(label->text(), factor));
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

/*
 * Checks each label, button and titled group box under root by setting the room its text needs
 * against the widget's current size, and adds one line to the list for each that falls short.
 * Labels get one of three measures, chosen by their format and wrapping.
 */
#ifndef TEXTFIT_H
#define TEXTFIT_H

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

// The texts under root that their fixed-size widgets cut off, one line each
// ("name needs N of M"); empty when every text fits.
inline QStringList cutOffTexts(QWidget *root)
{
    QStringList cut;
    auto report = [&cut](const QWidget *w, int need, int have) {
        if (need > have)
            cut << QStringLiteral("%1 needs %2 of %3").arg(w->objectName()).arg(need).arg(have);
    };
    for (QLabel *label : root->findChildren<QLabel *>()) {
        // Labels with no text or showing a pixmap have no text to cut, so they are skipped.
        if (label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        const bool rich = label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (rich) {
            report(label, label->sizeHint().width(), label->width());
            report(label, label->sizeHint().height(), label->height());
        } else if (label->wordWrap()) {
            // Wrapped text can grow only downward, so the height it needs at the current width is
            // set against the label's height.
            report(label, label->heightForWidth(label->width()), label->height());
        } else {
            report(label, QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
        }
    }
    // Buttons get no vertical check, and the text's width is set against the button's width less
    // 8.
    for (QPushButton *button : root->findChildren<QPushButton *>())
        report(button, QFontMetrics(button->font()).horizontalAdvance(button->text()), button->width() - 8);
    for (QGroupBox *box : root->findChildren<QGroupBox *>()) {
        if (!box->title().isEmpty())
            report(box, box->minimumSizeHint().width(), box->width());
    }
    return cut;
}

#endif // TEXTFIT_H

#ifndef FIXEDLAYOUTFONTS_H
#define FIXEDLAYOUTFONTS_H

class QWidget;

// The forms place their widgets at fixed pixels for fonts measured at 72
// dots per inch, where a point is a pixel. On a screen with another logical
// resolution the same point sizes come out larger and the texts no longer fit
// their widgets; this rescales every font set on the widget and its children,
// and the point sizes inside the documents of rich-text labels, so that each
// point is one device-independent pixel again.
void fitFontsToFixedLayout(QWidget *root);

#endif // FIXEDLAYOUTFONTS_H

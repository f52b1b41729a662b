/*
 * Has the style paint an empty button panel, then draws glyph and caption over it as one centred
 * block, whose width is measured from the caption as it appears on screen.
 */
#include "speed_button.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

SpeedButton::SpeedButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(16, 16));
}

QString SpeedButton::shownCaption() const {
    const QString caption = text();
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skipping the marker and appending what follows covers both cases: "&OK" gives "OK" and
        // "A&&B" gives "A&B". A single '&' at the very end marks nothing and is kept.
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        shown += caption[i];
    }
    return shown;
}

int SpeedButton::contentWidth() const {
    return iconSize().width() + kGlyphSpacing + fontMetrics().horizontalAdvance(shownCaption());
}

void SpeedButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);

    // The style draws the panel alone (raised under the pointer, sunk while pressed);
    // the content is laid out here so that the gap is ours.
    QStyleOptionToolButton panel;
    initStyleOption(&panel);
    panel.text.clear();
    panel.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, panel);

    const QSize glyphSize = iconSize();
    const int pressedShift = isDown() ? 1 : 0;
    // A 16-pixel glyph, the 10-pixel gap and a 20-pixel caption make 46, so on a 100-pixel button
    // the content starts at 27, or at 28 while pressed.
    const int left = (width() - contentWidth()) / 2 + pressedShift;
    const int glyphTop = (height() - glyphSize.height()) / 2 + pressedShift;
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    painter.drawPixmap(left, glyphTop, icon().pixmap(glyphSize, mode));

    const int captionLeft = left + glyphSize.width() + kGlyphSpacing;
    const QRect captionRect(captionLeft, pressedShift, width() - captionLeft, height());
    painter.drawItemText(captionRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                         palette(), isEnabled(), text(), QPalette::ButtonText);
}

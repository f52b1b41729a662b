/*
 * Gives the windows a common look: Fusion with fixed indicator metrics, condensed fonts sized in
 * pixels, and palette changes for single widgets. The style acts on the whole application, while
 * the palette helpers copy one widget's palette, change one role and set it back.
 */
#include "app_look.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

constexpr int kIndicatorSide = 13;
constexpr int kIndicatorSpacing = 4;

class FormesStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_IndicatorWidth:
            case PM_IndicatorHeight:
            case PM_ExclusiveIndicatorWidth:
            case PM_ExclusiveIndicatorHeight:
                return kIndicatorSide;
            case PM_CheckBoxLabelSpacing:
            case PM_RadioButtonLabelSpacing:
                return kIndicatorSpacing;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

// A size in pixels does not vary with the screen's dpi, as one in points would. The style hint
// steers the substitute towards a sans serif when the family is not installed.
QFont CondensedSans(int pixelSize) {
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace

QFont CaptionFont() { return CondensedSans(10); }

QFont ListFont() { return CondensedSans(11); }

void KeepColourWhenDisabled(QWidget& widget, QPalette::ColorRole role) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    widget.setPalette(palette);
}

void StandOnWorkspace(QWidget& widget) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, kWorkspaceColour);
    widget.setPalette(palette);
    // Without this a child widget lets its parent's background show through, whatever its Window
    // colour.
    widget.setAutoFillBackground(true);
}

void InstallFormesStyle(QApplication& app) {
    // The proxy takes ownership of the base style, the application of the proxy.
    app.setStyle(new FormesStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
}

#pragma once
// A flat button with a glyph left of its caption: no frame until the pointer is over
// it, never takes the keyboard focus. Glyph and caption are centred together with a
// fixed gap between them, whatever the style's own tool-button spacing.

#include <QToolButton>

class SpeedButton : public QToolButton {
    Q_OBJECT
  public:
    static constexpr int kGlyphSpacing = 10;

    explicit SpeedButton(QWidget* parent = nullptr);

    // The caption as shown: the '&' that marks the access key removed, "&&" kept as '&'.
    QString shownCaption() const;
    // Width of glyph, gap and caption together.
    int contentWidth() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

#pragma once
// The 16 x 16 check mark shown on the about box's OK button, drawn by our own code.

#include <QImage>
#include <QPixmap>

// The check mark on a white background: dark green (0,128,0) body, bright green
// (0,255,0) highlight along its upper-left edges, navy (0,0,128) shading along its
// lower-right edges. Opaque RGB, exactly these four colours (no antialiasing).
QImage DrawCheckMarkGlyph();

// The glyph as shown: every pixel of the colour of its bottom-left pixel becomes
// transparent, the others stay opaque.
QPixmap TransparentGlyph(const QImage& glyph);

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// Where the analysis window goes the first time it opens, as a frame rectangle in
// screen coordinates: beside the main window (right, then left, then below, then
// above), at its preferred size or smaller down to its least size, in the first of
// those bands that holds it. When none does, it lies against the screen's right
// edge, level with the main window, over it as little as the screen allows.
QRect FirstPlace(const QRect& mainFrame, const QRect& screen, QSize preferred, QSize least);

// Where the main window's frame goes so that the analysis window's place (its first,
// FirstPlace, or one kept from an earlier run) no longer lies over it: moved left,
// level, just clear of it, when the screen holds the two side by side; nothing when
// the place misses the main window already or the screen is too narrow for both (the
// main window then stays put).
std::optional<QPoint> MainClearOf(const QRect& mainFrame, const QRect& screen, const QRect& place);

// A remembered frame rectangle as it may come back on this screen: unchanged when the
// screen holds it whole, else no larger than the screen and moved the least that
// brings it onto it (a place kept on a larger screen, or on a screen now gone).
QRect KeptOnScreen(const QRect& frame, const QRect& screen);

#include "first_place.h"

#include <algorithm>
#include <optional>

namespace {

// The gap left between the two windows' frames.
constexpr int kGap = 8;

// The window at the size a band allows, or nothing when the band is too small.
std::optional<QSize> FitIn(QSize room, QSize preferred, QSize least) {
    if (room.width() < least.width() || room.height() < least.height()) return std::nullopt;
    return preferred.boundedTo(room).expandedTo(least);
}

// A coordinate kept so that [start, start + length) lies in [low, high), the low
// edge winning when the length is more than the room.
int Within(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length));
}

}  // namespace

QRect FirstPlace(const QRect& mainFrame, const QRect& screen, QSize preferred, QSize least) {
    const int left = screen.x(), top = screen.y();
    const int right = screen.x() + screen.width(), bottom = screen.y() + screen.height();
    const int mainRight = mainFrame.x() + mainFrame.width();
    const int mainBottom = mainFrame.y() + mainFrame.height();

    // Beside the main window, level with its top where the screen allows.
    if (auto size = FitIn({right - mainRight - kGap, screen.height()}, preferred, least))
        return {{mainRight + kGap, Within(mainFrame.y(), size->height(), top, bottom)}, *size};
    if (auto size = FitIn({mainFrame.x() - kGap - left, screen.height()}, preferred, least))
        return {{mainFrame.x() - kGap - size->width(),
                 Within(mainFrame.y(), size->height(), top, bottom)},
                *size};
    // Under or over it, lined up with its left edge where the screen allows.
    if (auto size = FitIn({screen.width(), bottom - mainBottom - kGap}, preferred, least))
        return {{Within(mainFrame.x(), size->width(), left, right), mainBottom + kGap}, *size};
    if (auto size = FitIn({screen.width(), mainFrame.y() - kGap - top}, preferred, least))
        return {{Within(mainFrame.x(), size->width(), left, right),
                 mainFrame.y() - kGap - size->height()},
                *size};
    // Over part of it: at its least width, so that as much of the main window stays
    // in sight as the screen allows.
    const QSize size = QSize(least.width(), preferred.height())
                           .boundedTo(screen.size())
                           .expandedTo(least.boundedTo(screen.size()));
    return {{Within(mainRight + kGap, size.width(), left, right),
             Within(mainFrame.y(), size.height(), top, bottom)},
            size};
}

std::optional<QPoint> MainClearOf(const QRect& mainFrame, const QRect& screen, const QRect& place) {
    if (!place.intersects(mainFrame)) return std::nullopt;
    const int x = place.x() - kGap - mainFrame.width();
    if (x < screen.x()) return std::nullopt;
    return QPoint(x, mainFrame.y());
}

QRect KeptOnScreen(const QRect& frame, const QRect& screen) {
    if (screen.contains(frame)) return frame;
    const QSize size = frame.size().boundedTo(screen.size());
    return {{Within(frame.x(), size.width(), screen.x(), screen.x() + screen.width()),
             Within(frame.y(), size.height(), screen.y(), screen.y() + screen.height())},
            size};
}

#pragma once
// Lengths of the 1920 x 1080 design scaled to the window: widths and font sizes by
// window width / 1920, the lengths a screen calls height-scaled by window height / 1080.
// Qt already applies the monitor's DPI; nothing here scales for DPI.
//
// Layouts compute positions in design units as doubles and round each cell boundary (edge,
// edgeRect), not each size, so neighbouring cells share their edges exactly.

#include <QObject>
#include <QRect>
#include <QSize>
#include <algorithm>
#include <cmath>

class QWidget;

namespace ui {

// Tells views that the window size, and so every scaled length, changed.
class ScreenNotifier : public QObject {
    Q_OBJECT
  signals:
    // Before any scaled length changes: views note what they show (a scroll position, the
    // focused item) to restore it under the new scale.
    void windowSizeAboutToChange(QSize oldSize, QSize newSize);
    void windowSizeChanged(QSize logicalSize);
};

class Screen {
  public:
    static void setWindowSize(QSize logicalSize);
    static QSize windowSize() { return size_; }
    // Follows the window's size from now on (the root window of the application).
    static void track(QWidget* window);
    static ScreenNotifier& notifier();

    static double w(double designUnits) { return designUnits * size_.width() / 1920.0; }
    static double h(double designUnits) { return designUnits * size_.height() / 1080.0; }
    static double sp(double designFontSize) { return w(designFontSize); }
    // Rounds a cell boundary, not a size, so neighbouring cells share their edges exactly.
    static int edge(double position) { return int(std::lround(position)); }

  private:
    static inline QSize size_{1280, 720};
};

inline double w(double designUnits) {
    return Screen::w(designUnits);
}
inline double h(double designUnits) {
    return Screen::h(designUnits);
}
inline double sp(double designFontSize) {
    return Screen::sp(designFontSize);
}

// The cell from (left, top) of the given size in logical pixels, with each edge rounded.
inline QRect edgeRect(double left, double top, double width, double height) {
    const int l = Screen::edge(left), t = Screen::edge(top);
    return QRect(l, t, Screen::edge(left + width) - l, Screen::edge(top + height) - t);
}

// A font pixel size for a design font size (at least 1 pixel).
inline int fontPixelSize(double designFontSize) {
    return std::max(1, Screen::edge(sp(designFontSize)));
}

}  // namespace ui

#pragma once
// Lengths of the 1920 x 1080 design scaled to the window: widths and font sizes by
// window width / 1920, the lengths a screen calls height-scaled by window height / 1080.
// Qt already applies the monitor's DPI; nothing here scales for DPI.

#include <QSize>
#include <cmath>

namespace ui {

class Screen {
public:
    static void setWindowSize(QSize logicalSize) { size_ = logicalSize; }
    static QSize windowSize() { return size_; }
    static double w(double designUnits) { return designUnits * size_.width() / 1920.0; }
    static double h(double designUnits) { return designUnits * size_.height() / 1080.0; }
    static double sp(double designFontSize) { return w(designFontSize); }
    // Rounds a cell boundary, not a size, so neighbouring cells share their edges exactly.
    static int edge(double position) { return int(std::lround(position)); }

private:
    static inline QSize size_{1280, 720};
};

inline double w(double designUnits) { return Screen::w(designUnits); }
inline double h(double designUnits) { return Screen::h(designUnits); }
inline double sp(double designFontSize) { return Screen::sp(designFontSize); }

}  // namespace ui

#pragma once
// The window's title strip lies over the top edge of every page and takes the pointer over most
// of its width (the title text, the drag area, the window's buttons). Pages keep their controls
// below its lower edge, which is in logical pixels whatever the window's scale.

#include <algorithm>
#include <cmath>

namespace views {

inline constexpr int kTitleStripBottom = 35;

// A control's top, in logical pixels from the window's top, moved down below the strip when the
// page's own placement would put it under the strip.
inline int belowTitleStrip(double top) {
    return std::max(int(std::lround(top)), kTitleStripBottom);
}

}  // namespace views

#pragma once
// The rows of the home list from row 3 on: the banner and the section rows of each feed kind,
// then the grouped recommended-for-you rows. Rows 0 to 2 (strip, top bar, inline tab bar) are the
// page's own.

#include "screens/tabbars_screen/common_home_screen_controller.h"

#include <QMap>
#include <QString>

class QWidget;

namespace home {

// Rows ahead of the grouped rows, by tab type; a type without an entry has no rows at all.
const QMap<QString, int>& baseRowCounts();

// Row 3: the feed's banner, keyed per feed kind (a new banner for every tab change).
QWidget* buildBanner(const HomeFeed& feed);
// Rows 4 and on, by the feed's kind. An index the feed has no row for gives an empty row.
QWidget* buildFeedRow(int index, const HomeFeed& feed);

// A row 1920 wide and designHeight (width-scaled) high with nothing in it; it follows the
// window's scale.
QWidget* emptyRow(double designHeight);

// The banner's key per feed kind (100001 main feed ... 100006 music videos).
int bannerKey(const HomeFeed& feed);

}  // namespace home

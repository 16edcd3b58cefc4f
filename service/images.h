// Images of the sample catalogue (posters, banners, star photos, album covers, avatars),
// painted by the service itself: a gradient of the item's own colour with its name on it.
#pragma once

#include "service/catalogue.h"

#include <cstdint>
#include <string>

namespace service {

// Pixel size of each image kind, or false for an unknown kind.
bool imageSize(const std::string& kind, int& width, int& height);

// JPEG bytes of one image (PNG where Qt has no JPEG writer). The caption is drawn only when the
// process has a QGuiApplication (text needs the font database); without one the image is the
// gradient alone.
std::string renderImage(const std::string& kind, int64_t id, const Text& caption);

}  // namespace service

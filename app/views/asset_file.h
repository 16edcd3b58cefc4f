#pragma once
// Files of the engine's asset folder ("data/assets" beside the host executable), named as the
// screens name them: "assets/images/update_bg.png", "assets/fonts/...".

#include <QString>

namespace assets {

// The start-up sets the folder the engine reports. Until then, and in programs without an engine
// (the tests), it is the first of "data/assets" beside the executable and "data/assets" beside
// the executable's folder (test programs run from a folder below the build's root) that exists.
void setAssetsDir(const QString& dir);
QString assetsDir();

// The absolute path of an asset key; a leading "assets/" is the folder itself.
QString assetFile(const QString& key);

}  // namespace assets

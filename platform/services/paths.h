#pragma once
// Where the application keeps its files: the user's documents directory (settings file, history
// database, downloaded installer), the user's config directory (the settings key) and the
// application's own cache folder under the temporary directory (image disk cache, download work
// files; the only folder the cache utility ever empties).
//
// Tests point all of them at a scratch folder with useTestRoot() so nothing touches the real home.

#include <QString>

namespace services::paths {

// The user's documents directory (created when missing). Never empty.
QString documentsDir();
// The application's folder inside the user's config directory (created when missing, 0700).
QString configDir();

// The application's own folder under the temporary directory: created 0700 when missing, and
// handed out only when it is a real directory (not a link) owned by this user with no access for
// anyone else. Empty when no such folder can be had; callers then work without a cache folder.
QString cacheDir();

// Overrides, for tests. An empty text restores the platform's location.
void setDocumentsDir(const QString& dir);
void setConfigDir(const QString& dir);
void setTempRoot(const QString& dir);  // the folder in which cacheDir() makes its own folder
// All three under root: root/documents, root/config, root/tmp.
void useTestRoot(const QString& root);

}  // namespace services::paths

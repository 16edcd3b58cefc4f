#pragma once
// The screens' access to the watch history. They find the one AppDb in the registry.
//
// A star, an album and a title may share one numeric id; each keeps its own row: an opening is
// matched by vid and kind together, and the title lookups skip star and album rows.

#include "db/video.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// "movie" 1, "tv" 2, "comic" 3, "mtv" 5, "tvshow" 10, "star" 7, "toplam" 8; anything else 0.
int historyKindCode(const QString& kindName);

// Records an opening of a title, star ("star") or album ("toplam"). Finishes once the rows of
// that vid and kind have been read; the write it starts then is not awaited (and its failure
// reaches no one). Callers need not wait for it.
QCoro::Task<> saveVideo(QDateTime createdAt, std::optional<QString> thumb,
                        std::optional<QString> title, QString kindName, int64_t vid);

// The history row of a title, or none. A database that cannot be read also answers none (with a
// console line): a broken history must not stand between the viewer and the player.
QCoro::Task<std::optional<Video>> getVideoInfo(int64_t vid);

// Stores the native player's progress on the title's row; without a row nothing is written.
// Not awaited by its caller.
QCoro::Task<> updateVideoProgress(int64_t vid, int64_t lastIndex, int64_t position);

#pragma once
// The navigation helpers: every screen opens the next one through these, never by pushing a
// route itself. None of them waits for the opened page or returns a result.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <utility>

class QWidget;
struct Video;
struct VideoDetailEntity;
namespace kit {
class Navigator;
class Route;
}  // namespace kit

// The route that shows page as its content, and the navigator whose stack holds it: the
// application's, else the one the focus layer follows; nulls while no route shows it.
std::pair<kit::Navigator*, kit::Route*> routeShowing(const QWidget* page);

void openMovieDetailPage(qint64 id);
void openStarShowPage(qint64 id);
void openToplamShowPage(qint64 id);
// "startmp" a star, "specialtmp" an album, anything else a title; an id that is not a decimal
// integer opens nothing.
void goToPageByActionType(const QString& actionType, const QString& id);
void goToAllCategory();
// 200 ms later presets the category filters (no clearAll) and opens the category page.
void getToAll(int type, qint64 id);
// Fetches the signature and the title's history row, then opens the player.
QCoro::Task<> goToPlayerPage();

// The position to resume the current episode from, in seconds; 0 means from the start.
qint64 resumePosition(const std::optional<Video>& row, qint64 currentIndex,
                      const VideoDetailEntity& detail);

#pragma once
// Makes the player's libVLC instance while the viewer reads the home page: once it has been left
// alone for kQuietMs (no key, no click, no request of the service or of a picture in flight or
// ended meanwhile), so that neither the viewer's keys nor the page's own loading ever wait for
// it. The first Play then finds libVLC made. Time is the kit's.

#include "kit/time.h"
#include "plugins/media_player/media_kit.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

class PlayerWarmUp : public QObject {
  public:
    static constexpr qint64 kQuietMs = 5000;

    // Watches while page lives, and runs warm (once) after the quiet; the quiet counts only
    // while page is on top of the stack.
    explicit PlayerWarmUp(QWidget* page, std::function<void()> warm = media::warmUp);
    ~PlayerWarmUp() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void restart();
    void quietEnough();

    QPointer<QWidget> page_;
    std::function<void()> warm_;
    kit::Timer timer_;
    bool done_ = false;
};

#pragma once
// A backend that decodes nothing: it records what the player asked of it, and the test reports
// positions, playback and dimensions through the player by hand.

#include "plugins/media_player/media_kit.h"

#include <QStringList>

#include <utility>

namespace player_test {

// A texture whose frames the test brings: a paint shows the newest again, or a new one.
struct ScriptedTexture : media::Texture {
    bool newFrame = false;
    QSize frameSize() const override { return {16, 9}; }
    bool paint(QPainter&, const QRectF&) override {
        ++painted_;
        if (std::exchange(newFrame, false)) ++shown_;
        return true;
    }
};

struct ScriptedBackend : media::MediaBackend {
    QStringList calls;
    bool refuseOpen = false;
    QSize displayBox;          // the newest box the player passed on
    quint64 bytes = 0;         // what the medium's hosts sent so far
    bool asking = false;       // a host that failed a request is being asked again
    bool drawsFrames = false;  // before the texture is made: frames come through texture
    ScriptedTexture texture;

    media::Texture* makeTexture() override { return drawsFrames ? &texture : nullptr; }
    quint64 receivedBytes() const override { return bytes; }
    bool askingAgain() const override { return asking; }

    bool open(const QString& address) override {
        calls << QStringLiteral("open ") + address;
        return !refuseOpen;
    }
    void play() override {
        calls << QStringLiteral("play");
        player_->reportPlaying(true);
    }
    void pause() override {
        calls << QStringLiteral("pause");
        player_->reportPlaying(false);
    }
    void stop() override {
        calls << QStringLiteral("stop");
        player_->reportPlaying(false);
    }
    void seek(media::Duration position) override {
        calls << QStringLiteral("seek %1").arg(position.count() / 1000);
    }
    void setVolume(double volume) override { calls << QStringLiteral("volume %1").arg(volume); }
    void release() override { calls << QStringLiteral("release"); }
    void setDisplayBox(QSize box) override { displayBox = box; }
};

// A player over a scripted backend; backend points into it.
inline std::unique_ptr<media::MediaPlayer> scriptedPlayer(ScriptedBackend** backend) {
    auto owned = std::make_unique<ScriptedBackend>();
    *backend = owned.get();
    return std::make_unique<media::MediaPlayer>(1, QSize(2880, 1620), true, std::move(owned));
}

}  // namespace player_test

/*
 * Paints one catalogue picture in memory and returns it as an encoded file. renderImage asks
 * imageSize for the dimensions and returns an empty string for an unknown kind; otherwise it fills
 * a gradient, adds a translucent circle and, where text is possible, the caption with the id
 * beneath it. No state is kept between calls.
 */
#include "service/images.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace service {

// Leaves width and height untouched when it returns false.
bool imageSize(const std::string& kind, int& width, int& height) {
    struct Size {
        const char* kind;
        int w, h;
    };
    static const Size sizes[] = {
        {"poster", 300, 420}, {"wide", 480, 270},  {"banner", 1920, 420},
        {"star", 300, 300},   {"album", 546, 284}, {"avatar", 160, 160},
    };
    for (const Size& s : sizes)
        if (kind == s.kind) {
            width = s.w;
            height = s.h;
            return true;
        }
    return false;
}

std::string renderImage(const std::string& kind, int64_t id, const Text& caption) {
    int w = 0, h = 0;
    if (!imageSize(kind, w, h)) return {};
    QImage image(w, h, QImage::Format_RGB32);
    // The factor moves neighbouring ids 47 degrees apart: id 1003 gives hue 341, and the second
    // stop wraps round to 41.
    const int hue = static_cast<int>((id * 47) % 360);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor::fromHsv(hue, 170, 200));
    g.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 200, 70));
    p.fillRect(image.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QPointF(w * 0.8, h * 0.25), h * 0.35, h * 0.35);

    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QFont font(QStringList{QStringLiteral("UKIJ Tuz"), QStringLiteral("WenQuanYi Micro Hei")});
        // The smaller bound wins, but never below 14: a banner takes 420 / 6 = 70, an avatar's 160
        // / 12 = 13 becomes 14.
        font.setPixelSize(std::max(14, std::min(w / 12, h / 6)));
        p.setFont(font);
        p.setPen(Qt::white);
        const QString text = QString::fromStdString(caption.ug) + QLatin1Char('\n') +
                             QString::fromStdString(caption.zh) + QLatin1Char('\n') +
                             QString::number(id);
        p.drawText(image.rect().adjusted(w / 20, h / 20, -w / 20, -h / 20),
                   Qt::AlignCenter | Qt::TextWordWrap, text);
    }
    p.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG is built into Qt; JPEG needs its image plugin, which a stripped install may lack.
    if (!image.save(&buffer, "JPEG", 85)) {
        // Drops what the failed attempt may have written and rewinds, so the PNG starts at byte 0.
        bytes.clear();
        buffer.seek(0);
        image.save(&buffer, "PNG");
    }
    return bytes.toStdString();
}

}  // namespace service

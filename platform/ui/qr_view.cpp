/*
 * Turns a text into a QR matrix with libqrencode and paints it in whole device pixels on white.
 * setText() encodes once and keeps the matrix for paintEvent(), while render() encodes on each
 * call; both draw through paintMatrix(). Without an encoder the matrix stays empty and the square
 * stays white.
 */
#include "ui/qr_view.h"

#include "kit/late_library.h"

#include <qrencode.h>
#include <QLoggingCategory>
#include <QPainter>

#include <memory>

namespace ui {

namespace {
Q_LOGGING_CATEGORY(lcQr, "velmor.ui.qr", QtWarningMsg)

// libqrencode is loaded at the first code, not with the program (kit::LateLibrary): few viewers
// open a page that shows one, and the start need not map it.
struct QrEncoder {
    decltype(&QRcode_encodeString8bit) encode = nullptr;
    decltype(&QRcode_free) free = nullptr;
};

const QrEncoder& qrEncoder() {
    static const QrEncoder encoder = [] {
        kit::LateLibrary library(QStringLiteral("qrencode"), 4);
        QrEncoder e;
        const bool complete = library.bind(e.encode, "QRcode_encodeString8bit") &&
                              library.bind(e.free, "QRcode_free");
        if (!complete) {
            qCWarning(lcQr).noquote() << "no QR encoder:" << library.errorString();
            // Both functions or neither: a non-null encode then means that free can be called too.
            return QrEncoder{};
        }
        return e;
    }();
    return encoder;
}

struct QrCodeFree {
    void operator()(QRcode* code) const { qrEncoder().free(code); }
};
using QrCodePtr = std::unique_ptr<QRcode, QrCodeFree>;

// Paints the matrix into the square target (device pixels) on white.
void paintMatrix(QPainter& p, const QrMatrix& m, const QRect& target) {
    p.fillRect(target, Qt::white);
    if (m.size == 0) return;
    const int total = m.size + 2 * QrView::kQuietZone;
    // Integer division keeps modules whole and leaves the remainder to the margins: size 21 in a
    // 300 pixel target gives total 29, module 10 and drawn 290, so the first module starts at 5 +
    // 40 = 45.
    const int module = target.width() / total;
    if (module < 1) return;
    const int drawn = module * total;
    const int x0 = target.x() + (target.width() - drawn) / 2 + module * QrView::kQuietZone;
    const int y0 = target.y() + (target.height() - drawn) / 2 + module * QrView::kQuietZone;
    for (int y = 0; y < m.size; ++y)
        for (int x = 0; x < m.size; ++x)
            if (m.dark(x, y))
                p.fillRect(x0 + x * module, y0 + y * module, module, module, Qt::black);
}
}  // namespace

QrView::QrView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // Qt does not clear the background for this widget, so paintEvent() must fill the whole rect
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QrView::setText(const QString& text) {
    // A non-empty text that gave no matrix is tried again even if unchanged.
    if (text == text_ && (text.isEmpty() || matrix_.size > 0)) return;
    text_ = text;
    matrix_ = encode(text);
    update();
}

QrMatrix QrView::encode(const QString& text) {
    QrMatrix m;
    if (text.isEmpty()) return m;
    const QrEncoder& encoder = qrEncoder();
    if (!encoder.encode) return m;
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the smallest version that fits; a text too long for a code
    // gives null.
    QrCodePtr code(encoder.encode(utf8.constData(), 0, QR_ECLEVEL_M));
    if (!code) return m;
    m.size = code->width;
    m.modules.resize(size_t(m.size) * size_t(m.size));
    // Only the lowest bit of a module's byte is its colour.
    for (size_t i = 0; i < m.modules.size(); ++i) m.modules[i] = (code->data[i] & 1) != 0;
    return m;
}

QImage QrView::render(const QString& text, int side) {
    QImage image(qMax(1, side), qMax(1, side), QImage::Format_RGB32);
    QPainter p(&image);
    paintMatrix(p, encode(text), image.rect());
    return image;
}

void QrView::paintEvent(QPaintEvent*) {
    // Whole device pixels: paint unscaled at the device pixel ratio.
    const qreal dpr = devicePixelRatioF();
    const int side = int(qMin(width(), height()) * dpr);
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (side <= 0) return;
    p.save();
    p.scale(1 / dpr, 1 / dpr);
    const QRect target(int((width() * dpr - side) / 2), int((height() * dpr - side) / 2), side,
                       side);
    paintMatrix(p, matrix_, target);
    p.restore();
}

}  // namespace ui

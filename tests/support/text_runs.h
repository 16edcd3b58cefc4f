#pragma once
// What a view's painting puts on screen as text, in visual order: a paint device whose engine
// keeps every run of glyphs the painter hands it (its characters, its direction, where it
// stands) and draws nothing. The layout is the view's own, so the order is what a viewer reads,
// without comparing pixels.
//
// Runs on one baseline make a line; a line's visual text is its runs from left to right, the
// characters of a right-to-left run reversed. A test judges it against the visual text it
// expects, not against the logical string.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTextItem>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace support {

struct TextRun {
    QString text;  // in logical order
    bool rightToLeft = false;
    double left = 0, right = 0, baseline = 0;  // in the device's coordinates
};

// The runs of one baseline, left to right.
struct TextLine {
    std::vector<TextRun> runs;
    double baseline = 0;
    double left() const { return runs.empty() ? 0 : runs.front().left; }
    double right() const {
        double r = 0;
        for (const TextRun& run : runs) r = std::max(r, run.right);
        return r;
    }
    // The characters as they stand from left to right.
    QString visual() const {
        QString out;
        for (const TextRun& run : runs) {
            QString t = run.text;
            if (run.rightToLeft) std::reverse(t.begin(), t.end());
            out += t;
        }
        return out;
    }
};

class TextRecorder : public QPaintDevice {
  public:
    TextRecorder(QSize size) : size_(size), engine_(this) {}
    ~TextRecorder() override {
        // A painter still open on the device ends before the engine goes.
        if (engine_.isActive()) qWarning("a painter is still open on the text recorder");
    }

    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&engine_); }
    const std::vector<TextRun>& runs() const { return runs_; }
    void clear() { runs_.clear(); }

    // Renders the widget and its children, as the screen would show them.
    void record(QWidget* widget) {
        runs_.clear();
        widget->render(this, QPoint(), QRegion(), QWidget::DrawChildren);
    }

    // The lines whose runs lie inside box (device coordinates), top to bottom.
    std::vector<TextLine> lines(const QRectF& box = QRectF()) const {
        std::map<long, TextLine> byBaseline;
        for (const TextRun& run : runs_) {
            if (!box.isNull() && !box.adjusted(-1, -1, 1, 1)
                                      .contains(QPointF((run.left + run.right) / 2, run.baseline)))
                continue;
            TextLine& line = byBaseline[std::lround(run.baseline * 4)];
            line.baseline = run.baseline;
            line.runs.push_back(run);
        }
        std::vector<TextLine> out;
        for (auto& [key, line] : byBaseline) {
            std::stable_sort(line.runs.begin(), line.runs.end(),
                             [](const TextRun& a, const TextRun& b) { return a.left < b.left; });
            out.push_back(std::move(line));
        }
        return out;
    }
    QStringList visualLines(const QRectF& box = QRectF()) const {
        QStringList out;
        for (const TextLine& line : lines(box)) out << line.visual();
        return out;
    }

  protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmWidthMM:
                return size_.width() * 254 / 960;
            case PdmHeightMM:
                return size_.height() * 254 / 960;
            case PdmNumColors:
                return 0x7FFFFFFF;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

  private:
    class Engine : public QPaintEngine {
      public:
        explicit Engine(TextRecorder* owner) : QPaintEngine(AllFeatures), owner_(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & DirtyTransform) transform_ = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            const QString text = item.text();
            if (text.isEmpty()) return;
            const QPointF a = transform_.map(p);
            const QPointF b = transform_.map(p + QPointF(item.width(), 0));
            owner_->runs_.push_back({text, bool(item.renderFlags() & QTextItem::RightToLeft),
                                     std::min(a.x(), b.x()), std::max(a.x(), b.x()), a.y()});
        }
        // Everything else is drawn to nowhere.
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&,
                       Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}

      private:
        TextRecorder* owner_;
        QTransform transform_;
    };

    QSize size_;
    std::vector<TextRun> runs_;
    Engine engine_;
};

// The characters of s from last to first: how a right-to-left run of s stands on screen.
inline QString reversed(QString s) {
    std::reverse(s.begin(), s.end());
    return s;
}

}  // namespace support

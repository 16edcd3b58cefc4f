/*
 * Two levels of scroll views build their content on demand: the page's vertical list asks makeRow
 * for a row, and that row's strip asks its own builder for each card. A card is a short-lived
 * view, while the focus node behind it comes from a DemoNodes object that the page only borrows.
 * Building the same row and column again therefore meets the same node. Row geometry is handled
 * without a Qt layout: an event filter on the row resizes the title and the strip.
 */
#pragma once
// A page of test rows for the focus layer: a vertical list of titled rows, each row a
// right-to-left strip of cards that grow from 0.97 to 1.0 and take a gold frame when focused.
// Used by the demo window and by the benchmark.

#include "ui/focus/focus_manager.h"
#include "ui/focus/focusable_widget.h"
#include "ui/scroll/scroll_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <map>

namespace demo {

inline const QColor kGold(0xFF, 0xC8, 0x01);

class DemoCard : public ui::FocusableWidget {
  public:
    DemoCard(ui::FocusNode* node, const QString& text, QSize size)
        : FocusableWidget(node), text_(text) {
        setFixedSize(size);
        // A card that is already focused when built starts at full size instead of growing into
        // it.
        setPaintScale(isFocused() ? 1.0 : 0.97);
        scale_ = new QVariantAnimation(this);
        scale_->setDuration(100);
        scale_->setEasingCurve(ui::easingCurve(ui::ScrollCurve::EaseInOut));
        connect(scale_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { setPaintScale(v.toDouble()); });
    }

  protected:
    void onFocusChanged(bool focused) override {
        // start() does nothing on a running animation, so it is stopped first. Starting from the
        // current scale keeps a reversal smooth: focus lost at 0.985 shrinks from 0.985 to 0.97.
        scale_->stop();
        scale_->setStartValue(paintScale());
        scale_->setEndValue(focused ? 1.0 : 0.97);
        scale_->start();
        // The frame and the text colour switch at once with focus, independently of the animated
        // scale.
        update();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = paintScale();
        // Scales about the centre, not the top left corner: at 0.97 a 200 px wide card is drawn
        // 194 px wide, with 3 px free on each side.
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(s, s);
        p.translate(-width() / 2.0, -height() / 2.0);
        // The 5 px pen reaches 2.5 px outside the path, so an inset of 3 keeps the frame inside
        // the widget at full scale.
        const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        p.fillPath(path, QColor(0x2A, 0x2E, 0x3A));
        if (isFocused()) p.strokePath(path, QPen(kGold, 5));
        p.setPen(isFocused() ? kGold : QColor(0xDD, 0xDD, 0xDD));
        QFont f = font();
        f.setPixelSize(22);
        p.setFont(f);
        p.drawText(box, Qt::AlignCenter, text_);
    }

  private:
    QString text_;
    QVariantAnimation* scale_;
};

// Nodes kept by the page's owner, as a controller keeps them: rows come back with their nodes.
class DemoNodes : public QObject {
  public:
    ui::FocusNode* node(int row, int col) {
        // A missing key is inserted as a null pointer and filled through the reference. Nodes are
        // never removed here; they go with this object, their parent.
        auto& n = nodes_[{row, col}];
        if (!n) n = new ui::FocusNode(QString("%1-%2").arg(row).arg(col), this);
        return n;
    }

  private:
    std::map<std::pair<int, int>, ui::FocusNode*> nodes_;
};

struct DemoOptions {
    int rows = 12;
    int cards = 15;
    bool lazyRows = true;     // rows built while they are within the list's built range
    double stripCache = 300;  // how far beyond a strip's edges its cards stay built
    QSize card{200, 250};
};

class DemoPage : public QWidget {
  public:
    DemoPage(DemoNodes* nodes, DemoOptions options) : nodes_(nodes), options_(options) {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(0x10, 0x12, 0x1A));
        setPalette(pal);
        list_ = new ui::ScrollView(ui::AxisDirection::Down, this);
        list_->setPadding(QMarginsF(40, 30, 40, 30));
        list_->setSpacing(10);
        list_->setCacheExtent(600);
        // Must equal the fixed height set in makeRow, because the list is told this height
        // separately from the row itself. With the default card it is 250 + 60 = 310.
        const int rowHeight = options_.card.height() + 60;
        if (options_.lazyRows) {
            list_->setItemBuilder([rowHeight](int, double) { return double(rowHeight); },
                                  [this](int r) { return makeRow(r); });
            list_->setItemCount(options_.rows);
        } else {
            // Builds every row up front; the strips inside still build their cards through their
            // own builders.
            for (int r = 0; r < options_.rows; ++r) list_->addWidget(makeRow(r));
        }
    }
    ui::ScrollView* list() const { return list_; }

  protected:
    void resizeEvent(QResizeEvent*) override { list_->setGeometry(rect()); }

  private:
    // Returns a row without a parent, for the list to take. Everything made inside is a child of
    // the row and is deleted with it.
    QWidget* makeRow(int r) {
        auto* row = new QWidget;
        row->setFixedHeight(options_.card.height() + 60);
        auto* title = new TitleStrip(QString("Row %1").arg(r + 1), row);
        // The width is provisional: the row's first resize sets the real one.
        title->setGeometry(0, 0, 10000, 50);
        auto* strip = new ui::ScrollView(ui::AxisDirection::Left, row);
        strip->setSpacing(16);
        strip->setCacheExtent(options_.stripCache);
        strip->setItemBuilder([this](int, double) { return double(options_.card.width()); },
                              [this, r](int c) {
                                  // Nodes are keyed from zero and the text counts from one: r = 0,
                                  // c = 2 gives node "0-2" and the text "1 · 3".
                                  return new DemoCard(nodes_->node(r, c),
                                                      QString("%1 · %2").arg(r + 1).arg(c + 1),
                                                      options_.card);
                              });
        strip->setItemCount(options_.cards);
        auto* layout = new RowLayoutHelper(row, title, strip);
        Q_UNUSED(layout);
        return row;
    }

    // The title across the top of a row, drawn right-aligned for a right-to-left row.
    class TitleStrip : public QWidget {
      public:
        TitleStrip(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {}

      protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setPen(Qt::white);
            QFont f = font();
            f.setPixelSize(26);
            p.setFont(f);
            // Without AlignAbsolute, Qt would mirror AlignRight to the left under a right-to-left
            // layout direction.
            p.drawText(rect().adjusted(0, 0, -8, 0),
                       Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, text_);
        }

      private:
        QString text_;
    };

    // Keeps the title and the strip as wide as their row.
    class RowLayoutHelper : public QObject {
      public:
        RowLayoutHelper(QWidget* row, QWidget* title, QWidget* strip)
            : QObject(row), row_(row), title_(title), strip_(strip) {
            row->installEventFilter(this);
        }
        bool eventFilter(QObject* o, QEvent* e) override {
            if (o == row_ && e->type() == QEvent::Resize) {
                title_->setGeometry(0, 0, row_->width(), 50);
                // The strip starts 5 px below the 50 px title. In a 310 px row it gets 255 px,
                // enough for a 250 px card.
                strip_->setGeometry(0, 55, row_->width(), row_->height() - 55);
            }
            // The event is only observed, so the row still handles its own resize.
            return false;
        }

      private:
        QWidget* row_;
        QWidget* title_;
        QWidget* strip_;
    };

    DemoNodes* nodes_;
    DemoOptions options_;
    ui::ScrollView* list_;
};

}  // namespace demo

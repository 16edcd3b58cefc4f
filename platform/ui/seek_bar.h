#pragma once
// A seek bar: a thin bar with a draggable thumb between two time labels, the position on the
// left and the total length on the right. Position reports (setProgress) move the thumb except
// while it is being dragged; releasing a drag, or a tap on the bar, asks to seek there.
//
// Given a focus node, the bar can hold the focus like a button: it then rings its thumb, and its
// owner steps it by keys (stepBy) as a focused slider steps.

#include "ui/focus/focusable_widget.h"

#include <QColor>
#include <chrono>

namespace ui {

struct SeekBarStyle {
    double barHeight = 5;
    double thumbRadius = 10;
    double thumbGlowRadius = 30;
    QColor baseBarColor = QColor(255, 255, 255, 0x3D);
    QColor progressBarColor = QColor(0x21, 0x96, 0xF3);
    QColor thumbColor = QColor(0x21, 0x96, 0xF3);
    QColor thumbGlowColor = QColor(0x21, 0x96, 0xF3, 0x33);
    QColor labelColor = Qt::white;
    bool roundedCaps = true;
    double labelPixelSize = 14;
    double labelSpacing = 0;            // between a label and the bar
    QColor focusRingColor = Qt::white;  // around the thumb while focused
};

class SeekBar : public FocusableWidget {
    Q_OBJECT
  public:
    using Duration = std::chrono::microseconds;

    explicit SeekBar(SeekBarStyle style = {}, QWidget* parent = nullptr);

    void setProgress(Duration progress);
    void setTotal(Duration total);
    Duration progress() const { return progress_; }
    Duration total() const { return total_; }
    bool isDragging() const { return dragging_; }
    // Where the thumb is drawn: the drag position while dragging, else the progress.
    Duration thumbPosition() const;
    // The bar's extent in the widget, between the labels.
    QRectF barRect() const;
    // Moves the thumb by delta, kept within the known length, and asks to seek there. Nothing
    // while the length is unknown (zero) or a drag runs. Returns whether it asked.
    bool stepBy(Duration delta);

    // "m:ss", or "h:mm:ss" from an hour on.
    static QString formatTime(Duration value);

    QSize sizeHint() const override;

  signals:
    void seekRequested(std::chrono::microseconds position);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    Duration positionAt(double x) const;
    double labelWidth() const;

    SeekBarStyle style_;
    Duration progress_{0};
    Duration total_{0};
    Duration dragPosition_{0};
    bool dragging_ = false;
};

}  // namespace ui

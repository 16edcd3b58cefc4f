#pragma once
// The plain buttons of the focus test pages: a surface that takes its focus colour while its node
// has the focus, showing one centred text. Pressing one does nothing.

#include "ui/focus/focusable_widget.h"

#include <QColor>
#include <QFont>
#include <QSizeF>

struct TestPageButtonStyle {
    QColor box = Qt::transparent;  // drawn over the whole widget, under the surface
    QColor surface;
    QColor focus;
    QSizeF surfaceSize;  // centred, at most the widget; empty fills the widget
    double radius = 0;   // logical pixels
    QFont font;
    QColor text = Qt::black;
};

class TestPageButton : public ui::FocusableWidget {
    Q_OBJECT
  public:
    TestPageButton(QString text, TestPageButtonStyle style, ui::FocusNode* node,
                   QWidget* parent = nullptr);

    QString text() const { return text_; }
    // The size of the text alone (buttons that wrap their text).
    QSize textSize() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    TestPageButtonStyle style_;
};

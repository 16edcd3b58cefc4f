#pragma once
// The description sheet of a title: a full-window dark sheet with, from the top of its
// centred 1600 x 600 (h) panel, the title, the subtitle, the content (justified, right to left;
// every "&nbsp;" of it shown as one space) and the translated "قايتىش" button, which has the
// focus and goes back one route. The texts are the service's plain text. A tap outside the panel
// closes nothing.

#include <QWidget>

class SheetButton;

void ShowMovieDetailDescriptionDialog(const QString& title, const QString& content,
                                      const QString& subtitle);

class DescriptionSheet : public QWidget {
    Q_OBJECT
  public:
    DescriptionSheet(QString title, QString content, QString subtitle, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QString content() const { return content_; }
    QString subtitle() const { return subtitle_; }
    SheetButton* backButton() const { return back_; }
    QRectF panel() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Layout {
        double titleTop, subtitleTop, contentTop, contentHeight, buttonTop;
    };
    Layout layout() const;
    void layoutButton();

    QString title_;
    QString content_;
    QString subtitle_;
    SheetButton* back_;
};

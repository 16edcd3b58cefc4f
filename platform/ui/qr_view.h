#pragma once
// A QR code drawn from a text: error correction level M, a quiet zone of 4 modules, every module
// a whole number of device pixels (a fractional module would blur the edges a scanner reads).
// An empty text, or one the encoder refuses, draws a blank (white) square.

#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

namespace ui {

// The module matrix of a text, row by row (true = dark), without the quiet zone; empty when
// there is nothing to encode.
struct QrMatrix {
    int size = 0;
    std::vector<bool> modules;
    bool dark(int x, int y) const { return modules[size_t(y) * size_t(size) + size_t(x)]; }
};

class QrView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kQuietZone = 4;

    explicit QrView(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }

    static QrMatrix encode(const QString& text);
    // The code in a square of at most side pixels: modules of floor(side / (size + 8)) pixels,
    // centred on white. A blank square when there is nothing to draw or no whole pixel fits.
    static QImage render(const QString& text, int side);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    QrMatrix matrix_;
};

}  // namespace ui

#pragma once
// Stands in for a screen that is not built yet: shows its class name.

#include <QWidget>

class PlaceholderPage : public QWidget {
    Q_OBJECT
  public:
    explicit PlaceholderPage(QString className, QWidget* parent = nullptr);
    QString className() const { return className_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString className_;
};

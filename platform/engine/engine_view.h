#pragma once
// The engine's view: the widget the host puts into its window and the application fills.

#include <QPointer>
#include <QWidget>

namespace engine {

class EngineView : public QWidget {
    Q_OBJECT
  public:
    explicit EngineView(QWidget* parent = nullptr);

    // The application's root: it fills the view and takes the keyboard focus the view is given.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPointer<QWidget> content_;
};

}  // namespace engine

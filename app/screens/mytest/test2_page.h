#pragma once
// "/test2": two buttons under the standard traversal that report their focus changes.

#include <QWidget>

class TestPageButton;

class Test2Page : public QWidget {
    Q_OBJECT
  public:
    explicit Test2Page(QWidget* parent = nullptr);

    void thisIsFirstFunction(bool focused);
    void thisIsSecondFunction(bool focused);

    TestPageButton* firstButton() const { return first_; }
    TestPageButton* secondButton() const { return second_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    TestPageButton* first_;
    TestPageButton* second_;
};

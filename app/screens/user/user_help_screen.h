#pragma once
// The help pages: "/user-help" lists the topics' titles, "/user-help-detail" shows one topic,
// whose title and text arrive as the route's arguments {"content": ..., "title": ...}.
//
// Topic texts come from the service and are plain text: markup shows as written.

#include "models/user_help_entity.h"

#include "ui/focus/focus_types.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>
#include <vector>

namespace ui {
class FocusNode;
class ScrollView;
class ScrollController;
}  // namespace ui
class QLabel;

class UserHelpState : public QObject {
    Q_OBJECT
  public:
    explicit UserHelpState(QObject* parent = nullptr);

    std::vector<UserHelpData> helpItems;
    std::map<int, bool> itemFocus;
    // The rows' nodes, kept while the page lives so a rebuilt row keeps the focus.
    std::map<int, ui::FocusNode*> rowNodes;

    void initState();
    QCoro::Task<> getHelp();
    ui::FocusNode* rowNode(int index);

  signals:
    void changed();
};

class UserHelpScreen : public QWidget {
    Q_OBJECT
  public:
    explicit UserHelpScreen(QWidget* parent = nullptr);
    UserHelpState* state() const { return state_; }
    ui::ScrollView* list() const { return list_; }

    // The arguments the topic page reads.
    static QVariantMap topicArguments(const UserHelpData& topic);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void getScreenMainView();
    QWidget* buildRow(int index);
    void layoutChildren();

    UserHelpState* state_;
    QWidget* back_ = nullptr;
    ui::ScrollView* list_ = nullptr;
};

class UserHelpDetailScreenState : public QObject {
    Q_OBJECT
  public:
    static constexpr double kStep = 400;  // design units
    static constexpr int kScrollMs = 300;
    static constexpr int kAndroidUp = 19;
    static constexpr int kAndroidDown = 20;

    explicit UserHelpDetailScreenState(QObject* parent = nullptr);

    QString topicTitle;
    QString topicContent;
    ui::FocusNode* keyFocusNode;
    ui::ScrollController* scrollController;

    void initState(const QVariant& arguments);
    // Android's up and down codes scroll by a step; the desktop's Up and Down do the same, so a
    // long topic can be read by keys on every host.
    void onKey(const ui::RawKeyEvent& event);
};

class UserHelpDetailScreen : public QWidget {
    Q_OBJECT
  public:
    explicit UserHelpDetailScreen(QWidget* parent = nullptr);
    UserHelpDetailScreenState* state() const { return state_; }
    ui::ScrollView* list() const { return list_; }
    QLabel* content() const { return content_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void getScreenMainView();
    void layoutChildren();

    UserHelpDetailScreenState* state_;
    QWidget* back_ = nullptr;
    ui::ScrollView* list_ = nullptr;
    QLabel* content_ = nullptr;
};

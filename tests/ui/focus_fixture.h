#pragma once
// A window with a navigator bound to the focus manager, pages built from code, and keys sent to
// the window as the platform sends them.

#include "test_driver.h"

#include "kit/navigator.h"
#include "ui/focus/focusable_widget.h"
#include "ui/scroll/scroll_view.h"

#include <QApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

namespace fixture {

// A fixed-size focusable box that counts its activations.
class Card : public ui::FocusableWidget {
  public:
    Card(ui::FocusNode* node, QSize size, QWidget* parent = nullptr)
        : FocusableWidget(node, parent) {
        setFixedSize(size);
        if (node && !node->onActivate) node->onActivate = [this] { ++activations; };
    }
    int activations = 0;
};

// Owner-kept nodes, labelled, as a controller keeps them.
class Nodes : public QObject {
  public:
    ui::FocusNode* operator[](const QString& label) {
        for (ui::FocusNode* n : list) {
            if (n->debugLabel() == label) return n;
        }
        auto* n = new ui::FocusNode(label, this);
        list.append(n);
        return n;
    }
    QList<ui::FocusNode*> list;
};

inline kit::RouteDef route(const QString& name, std::function<QWidget*()> page) {
    return kit::RouteDef{name, std::move(page), {}};
}

inline QStringList labels(const QList<ui::FocusNode*>& nodes) {
    QStringList out;
    for (ui::FocusNode* n : nodes) out << n->debugLabel();
    return out;
}

using support::primaryLabel;

struct App : support::Driver {
    std::unique_ptr<QWidget> root;
    kit::Navigator* nav = nullptr;

    explicit App(std::vector<kit::RouteDef> routes, QSize size = QSize(1280, 720)) {
        root = std::make_unique<QWidget>();
        window = root.get();
        root->resize(size);
        nav = new kit::Navigator(root.get());
        nav->setHost(root.get());
        nav->setRoutes(std::move(routes));
        ui::FocusManager::instance().bind(root.get(), nav);
        root->show();
    }
    ~App() {
        ui::FocusManager::instance().unbind();
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    kit::Route* start(const QString& name = QStringLiteral("/")) {
        kit::Route* r = nav->start(name);
        QCoreApplication::processEvents();
        return r;
    }
    // A key press and release through the window, as the platform delivers them; the tests
    // settle when they mean to.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { keyClick(k, mods); }
    // A key press delivered to the window's focus widget with no event-loop turn around it, as
    // queued key repeats arrive.
    void press(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : root.get();
        QApplication::sendEvent(target, &e);
    }
    // One turn: the focus tests look at what one event has done before the work it posts.
    static void settle() { support::settle(1); }
};

}  // namespace fixture

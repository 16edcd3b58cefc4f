#pragma once
// A small builder of focus-tree geometry for the policy tables: nodes in tree order, each with
// its rectangle, its scrollable view and tag.

#include "tools/traversal_policy_core.h"

#include <QTest>

namespace policy_test {

using traversal::Alignment;
using traversal::Axis;
using traversal::Direction;
using traversal::EnsureVisible;
using traversal::Input;
using traversal::Node;
using traversal::Outcome;

inline Node n(int id, double x, double y, double w, double h) {
    Node node;
    node.id = id;
    node.rect = QRectF(x, y, w, h);
    return node;
}
inline Node in(Node node, int scroll, Axis axis) {
    node.scroll = scroll;
    node.axis = axis;
    return node;
}
// node lies in a list of its own inside the list `outer`, which shows viewport of it.
inline Node inside(Node node, int outer, QRectF viewport) {
    node.outerScrolls.push_back(outer);
    node.viewport = viewport;
    return node;
}
inline Node tagged(Node node, const char* tag, const QString& index = QStringLiteral("0")) {
    node.isMyFocusNode = true;
    node.tag = QString::fromUtf8(tag);
    node.index = index;
    return node;
}

constexpr int kScope = -1;

struct Scene {
    std::vector<Node> nodes;
    std::optional<QString> currentType;
    double windowHeight = 1080.0;

    Scene(std::initializer_list<Node> list) : nodes(list) {
        for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i].treeOrder = int(i);
    }
    const Node& node(int id) const {
        for (const Node& x : nodes)
            if (x.id == id) return x;
        qFatal("no node %d", id);
    }
    // focus: the id of F, or kScope when the scope has no focused child.
    Input input(int focus, Direction direction) const {
        Input in;
        in.candidates = nodes;
        in.current.id = kScope;
        if (focus != kScope) {
            in.focused = node(focus);
            in.current = node(focus);
        }
        in.direction = direction;
        in.currentType = currentType;
        in.windowHeight = windowHeight;
        return in;
    }
};

// An unsuccessful move changes nothing: no focus, no scroll, no sound, no event.
inline bool changesNothing(const Outcome& o) {
    return !o.handled && !o.target && o.ensureVisible.empty() && !o.playSound && !o.scrollToTop;
}

inline EnsureVisible ev(int node, std::optional<int> view, double a, Alignment p, int ms = 300) {
    return EnsureVisible{node, view, a, p, ms, traversal::Curve::Ease};
}

inline const char* dirName(Direction d) {
    switch (d) {
        case Direction::Up:
            return "up";
        case Direction::Right:
            return "right";
        case Direction::Down:
            return "down";
        case Direction::Left:
            return "left";
    }
    return "?";
}

}  // namespace policy_test

namespace traversal {
inline char* toString(const EnsureVisible& e) {
    return QTest::toString(QStringLiteral("{node %1 view %2 a %3 policy %4 %5 ms}")
                               .arg(e.node)
                               .arg(e.view ? QString::number(*e.view) : QStringLiteral("none"))
                               .arg(e.alignment)
                               .arg(int(e.policy))
                               .arg(e.durationMs));
}
}  // namespace traversal

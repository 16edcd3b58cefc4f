/*
 * Chooses where an arrow key moves the focus on the home page, from node rectangles, tags and
 * axes, and returns the result as an Outcome. inDirection() puts the candidates in tree order and
 * passes them to the sorter for the axis of the move, which drops those not beyond the focused
 * edge and puts the nearest centre first. The first candidate that meets a band laid out from the
 * focused node wins, with a fallback for vertical moves. _focusAndEnsureVisible() then turns the
 * winner into focus and scrolling.
 */
#include "tools/my_widget_order_traversal_policy_core.h"

#include <algorithm>
#include <cmath>

namespace home_traversal {

// Inside the namespace: at file scope it would reach the sources after this one in a unity unit.
using namespace traversal;

namespace {

const QString kNoMore = QStringLiteral("没有了-----");
constexpr double kStripWidth = 100.0;   // logical pixels, unscaled
constexpr double kStripReach = 1000.0;  // height-scaled design units
constexpr double kBannerAlignment = 0.915;

bool isHorizontalMove(Direction d) {
    return d == Direction::Left || d == Direction::Right;
}

// The list comes nearest first, so the first hit is also the nearest; null when none meets the
// band.
const Node* firstMeeting(const std::vector<const Node*>& list, const QRectF& band) {
    for (const Node* n : list) {
        if (meets(n->rect, band)) return n;
    }
    return nullptr;
}

}  // namespace

std::vector<const Node*> _sortAndFilterHorizontally(Direction direction, const Node& focused,
                                                    const std::vector<const Node*>& candidates,
                                                    QStringList& prints) {
    const QRectF& f = focused.rect;
    std::vector<const Node*> list = candidates;
    std::stable_sort(list.begin(), list.end(), [](const Node* a, const Node* b) {
        return a->rect.center().x() < b->rect.center().x();
    });
    // The centre decides, not the near edge, so a neighbour that slightly overlaps the focused
    // node still counts. For a node from x 100 to 300, Right keeps centres at 300 or more and Left
    // those at 100 or less. The focused node itself goes by its equal rectangle.
    std::erase_if(list, [&](const Node* n) {
        if (n->rect == f) return true;
        const double cx = n->rect.center().x();
        return direction == Direction::Right ? !(cx >= f.right()) : !(cx <= f.left());
    });

    // In such a row only nodes of the same scroll remain. At its end the list returns empty
    // without the print, and the move has no target.
    const bool rowRule = focused.axis == Axis::Left && !focused.hasTag("small-one-row-category");
    if (rowRule) {
        std::erase_if(list, [&](const Node* n) { return !sameScroll(*n, focused); });
        if (list.empty()) return list;
    } else if (list.empty()) {
        prints << kNoMore;
        return list;
    }
    // A stable ascending sort then a reversal: equal cx come out in reverse tree order.
    if (direction == Direction::Left) std::reverse(list.begin(), list.end());
    return list;
}

std::vector<const Node*> _sortAndFilterVertically(Direction direction, const QRectF& f,
                                                  const std::vector<const Node*>& candidates) {
    std::vector<const Node*> list = candidates;
    std::stable_sort(list.begin(), list.end(), [](const Node* a, const Node* b) {
        return a->rect.center().y() < b->rect.center().y();
    });
    std::erase_if(list, [&](const Node* n) {
        if (n->rect == f) return true;
        const double cy = n->rect.center().y();
        return direction == Direction::Down ? !(cy >= f.bottom()) : !(cy <= f.top());
    });
    if (direction == Direction::Up) std::reverse(list.begin(), list.end());
    return list;
}

Outcome _focusAndEnsureVisible(const Node& target, Direction direction) {
    Outcome out = focusOutcome(target);
    if (target.hasTag("home-title-button") && direction == Direction::Up) return out;
    // Tested before the axis, so a banner card in a right-to-left row is not centred by the rule
    // further down.
    if (target.hasTag("scroll-image")) {
        switch (direction) {
            case Direction::Down:
                break;
            case Direction::Left:
            case Direction::Right:
                reveal(out, target, kBannerAlignment, Alignment::Explicit);
                break;
            case Direction::Up:
                out.scrollToTop = true;
                break;
        }
        return out;
    }
    if (target.axis == Axis::Left) {
        reveal(out, target, 0.5, Alignment::Explicit);
        return out;
    }
    revealForDirection(out, target, direction);
    return out;
}

Outcome inDirection(const Input& input) {
    const std::vector<const Node*> candidates = inTreeOrder(input.candidates);
    const Direction direction = input.direction;

    // With nothing focused there is no rectangle to measure from; input.current stands in when no
    // node is found.
    if (!input.focused) {
        const Node* first = firstInDirection(candidates, direction);
        return _focusAndEnsureVisible(first ? *first : input.current, direction);
    }
    const Node& focused = *input.focused;
    const QRectF& f = focused.rect;

    QStringList prints;
    const Node* target = nullptr;
    if (isHorizontalMove(direction)) {
        const auto list = _sortAndFilterHorizontally(direction, focused, candidates, prints);
        // The width is unbounded because the sorter has already settled the side; only vertical
        // overlap is left to test.
        const QRectF band(-kUnbounded, f.top(), 2 * kUnbounded, f.height());
        target = firstMeeting(list, band);
    } else {
        const auto list = _sortAndFilterVertically(direction, f, candidates);
        if (!list.empty()) {
            // The reach follows the window height: 1000 at 1080, about 667 at 720, both above and
            // below the focused node. The strip itself is fixed, so a right edge at 500 gives x
            // 400 to 500.
            const double reach = kStripReach * input.windowHeight / 1080.0;
            const QRectF band(QPointF(f.right() - kStripWidth, f.top() - reach),
                              QPointF(f.right(), f.bottom() + reach));
            target = firstMeeting(list, band);
            if (target) {
                // Geometry only tells that the tab bar comes next. The tab whose index equals
                // currentType replaces the target; if none in the list matches, the geometric one
                // stays.
                if (target->hasTag("home-title-button") && input.currentType) {
                    for (const Node* n : list) {
                        if (n->hasTag("home-title-button") && n->index == *input.currentType)
                            target = n;
                    }
                }
            } else {
                // Nothing met the strip, so horizontal centre distance decides, however far away
                // the row is. From centre x 500, a node at 430 (70 away) beats one at 620 (120
                // away). The stable sort gives a tie to the vertically nearer node, and front()
                // exists because the list is not empty here.
                std::vector<const Node*> byDistance = list;
                const double fcx = f.center().x();
                std::stable_sort(byDistance.begin(), byDistance.end(),
                                 [fcx](const Node* a, const Node* b) {
                                     return std::abs(a->rect.center().x() - fcx) <
                                            std::abs(b->rect.center().x() - fcx);
                                 });
                target = byDistance.front();
            }
        }
    }

    // No target gives an Outcome that carries nothing but the prints.
    if (!target) {
        Outcome out;
        out.prints = prints;
        return out;
    }
    Outcome out = _focusAndEnsureVisible(*target, direction);
    out.prints = prints + out.prints;
    return out;
}

}  // namespace home_traversal

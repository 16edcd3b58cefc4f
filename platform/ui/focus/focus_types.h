#pragma once
// The small vocabulary shared by focus nodes, traversal policies and scroll views.

#include <QEasingCurve>

namespace ui {

// The four directions an arrow key moves the focus in.
enum class TraversalDirection { Up, Right, Down, Left };

// The direction in which a scroll view's offset grows. Left means the first item stands at the
// right end at offset 0 (a row laid out in reverse); Up the same vertically.
enum class AxisDirection { Up, Right, Down, Left };

// How ensureVisible places a rectangle in a scroll view.
//  Explicit: at a fraction of the viewport (0 leading edges aligned, 0.5 centred, 1 trailing).
//  KeepVisibleAtEnd: only when the rectangle ends beyond the viewport's end, just far enough.
//  KeepVisibleAtStart: only when it starts before the viewport's start, just far enough.
//  Reveal: whichever of the two keep-visible rules applies, by where the rectangle lies.
enum class AlignmentPolicy { Explicit, KeepVisibleAtEnd, KeepVisibleAtStart, Reveal };

// What a key means once the shortcut table has read it.
enum class Intent { MoveUp, MoveRight, MoveDown, MoveLeft, Activate, Next, Previous, Back };

// Where a raw key event's key data comes from. Desktop events carry the desktop's key data; the
// Android form (its platform key codes) reaches the page listeners only from an Android host.
enum class KeyDataKind { Desktop, Android };

// A raw key event as the page key listeners receive it, before the focus layer acts on it.
struct RawKeyEvent {
    bool down = true;
    KeyDataKind kind = KeyDataKind::Desktop;
    int keyCode = 0;  // the platform's key code: Android's for Android data, else Qt's key
    int qtKey = 0;    // Qt's key (0 when the host gave none)
};

// The animation curves of scrolls and focus looks.
enum class ScrollCurve { Ease, EaseInOut, BounceIn, Linear };

inline bool isHorizontal(AxisDirection axis) {
    return axis == AxisDirection::Left || axis == AxisDirection::Right;
}
inline bool isVertical(TraversalDirection d) {
    return d == TraversalDirection::Up || d == TraversalDirection::Down;
}
inline TraversalDirection opposite(TraversalDirection d) {
    switch (d) {
        case TraversalDirection::Up:
            return TraversalDirection::Down;
        case TraversalDirection::Down:
            return TraversalDirection::Up;
        case TraversalDirection::Left:
            return TraversalDirection::Right;
        case TraversalDirection::Right:
            return TraversalDirection::Left;
    }
    return d;
}

// ease is the cubic (0.25, 0.1, 0.25, 1.0); ease-in-out a cubic in and out; bounce-in Qt's
// InBounce.
QEasingCurve easingCurve(ScrollCurve curve);

}  // namespace ui

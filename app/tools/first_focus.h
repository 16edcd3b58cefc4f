#pragma once
// The first focus that the list pages and the digit pad give on platforms other than Windows.
// This build takes it wherever it is not built for Windows: a viewer with only a remote finds
// the focus on the page's content at once. A Windows build leaves such pages unfocused, and the
// first arrow key finds their first content item.

#include <QtGlobal>
#include <functional>

class QObject;
namespace ui {
class FocusNode;
}

#ifdef Q_OS_WIN
inline constexpr bool kGivesFirstFocus = false;
#else
inline constexpr bool kGivesFirstFocus = true;
#endif

// After the next frame (when the cards a reply brought are built) the node that node() names
// takes the focus and is brought into view; nothing where no first focus is given. Dropped
// with context.
void focusAfterNextFrame(QObject* context, std::function<ui::FocusNode*()> node);

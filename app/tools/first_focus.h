#pragma once
// The first focus that the list pages and the digit pad give on platforms other than Windows.
// This build takes it wherever it is not built for Windows: a viewer with only a remote finds
// the focus on the page's content at once. A Windows build leaves such pages unfocused, and the
// first arrow key finds their first content item.

#include <QtGlobal>
#include <functional>

class QObject;
class QWidget;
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

// The page's first content item (its entry, see ui::setEntryFocus) takes the focus and is
// brought into view after the next frame, when it is shown then and nothing in the page's scope
// has the focus: a page that loads its content opens with a visible focus without taking it from
// where the viewer moved it. Called after each build that may show the entry; once the entry had
// the focus, or the viewer was first, later calls do nothing. Nothing where no first focus is
// given.
void focusEntryOnceShown(QWidget* page);

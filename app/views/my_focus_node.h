#pragma once
// The system's focus node: a focus node with a group tag and an index, both fixed when it is made.
// Only the traversal policies read them (the home tabs carry their tab type as index, the banner
// cards, filter items and the detail page's button groups their tag).

#include "ui/focus/focus_node.h"

#include <QString>
#include <optional>

class MyFocusNode : public ui::FocusNode {
    Q_OBJECT
  public:
    explicit MyFocusNode(std::optional<QString> tag = std::nullopt,
                         QString index = QStringLiteral("0"), QObject* parent = nullptr);

    const std::optional<QString> tag;
    const QString index;
};

/*
 * Passes the parent to the base node and moves both labels into const members.
 */
#include "views/my_focus_node.h"

MyFocusNode::MyFocusNode(std::optional<QString> tag, QString index, QObject* parent)
    : ui::FocusNode(parent), tag(std::move(tag)), index(std::move(index)) {}

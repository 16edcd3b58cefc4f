#pragma once
// The live side of the system's traversal policies: describes the focus tree to their decision
// functions and carries out what they decide (print, sound, focus, scroll, event).

#include "tools/traversal_policy_core.h"

#include "ui/focus/focus_types.h"
#include "ui/focus/traversal_policy.h"

#include <functional>

namespace traversal {

using Decide = std::function<Outcome(const Input&)>;

// One directional move of current under decide: true when the focus step ran.
bool runMove(ui::FocusNode* current, ui::TraversalDirection direction, const Decide& decide,
             std::optional<QString> currentType = std::nullopt);

// The input of a move from the live tree; live receives the nodes the ids refer to (the id is
// the index, the current node is kCurrentNode).
inline constexpr int kCurrentNode = -1;
Input describeMove(ui::FocusNode* current, ui::TraversalDirection direction,
                   std::vector<ui::Candidate>& live);

// Carries out a decided move.
void carryOut(const Outcome& outcome, const std::vector<ui::Candidate>& live,
              ui::FocusNode* current);

// "playSound" on the sound channel, not awaited; its result is ignored.
void playFocusSound();

Direction toDirection(ui::TraversalDirection direction);

}  // namespace traversal

#pragma once
// Folding what the user did (key, button, wheel and pointer events as the
// system's low-level hooks report them) into script lines that replay it.
#include <cstdint>
#include <string>
#include <vector>

#include "script/input_actions.h"

namespace qelvo {

enum class InputEventKind {
  KeyDown,
  KeyUp,
  ButtonDown,
  ButtonUp,
  Wheel,
  Move,
  Unnameable,  // input no line can replay: an extra mouse button, a sideways wheel
};

struct InputEvent {
  InputEventKind kind = InputEventKind::Move;
  int64_t microseconds = 0;  // a steady clock
  int32_t virtualKey = 0;    // KeyDown, KeyUp: as the hook gives it (left and right modifiers apart)
  MouseButton button = MouseButton::Left;  // ButtonDown, ButtonUp
  int32_t x = 0;             // every mouse event: screen pixels
  int32_t y = 0;
  int32_t wheelDelta = 0;    // Wheel: 120 a notch, above 0 away from the user
};

// The system's double-click rule: a second left click counts when its press
// comes this soon after the first one's, this near to it.
struct DoubleClickRule {
  int32_t milliseconds = 500;
  int32_t width = 4;
  int32_t height = 4;
};

struct Recording {
  std::vector<std::string> lines;  // GBK, in the order a run performs them
  int32_t leftOut = 0;             // key presses and other input no line can name
};

// The lines a sequence of events makes, in time order. Home and End are the
// program's own keys and never recorded. Whatever is still down at the end is
// let go by the last lines, so a replay leaves nothing held.
Recording foldRecording(const std::vector<InputEvent>& events, const DoubleClickRule& doubleClick);

}  // namespace qelvo

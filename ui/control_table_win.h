#pragma once
// Windows described by a table of controls (the window design's name, kind,
// rectangle, starting text, id) and created from it in one loop.
#include <windows.h>

#include <string_view>

namespace qelvo {

enum class ControlKind {
  GroupBox,
  Label,             // one line per text line, clipped, never wrapped
  WrappedLabel,      // wrapped at the label's width
  TransparentLabel,  // drawn on the parent's background: the parent answers WM_CTLCOLORSTATIC
                     // with a hollow brush and does not clip its children
  EditBox,
  DropDownList,
  ListView,
  Button,
  HypertextBox,
  FileList,
};

// One row of a window's table. Id is the window's own enum of control ids.
template <typename Id>
struct ControlSpecFor {
  Id id;
  std::wstring_view name;  // the window design's name
  ControlKind kind;
  bool inGroupBox;         // x, y relative to the table's group box instead of the window
  int x, y, width, height;
  std::string_view text;   // GBK starting text; item lists are filled separately
};

struct ControlPlacement {
  int id;
  ControlKind kind;
  RECT rect;               // in the parent's client coordinates
  std::string_view text;
  bool defaultButton;      // what Enter presses
};
HWND createControl(HWND parent, const ControlPlacement& control, HFONT font);

// Creates the table's controls in order (later rows lie above earlier ones);
// controls inside the group box are children of the window at the group box's
// origin plus their offset.
template <typename Table>
void createControls(HWND parent, const Table& table, HFONT font, int defaultButton = 0) {
  POINT group{};
  for (const auto& c : table) {
    if (c.kind == ControlKind::GroupBox) group = {c.x, c.y};
  }
  for (const auto& c : table) {
    const int x = c.inGroupBox ? group.x + c.x : c.x;
    const int y = c.inGroupBox ? group.y + c.y : c.y;
    const int id = static_cast<int>(c.id);
    createControl(parent, {id, c.kind, {x, y, x + c.width, y + c.height}, c.text, id == defaultButton}, font);
  }
}

}  // namespace qelvo

#pragma once
// Windows described by a table of controls (the window design's name, kind,
// rectangle, starting text, id) and created from it in one loop.
#include <windows.h>

#include <optional>
#include <string_view>
#include <vector>

#include "base/unique_handle_win.h"

namespace qelvo {

enum class ControlKind {
  GroupBox,
  Label,             // one line per text line, clipped, never wrapped
  WrappedLabel,      // wrapped at the label's width
  ScrolledText,      // read-only text wrapped at the box's width, whole lines only, the rest a scroll away
  TransparentLabel,  // drawn on the parent's background: the parent answers WM_CTLCOLORSTATIC
                     // with transparentLabelColours and does not clip its children
  EditBox,
  DropDownList,
  ListView,
  Button,
  HypertextBox,
  FileList,
  ItemList,          // a list of items in the order they are added; a double click notifies
};

// What a row's x, y are measured from.
enum class Parent {
  Window,    // the window's client area
  GroupBox,  // the table's group box: the control is a child of the window at the box's origin plus x, y
};

// One row of a window's table. Id is the window's own enum of control ids.
template <typename Id>
struct ControlSpecFor {
  Id id;
  std::wstring_view name;  // the window design's name
  ControlKind kind;
  Parent parent;
  int x, y, width, height;
  std::string_view text;   // GBK starting text; item lists are filled separately
};

struct ControlPlacement {
  int id;
  ControlKind kind;
  RECT rect;               // in the parent's client coordinates, at 96 DPI
  std::string_view text;   // read when the control is created
  bool defaultButton;      // what Enter presses
};

// The table's rows as placements in the window: controls inside the group box
// at the group box's origin plus their offset.
template <typename Table>
std::vector<ControlPlacement> placementsOf(const Table& table, int defaultButton = 0) {
  POINT group{};
  for (const auto& c : table) {
    if (c.kind == ControlKind::GroupBox) group = {c.x, c.y};
  }
  std::vector<ControlPlacement> out;
  for (const auto& c : table) {
    const bool inGroupBox = c.parent == Parent::GroupBox;
    const int x = inGroupBox ? group.x + c.x : c.x;
    const int y = inGroupBox ? group.y + c.y : c.y;
    const int id = static_cast<int>(c.id);
    out.push_back({id, c.kind, {x, y, x + c.width, y + c.height}, c.text, id == defaultButton});
  }
  return out;
}

// A window's controls, laid out from their 96-DPI placements at the window's
// DPI with the layout font of that DPI, and laid out again, fonts and all, when
// the window comes to a monitor of another DPI. One per window; it owns the font.
class ControlLayout {
 public:
  // Creates the controls in order (later rows lie above earlier ones), but for
  // those placed wholly off the window: nobody ever sees them, so the window
  // makes them with createOffWindow once it has shown, and its first paint
  // never waits for them.
  void create(HWND parent, std::vector<ControlPlacement> controls);
  void createOffWindow();
  // Moves every control to its rectangle at this DPI and gives it that DPI's font.
  void setDpi(int dpi);
  // WM_DPICHANGED: the window takes the suggested rectangle, the controls follow.
  void onDpiChanged(WPARAM wParam, LPARAM lParam);

  int dpi() const { return dpi_; }
  // The control of this id, without asking the window system where it can.
  HWND handle(int id) const;
  // The kind of one of the table's controls; nothing for another window.
  std::optional<ControlKind> kindOf(HWND control) const;

 private:
  // A placement's rectangle at the current DPI.
  RECT scaledRect(const ControlPlacement& control) const;
  void make(size_t index);

  HWND parent_ = nullptr;
  int dpi_ = 96;
  std::vector<ControlPlacement> controls_;
  // Of controls_, null until made. Sized once: another thread may look a
  // control up while the window makes the ones off it.
  std::vector<HWND> handles_;
  UniqueGdiObject font_;
};

// The answer to WM_CTLCOLORSTATIC for a transparent label: its text in the
// window text colour straight on the parent's background (a hollow brush).
LRESULT transparentLabelColours(HDC dc);

}  // namespace qelvo

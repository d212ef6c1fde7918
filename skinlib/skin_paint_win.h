#pragma once
// The skin turned into GDI objects, made once per attach and shared by every
// window and thread (GDI objects are process-wide), and the library's drawing.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/critical_section_win.h"
#include "base/unique_handle_win.h"
#include "skinlib/skin_format.h"
#include "skinlib/skin_metrics.h"

namespace qelvo::skin {

// The theme's pixel sizes and fonts at one DPI.
struct DpiLook {
  Metrics metrics;
  UniqueFont font;
  UniqueFont boldFont;
};

class Theme {
 public:
  // nullptr when the GDI objects cannot be made. A theme is never destroyed once
  // published: windows on other threads may be painting with it.
  static std::unique_ptr<Theme> create(const Skin& skin) noexcept;

  // Made at the first request for a DPI and kept for the theme's life, so a
  // window moved to another display finds its fonts ready. Should the fonts of a
  // new DPI fail, those made with the theme stand in.
  const DpiLook& at(int dpi) const noexcept;

  Skin skin;
  UniqueBrush windowBrush;
  UniqueBrush editBrush;
  UniqueBrush listBrush;

 private:
  Theme() = default;
  std::unique_ptr<DpiLook> makeLook(int dpi) const;

  std::wstring face_;
  mutable CriticalSection looksLock_;
  mutable std::vector<std::unique_ptr<DpiLook>> looks_;  // guarded by looksLock_; the first never goes
};

struct ButtonState {
  bool hot = false;
  bool isDefault = false;
};
void drawPushButton(const Theme& theme, const DpiLook& look, const DRAWITEMSTRUCT& item, ButtonState state) noexcept;
void paintGroupBox(const Theme& theme, const DpiLook& look, HWND box, HDC dc) noexcept;
void paintDropDownList(const Theme& theme, const DpiLook& look, HWND combo, HDC dc) noexcept;
// Redraws the sunken client edge of an edit box or list as a thin flat frame.
void paintFlatFrame(const Theme& theme, const DpiLook& look, HWND control, bool focused) noexcept;
// A message box sizes its text for the font it asked for; in the skin's font,
// wider at some DPIs, the text may need more lines, and the box grows to show them.
void fitMessageText(HWND box) noexcept;

}  // namespace qelvo::skin

#pragma once
// Home and End are the program's keys everywhere, except in the text boxes of its
// own dialogs that take them as text keys: there they move the caret.
#include <windows.h>

namespace qelvo {

inline constexpr wchar_t kTextKeysProperty[] = L"QelvoTextKeys";

// The system drops a window's properties with the window.
inline void takeHomeAndEndAsTextKeys(HWND box) { SetPropW(box, kTextKeysProperty, reinterpret_cast<HANDLE>(1)); }

// On the thread of the windows: whether the keyboard focus is in such a box of
// the foreground window.
inline bool textKeysHaveFocus() {
  HWND focus = GetFocus();
  return focus && GetPropW(focus, kTextKeysProperty) && GetAncestor(focus, GA_ROOT) == GetForegroundWindow();
}

}  // namespace qelvo

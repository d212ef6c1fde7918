#pragma once
// The texts a control holds, as UTF-16, whatever their length.
#include <windows.h>

#include <string>

namespace qelvo {

// The window's text through WM_GETTEXT, so that it also works from other threads.
inline std::wstring windowText(HWND window) {
  const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const auto copied = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return text;
}

namespace detail {
// An item's text by the control's pair of messages (length, text); empty for
// an index it does not hold.
inline std::wstring itemText(HWND control, UINT lengthMessage, UINT textMessage, LRESULT index) {
  if (index < 0) return {};
  const auto item = static_cast<WPARAM>(index);
  const auto length = SendMessageW(control, lengthMessage, item, 0);
  if (length <= 0) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const auto copied = SendMessageW(control, textMessage, item, reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return text;
}
}  // namespace detail

inline std::wstring listBoxItemText(HWND list, LRESULT index) {
  return detail::itemText(list, LB_GETTEXTLEN, LB_GETTEXT, index);
}

inline std::wstring comboBoxItemText(HWND combo, LRESULT index) {
  return detail::itemText(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT, index);
}

}  // namespace qelvo

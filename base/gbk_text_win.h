#pragma once
// Byte text <-> UTF-16 at the window system's edge. GBK goes through code page
// 936 always, never the system's ANSI code page, so Chinese texts come out right
// whatever the system's locale is. Empty on failure.
#include <windows.h>

#include <string>
#include <string_view>

namespace qelvo {

inline constexpr UINT kGbkCodePage = 936;

// flags as MultiByteToWideChar takes them (MB_ERR_INVALID_CHARS: fail on bad bytes).
inline std::wstring widen(std::string_view bytes, UINT codePage = kGbkCodePage, DWORD flags = 0) {
  if (bytes.empty()) return {};
  const int length = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(), length, out.data(), n);
  return out;
}

// flags as WideCharToMultiByte takes them; usedDefault, when given, tells
// whether a character had no form in the code page.
inline std::string narrow(std::wstring_view wide, UINT codePage = kGbkCodePage, DWORD flags = 0,
                          BOOL* usedDefault = nullptr) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), length, out.data(), n, nullptr, usedDefault);
  return out;
}

}  // namespace qelvo

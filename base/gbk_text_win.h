#pragma once
// Byte text <-> UTF-16 at the window system's edge. GBK goes through code page
// 936 always, never the system's ANSI code page, so Chinese texts come out right
// whatever the system's locale is. Empty on failure.
#include <windows.h>

#include <string>
#include <string_view>
#include <unordered_set>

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

// Text that becomes script rows: a character without a GBK form becomes "?",
// never a look-alike that the user did not write.
inline std::string narrowRowText(std::wstring_view wide) { return narrow(wide, kGbkCodePage, WC_NO_BEST_FIT_CHARS); }

// The characters narrowRowText turns into "?", each once, in the order of their
// first place (a surrogate pair is one character); at most `most` of them, with
// "…" after them when there are more.
inline std::wstring charactersWithoutGbkForm(std::wstring_view wide, size_t most = 10) {
  std::wstring lost;
  std::unordered_set<std::wstring_view> seen;
  for (size_t i = 0; i < wide.size();) {
    const bool pair = IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1]);
    const std::wstring_view c = wide.substr(i, pair ? 2 : 1);
    i += c.size();
    if (seen.count(c)) continue;
    char bytes[8];
    BOOL usedDefault = FALSE;
    WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, c.data(), static_cast<int>(c.size()), bytes, sizeof bytes,
                        nullptr, &usedDefault);
    if (!usedDefault) continue;
    if (seen.size() == most) return lost + L"\u2026";
    seen.insert(c);
    lost += c;
  }
  return lost;
}

}  // namespace qelvo

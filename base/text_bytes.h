#pragma once
// Byte helpers for GBK text that every folder uses: character lengths, ASCII
// case and the characters a file name may hold. Pure and portable.
#include <cstddef>
#include <string_view>

namespace qelvo {

// ASCII letters to lower case; every other character, GBK bytes among them, as
// it is (narrow or wide).
template <typename Char>
constexpr Char asciiLower(Char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c;
}

// A whole string (std::string, std::wstring) in lower case by that rule.
template <typename String>
String asciiLowered(String text) {
  for (auto& c : text) c = asciiLower(c);
  return text;
}

// Whether a character may stand in a file's name: no control character and
// none of \ / : * ? " < > |.
constexpr bool isFileNameCharacter(wchar_t c) {
  return c >= 0x20 && c != 0x7F && std::wstring_view(L"\\/:*?\"<>|").find(c) == std::wstring_view::npos;
}

// Length of the GBK character that starts at text[i], by the script language's
// rule: any byte of 0x80 or above leads and takes the next byte with it; a lead
// byte at the very end stands alone.
constexpr size_t gbkCharLength(std::string_view text, size_t i) {
  return (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size()) ? 2 : 1;
}

// The same with GBK's own byte ranges, for text that may hold stray bytes: a
// lead byte (0x81 or above) pairs only with a trail byte of 0x40 or above, so an
// ASCII delimiter after a stray byte (< > & " =) is never taken as a trail.
constexpr size_t gbkCharLengthCheckedTrail(std::string_view text, size_t i) {
  return (static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() &&
          static_cast<unsigned char>(text[i + 1]) >= 0x40)
             ? 2
             : 1;
}

}  // namespace qelvo

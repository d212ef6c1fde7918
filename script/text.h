#pragma once
// The four text operations on GBK byte strings that the script language, the
// script files and the web notices all rest on. Pure functions, never failing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qelvo {

// True when the whole text fits the whole pattern. `*` is any run of bytes, `?`
// exactly one byte; a double-byte pattern character (lead byte above 0x80) is
// compared as a pair, so its trail byte is never read as a wildcard.
bool likeMatch(std::string_view pattern, std::string_view text);

// Cuts text at every separator that starts at a character boundary (lead byte
// 0x80 or above). Empty members inside are kept; no empty last member; an empty
// text gives no member. The separator must not be empty.
std::vector<std::string> splitText(std::string_view text, std::string_view separator);

// The integer written at the start of the text, reading full-width forms and the
// ideographic space as their ASCII twins; wraps modulo 2^32; 0 when no digit.
int32_t leadingInt(std::string_view text);

std::string decimalText(int32_t value);

// ASCII letters to lower case; every other character, GBK bytes among them, as
// it is (narrow or wide).
template <typename Char>
constexpr Char asciiLower(Char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c;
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

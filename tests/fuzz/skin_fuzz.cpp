// Properties of the skin's text form that hold for any bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skinlib/skin_format.h"
#include "tests/fuzz/fuzz_check.h"

using namespace qelvo::skin;
using qelvo::fuzz::check;

namespace {

std::optional<Skin> parse(std::string_view text) {
  return parseSkin(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::string colour(Colour c) {
  char s[8];
  std::snprintf(s, sizeof s, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return s;
}

// The skin written out by the rules of skin_format.md, keys in reverse order.
std::string written(const Skin& k) {
  std::string faces;
  for (const std::string& f : k.fontFaces) faces += (faces.empty() ? "" : ",") + f;
  const std::vector<std::pair<const char*, std::string>> lines = {
      {"font.face", faces},
      {"font.size", std::to_string(k.fontSize)},
      {"window.background", colour(k.windowBackground)},
      {"window.text", colour(k.windowText)},
      {"group.border", colour(k.groupBorder)},
      {"group.text", colour(k.groupText)},
      {"edit.background", colour(k.editBackground)},
      {"edit.text", colour(k.editText)},
      {"edit.border", colour(k.editBorder)},
      {"edit.focus", colour(k.editFocus)},
      {"list.background", colour(k.listBackground)},
      {"list.text", colour(k.listText)},
      {"list.selection", colour(k.listSelection)},
      {"list.selection.text", colour(k.listSelectionText)},
      {"button.fill", k.buttonFill == ButtonFill::flat ? "flat" : "gradient"},
      {"button.radius", std::to_string(k.buttonRadius)},
      {"button.text", colour(k.buttonText)},
      {"button.border", colour(k.buttonBorder)},
      {"button.focus", colour(k.buttonFocus)},
      {"button.top", colour(k.buttonTop)},
      {"button.bottom", colour(k.buttonBottom)},
      {"button.hot.top", colour(k.buttonHotTop)},
      {"button.hot.bottom", colour(k.buttonHotBottom)},
      {"button.pressed.top", colour(k.buttonPressedTop)},
      {"button.pressed.bottom", colour(k.buttonPressedBottom)},
      {"button.disabled.face", colour(k.buttonDisabledFace)},
      {"button.disabled.text", colour(k.buttonDisabledText)},
  };
  std::string text = "qelvo-skin 1\r\n";
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) text += std::string(it->first) + "=" + it->second + "\r\n";
  return text + "end\r\n";
}

// Where the last line that is neither blank nor a comment starts: the "end" line.
size_t lastSettingLine(std::string_view text) {
  size_t last = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t eol = std::min(text.find('\n', start), text.size());
    const size_t first = text.find_first_not_of(" \t\r", start);
    if (first < eol && text[first] != '#') last = start;
    start = eol + 1;
  }
  return last;
}

void checkAccepted(std::string_view text, const Skin& skin) {
  check(skin.fontSize >= 6 && skin.fontSize <= 48, "font size in range");
  check(skin.buttonRadius >= 0 && skin.buttonRadius <= 16, "radius in range");
  check(!skin.fontFaces.empty() && skin.fontFaces.size() <= 8, "1 to 8 faces");
  for (const std::string& face : skin.fontFaces)
    check(!face.empty() && face.size() <= 93 && face.find(',') == std::string::npos, "face names are plain");

  // Written out again (other order, other line ends) it reads back the same.
  check(parse(written(skin)) == skin, "written skin reads back");

  // A skin cut anywhere before its "end" line is never taken.
  check(!parse(text.substr(0, lastSettingLine(text))), "cut before end rejected");
}

// A good skin with the value of one of its lines replaced: reaches every value's checks.
std::string withValue(size_t line, std::string_view value) {
  static const std::string base = [] {
    Skin k;
    k.fontFaces = {"SimSun"};
    k.fontSize = 9;
    return written(k);
  }();
  size_t start = base.find('\n') + 1;  // past the header
  for (size_t i = 0; i < line; ++i) start = base.find('\n', start) + 1;
  const size_t eq = base.find('=', start);
  return base.substr(0, eq + 1) + std::string(value) + base.substr(base.find('\r', eq));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<Skin> skin = parse(text)) checkAccepted(text, *skin);

  // The first byte picks one of the 27 settings, the rest up to a line end is its value.
  if (size > 0) {
    const std::string_view value = text.substr(1, text.substr(1).find_first_of("\r\n"));
    const std::string spliced = withValue(data[0] % 27, value);
    if (const std::optional<Skin> skin = parse(spliced)) checkAccepted(spliced, *skin);
  }
  return 0;
}

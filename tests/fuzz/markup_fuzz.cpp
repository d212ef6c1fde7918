// Properties of the banner box's markup parser that hold for any bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/hypertext_markup.h"
#include "tests/fuzz/fuzz_check.h"

using namespace qelvo;
using qelvo::fuzz::check;

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::string shownText(const std::vector<HypertextRun>& runs) {
  std::string s;
  for (const HypertextRun& r : runs) s += r.text;
  return s;
}

// Text written as markup that shows it: the three markup characters as entities,
// every run of blanks as one blank (the box collapses them).
std::string escaped(std::string_view text, std::string& expected) {
  std::string markup;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (isBlank(c)) {
      if (!expected.empty() && expected.back() == ' ') continue;
      markup += ' ';
      expected += ' ';
      continue;
    }
    expected += c;
    if (c == '<') markup += "&lt;";
    else if (c == '>') markup += "&gt;";
    else if (c == '&') markup += "&amp;";
    else markup += c;
  }
  return markup;
}

std::string lowered(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view markup(reinterpret_cast<const char*>(data), size);

  const std::vector<HypertextRun> runs = parseHypertext(markup);
  size_t shown = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    const HypertextRun& r = runs[i];
    shown += r.text.size();
    check(r.lineBreak ? r.text.empty() : !r.text.empty(), "a run is a line break or some text");
    check(r.style.size >= 1 && r.style.size <= 7, "font size within 1..7");
    for (const char c : r.text) check(c == ' ' || !isBlank(c), "blanks show as spaces");
    if (i > 0 && !r.lineBreak && !runs[i - 1].lineBreak)
      check(!(runs[i - 1].style == r.style) || runs[i - 1].href != r.href, "neighbouring runs of one style merge");
    if (isOpenableLink(r.href)) {
      const std::string href = lowered(r.href);
      check(href.starts_with("http://") || href.starts_with("https://"), "only web addresses open");
      for (const char c : r.href) check(static_cast<unsigned char>(c) > 0x20 && c != '"' && c != 0x7F, "openable link is plain");
    }
  }
  // Every byte shown stands for at least one byte of markup.
  check(shown <= markup.size(), "never shows more than it was given");

  // Any text, escaped, shows exactly as it is, in one plain run: nothing in it becomes markup.
  std::string expected;
  const std::vector<HypertextRun> plain = parseHypertext(escaped(markup, expected));
  check(shownText(plain) == expected, "escaped text shows as written");
  check(plain.size() <= 1, "escaped text is one run");
  for (const HypertextRun& r : plain) check(r.style == HypertextStyle{} && r.href.empty(), "escaped text is plain");

  // Script content never shows.
  if (lowered(markup).find("</script") == std::string::npos) {
    const std::string wrapped = "<script>" + std::string(markup) + "</script>ok";
    check(shownText(parseHypertext(wrapped)) == "ok", "script content is dropped");
  }
  return 0;
}

#include "scriptfiles/script_file.h"

#include <algorithm>

#include "base/text_bytes.h"
#include "script/text.h"

namespace qelvo {

namespace {
constexpr std::string_view kNumberMark = "、";
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

std::string formatScriptFile(const ScriptList& script) {
  std::vector<std::string> rows;
  for (int i = 0, n = script.rowCount(); i < n; ++i) rows.push_back(script.rowText(i));
  return formatScriptFile(rows);
}

std::string formatScriptFile(const std::vector<std::string>& rows) {
  std::string bytes;
  for (size_t i = 0; i < rows.size(); ++i) {
    bytes += decimalText(static_cast<int32_t>(i + 1));
    bytes += kNumberMark;
    bytes += rows[i];
    bytes += kLineEnd;
  }
  return bytes;
}

namespace {

// The lines of a text, as a script file holds them: the text ends at the first
// NUL or 0x1A byte, lines end at LF with one CR before it dropped, and empty
// lines are none. Each line comes with where its first "、" stands (its length
// when it has none).
template <typename Take>
void forEachScriptLine(std::string_view bytes, Take take) {
  // Neither byte can be the second byte of a GBK character, so a plain search is safe.
  bytes = bytes.substr(0, bytes.find_first_of(std::string_view("\0\x1A", 2)));
  // Lines end at LF, with one CR before it dropped: we write CR LF, and a file
  // edited on a system that ends lines with LF alone loads as its lines too.
  for (std::string& line : splitText(bytes, "\n")) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // splitText finds "、" only where a character starts, and keeps an empty first
    // member, so the first member's length is where the first mark stands.
    const size_t mark = splitText(line, kNumberMark).front().size();
    take(std::move(line), mark);
  }
}

// Only digits, ASCII or full-width, with spaces around them.
bool isNumbering(std::string_view text) {
  bool digit = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == 0xA3 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0xB0 &&
               static_cast<unsigned char>(text[i + 1]) <= 0xB9) {
      digit = true;  // full-width 0-9 in GBK
      ++i;
    } else if (c != ' ' && c != '\t') {
      return false;
    }
  }
  return digit;
}

}  // namespace

std::vector<std::string> parseScriptFile(std::string_view bytes) {
  std::vector<std::string> rows;
  forEachScriptLine(bytes, [&](std::string line, size_t mark) {
    rows.push_back(mark == line.size() ? std::move(line) : line.substr(mark + kNumberMark.size()));
  });
  return rows;
}

std::vector<std::string> parsePastedRows(std::string_view text) {
  std::vector<std::string> rows;
  forEachScriptLine(text, [&](std::string line, size_t mark) {
    const bool numbered = mark < line.size() && isNumbering(std::string_view(line).substr(0, mark));
    rows.push_back(numbered ? line.substr(mark + kNumberMark.size()) : std::move(line));
  });
  return rows;
}

std::string copiedRowsText(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) {
    text += row;
    text += kLineEnd;
  }
  return text;
}

void loadScriptRows(ScriptList& script, std::string_view bytes) { script.replaceRows(parseScriptFile(bytes)); }

bool isAcceptableScriptName(std::wstring_view name) {
  return std::ranges::all_of(name, isFileNameCharacter);
}

}  // namespace qelvo

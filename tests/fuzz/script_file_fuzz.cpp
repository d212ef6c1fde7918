// Properties of the script file format that hold for any bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_model.h"
#include "scriptfiles/script_file.h"
#include "tests/fuzz/fuzz_check.h"

using namespace qelvo;
using qelvo::fuzz::check;

namespace {

// A byte of 0x80 or above starts a two-byte character, as splitText reads text:
// a row that ends in such a byte would take the CR of its line end as its second
// byte, so only rows that end at a character boundary can come back alone.
bool endsAtCharacterBoundary(std::string_view row) {
  size_t i = 0;
  while (i < row.size()) i += static_cast<unsigned char>(row[i]) >= 0x80 ? 2 : 1;
  return i == row.size();
}

bool allEndAtCharacterBoundary(const std::vector<std::string>& rows) {
  for (const std::string& row : rows)
    if (!endsAtCharacterBoundary(row)) return false;
  return true;
}

// Rows made from the input: cut at LF, without the bytes a row cannot hold in a
// file (CR, NUL, 0x1A), and completed to whole characters.
std::vector<std::string> rowsFrom(std::string_view bytes) {
  std::vector<std::string> rows(1);
  for (const char c : bytes) {
    if (c == '\n') rows.emplace_back();
    else if (c != '\r' && c != '\0' && c != '\x1A') rows.back() += c;
  }
  for (std::string& row : rows)
    if (!endsAtCharacterBoundary(row)) row += 'x';
  return rows;
}

std::vector<std::string> saveAndParse(const std::vector<std::string>& rows) {
  ScriptModel script;
  script.replaceRows(rows);
  return parseScriptFile(formatScriptFile(script));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::vector<std::string> parsed = parseScriptFile(bytes);
  // The text ends at the first NUL or 0x1A: what follows is never read.
  const size_t end = bytes.find_first_of(std::string_view("\0\x1A", 2));
  if (end != std::string_view::npos) check(parseScriptFile(bytes.substr(0, end)) == parsed, "text ends at NUL/0x1A");
  for (const std::string& row : parsed)
    check(row.find_first_of(std::string_view("\0\x1A", 2)) == std::string::npos, "no row holds NUL or 0x1A");

  // Loading fills the list with exactly the parsed rows, whatever it held.
  ScriptModel list;
  list.replaceRows({"old row", "another"});
  list.select(1);
  loadScriptRows(list, bytes);
  check(list.rows() == parsed, "loaded rows are the parsed rows");

  // A loaded script saved again loads back the same (rows holding CR LF included).
  if (allEndAtCharacterBoundary(parsed)) check(saveAndParse(parsed) == parsed, "load, save, load");

  // Rows saved and loaded come back unchanged, "、" inside them included.
  const std::vector<std::string> rows = rowsFrom(bytes);
  check(saveAndParse(rows) == rows, "save then load gives the rows back");
  return 0;
}

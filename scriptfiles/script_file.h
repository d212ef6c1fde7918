#pragma once
// The numbered text form of a saved script, GBK bytes with no header:
// "1、<row 1>\r\n2、<row 2>\r\n...", every line ending in CR LF.
#include <string>
#include <string_view>
#include <vector>

#include "script/script_lines.h"

namespace qelvo {

// The whole content of a script file for the rows of the list.
std::string formatScriptFile(const ScriptList& script);
std::string formatScriptFile(const std::vector<std::string>& rows);

// The row texts a script file holds, in the order of its lines. The text ends at
// the first NUL or 0x1A byte; a line ends at LF, with one CR before it dropped.
// A row is everything after the first "、" of its line (the number before it is
// never read), a line without "、" is a row as it stands, and an empty line is
// no row.
std::vector<std::string> parseScriptFile(std::string_view bytes);

// Rows as the clipboard carries them: lines read as a script file's, but a
// line's text before its first "、" is dropped only when it is a number, so a
// numbered script pastes as its steps and a row with "、" inside stays whole.
std::vector<std::string> parsePastedRows(std::string_view text);
// The rows as text for the clipboard: one row per line, each ending in CR LF.
std::string copiedRowsText(const std::vector<std::string>& rows);

// Replaces every row of the list with the rows of a script file.
void loadScriptRows(ScriptList& script, std::string_view bytes);

// A typed script name must stay one plain file name inside the script folder:
// no path separator, drive or stream colon, wildcard, quote, redirection
// character or control character. The empty name is checked separately.
bool isAcceptableScriptName(std::wstring_view name);

}  // namespace qelvo

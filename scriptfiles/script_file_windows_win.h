#pragma once
// The modal save and load windows over the script list. The script folder "脚本"
// is resolved against the current directory.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "script/messages.h"
#include "script/script_lines.h"

namespace qelvo {

// Each disables `owner` while open, enables it again after, and returns when the
// window has closed: true when the rows were written to a file (save) or
// replaced by one (load).
bool openSaveScriptWindow(HWND owner, ScriptList& script, MessageSink& messages);
bool openLoadScriptWindow(HWND owner, ScriptList& script, MessageSink& messages);

// A script file dropped on the window: loaded as the load window loads one when
// it is a single ".ini" file that can be read; otherwise a message says why and
// the script stays as it is. True when it was loaded.
bool loadDroppedScriptFiles(const std::vector<std::wstring>& paths, ScriptList& script, MessageSink& messages);

// A script file's bytes; nothing when it cannot be read or is far beyond any script.
std::optional<std::string> readScriptBytes(const std::wstring& path);

}  // namespace qelvo

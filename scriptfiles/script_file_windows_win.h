#pragma once
// The modal save and load windows over the script list. The script folder "脚本"
// is resolved against the current directory.
#include <windows.h>

#include <string>
#include <vector>

#include "script/messages.h"
#include "script/script_lines.h"

namespace qelvo {

// Each disables `owner` while open, enables it again after, and returns when the
// window has closed.
void openSaveScriptWindow(HWND owner, ScriptList& script, MessageSink& messages);
void openLoadScriptWindow(HWND owner, ScriptList& script, MessageSink& messages);

// A script file dropped on the window: loaded as the load window loads one when
// it is a single ".ini" file that can be read; otherwise a message says why and
// the script stays as it is.
void loadDroppedScriptFiles(const std::vector<std::wstring>& paths, ScriptList& script, MessageSink& messages);

}  // namespace qelvo

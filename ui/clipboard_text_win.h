#pragma once
// Unicode text on the clipboard, the one form of it the windows read and write.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace qelvo {

// The Unicode text on the clipboard, or nothing.
std::optional<std::wstring> clipboardText(HWND owner);

// Puts `text` on the clipboard in place of what was there; false when it
// could not be placed there.
bool setClipboardText(HWND owner, std::wstring_view text);

}  // namespace qelvo

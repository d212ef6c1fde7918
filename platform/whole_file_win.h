#pragma once
// Files read and written whole.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qelvo {

// The rest of an open file, from where it stands to its end; nullopt when a
// read fails or the file holds more than `largest` bytes.
std::optional<std::string> readToEnd(HANDLE file, std::uint64_t largest);

// Puts `bytes` at `target` whole or not at all: written to a new file in the
// target's folder, flushed, then moved into the target's place in one step, so
// a write cut off never leaves part of a file under the target's name. A
// read-only target is the user's "do not overwrite" and stays. `attributes`,
// unless 0, become the new file's. False when the target was not replaced;
// nothing is left behind then.
bool replaceWholeFile(const std::wstring& target, std::string_view bytes, DWORD attributes = 0);

}  // namespace qelvo

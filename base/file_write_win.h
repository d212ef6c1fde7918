#pragma once
// Writing bytes to an open file, all of them or a failure.
#include <windows.h>

#include <algorithm>
#include <string_view>

namespace qelvo {

// Writes in pieces a WriteFile call takes; false when any piece fails or stalls.
inline bool writeWholeFile(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace qelvo

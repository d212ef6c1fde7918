#pragma once
#include <windows.h>

#include <string>

namespace qelvo {

// The full path of the module's file (the program's own with null), however
// long; empty when the system cannot say.
inline std::wstring modulePath(HMODULE module = nullptr) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);  // cut short: try again with room to spare
  }
}

// The folder of the program's own file, without a trailing separator except for
// a drive's root ("C:\"); empty when the system cannot say.
inline std::wstring programFolder() {
  std::wstring path = modulePath();
  const auto slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  path.resize(slash == 2 && path[1] == L':' ? slash + 1 : slash);
  return path;
}

}  // namespace qelvo

#pragma once
// What a folder holds, and taking a folder away whole, for tests that make files.
#include <windows.h>

#include <set>
#include <string>

namespace qelvo::test {

// Every entry of a folder, "." and ".." left out; none for a missing folder.
inline std::set<std::wstring> entries(const std::wstring& folder) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.insert(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

// The folder and everything in it, read-only files too.
inline void removeTree(const std::wstring& path) {
  for (const std::wstring& name : entries(path)) {
    const std::wstring child = path + L"\\" + name;
    SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (GetFileAttributesW(child.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
      removeTree(child);
    } else {
      DeleteFileW(child.c_str());
    }
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace qelvo::test

/*
 * Reads an open file to its end under a size limit, and replaces a file by way of a temporary one
 * beside it. The replacement goes through strict steps: create, write, flush, close, set
 * attributes, move; a failure at one skips the rest and leads to the shared cleanup at the end.
 */
#include "platform/whole_file_win.h"

#include "base/file_write_win.h"
#include "base/unique_handle_win.h"

namespace qelvo {
namespace {

// "data\\a.txt" gives "data"; a bare "a.txt" gives ".", the current folder.
std::wstring folderOf(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

}  // namespace

std::optional<std::string> readToEnd(HANDLE file, std::uint64_t largest) {
  LARGE_INTEGER size;
  // Checked before `reserve`, so an oversized file costs no memory.
  if (!GetFileSizeEx(file, &size) || static_cast<std::uint64_t>(size.QuadPart) > largest) return std::nullopt;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(size.QuadPart));
  char buffer[64 * 1024];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &read, nullptr)) return std::nullopt;
    if (read == 0) return bytes;
    if (bytes.size() + read > largest) return std::nullopt;  // it grew meanwhile
    bytes.append(buffer, read);
  }
}

bool replaceWholeFile(const std::wstring& target, std::string_view bytes, DWORD attributes) {
  wchar_t temp[MAX_PATH];
  if (GetTempFileNameW(folderOf(target).c_str(), L"new", 0, temp) == 0) return false;
  bool written = false;
  {
    // GetTempFileNameW has already created the file, hence TRUNCATE_EXISTING. The inner scope
    // closes this unshared handle before the move, which would fail while it was open.
    UniqueFileHandle file(CreateFileW(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    written = file && writeWholeFile(file.get(), bytes) && FlushFileBuffers(file.get());
  }
  if (written && attributes != 0) written = SetFileAttributesW(temp, attributes);
  if (written) {
    const DWORD existing = GetFileAttributesW(target.c_str());
    // A missing target answers INVALID_FILE_ATTRIBUTES, which has every bit set and would pass for
    // read-only without the first test.
    const bool protectedTarget = existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) != 0;
    if (!protectedTarget && MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
  }
  // A hidden or read-only new file is deleted all the same.
  SetFileAttributesW(temp, FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(temp);
  return false;
}

}  // namespace qelvo

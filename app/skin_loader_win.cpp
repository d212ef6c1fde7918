#include "app/skin_loader_win.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/module_path_win.h"
#include "platform/system_functions_win.h"
#include "platform/whole_file_win.h"
#include "skinlib/embedded_skin.h"
#include "skinlib/library_identity.h"

namespace qelvo {
namespace {

using AttachRes = std::int32_t(WINAPI*)(const unsigned char*, std::int32_t, const char*, std::int32_t, std::int32_t,
                                        std::int32_t);
using SetAero = std::int32_t(WINAPI*)(std::int32_t);

template <typename Function>
Function entryPoint(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

std::span<const unsigned char> asBytes(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

enum class Found { nothing, current, ours, other };

// What lies at `path`, judged from its bytes alone. The program's own library
// stays open in `held`: others may read it, no one may change, move or delete
// it, so that the file loaded is the file compared.
Found examine(const std::wstring& path, std::span<const unsigned char> image, UniqueFileHandle& held) {
  held.reset();
  // A link is opened as itself, never followed to a file elsewhere.
  UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Found::nothing : Found::other;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    return Found::other;
  const auto bytes = readToEnd(file.get(), skin::kLargestLibraryFile);
  if (!bytes) return Found::other;
  if (!std::ranges::equal(asBytes(*bytes), image)) {
    return skin::identifyLibrary(asBytes(*bytes)) ? Found::ours : Found::other;
  }
  held = std::move(file);
  return Found::current;
}

}  // namespace

SkinLibraryFile placeSkinLibrary(const std::wstring& path, std::span<const unsigned char> image,
                                 UniqueFileHandle& held) {
  const Found before = examine(path, image, held);
  if (before == Found::current) return SkinLibraryFile::current;
  if (before == Found::other) return SkinLibraryFile::notOurs;

  // Nothing there, or another library of ours: the program's own takes its place.
  replaceWholeFile(path, {reinterpret_cast<const char*>(image.data()), image.size()}, FILE_ATTRIBUTE_HIDDEN);
  // What is there now decides, however the write went: another start of the
  // program may have placed the library meanwhile. Only the program's own bytes
  // are ever loaded; a library of ours that stays is as foreign as any other.
  switch (examine(path, image, held)) {
    case Found::current:
      return SkinLibraryFile::current;
    case Found::other:
      return SkinLibraryFile::notOurs;
    case Found::nothing:
    case Found::ours:
      break;
  }
  return SkinLibraryFile::notWritten;
}

std::wstring skinLibraryPathBesideProgram() {
  std::wstring folder = programFolder();
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder + L"SkinH_EL.dll";
}

SkinLoader::SkinLoader() : SkinLoader(skinLibraryPathBesideProgram(), embeddedSkinLibrary(), embeddedSkin()) {}

SkinLoader::SkinLoader(std::wstring libraryPath, std::span<const unsigned char> image,
                       std::span<const unsigned char> skin)
    : libraryPath_(std::move(libraryPath)), image_(image), skin_(skin) {}

HMODULE SkinLoader::library() {
  if (library_ || outcome_ != Outcome::pending) return library_;
  UniqueFileHandle held;
  switch (placeSkinLibrary(libraryPath_, image_, held)) {
    case SkinLibraryFile::current:
      break;
    case SkinLibraryFile::notWritten:
      outcome_ = Outcome::notWritten;
      return nullptr;
    case SkinLibraryFile::notOurs:
      outcome_ = Outcome::notOurs;
      return nullptr;
  }
  // By full path while the checked file is held; what it needs in turn from
  // its own folder and the system's only.
  library_ = LoadLibraryExW(libraryPath_.c_str(), nullptr, ownFolderAndSystemSearch());
  if (!library_) outcome_ = Outcome::notLoaded;
  return library_;
}

void SkinLoader::applySkin() {
  HMODULE library = this->library();
  if (!library || outcome_ != Outcome::pending) return;
  const auto attach = entryPoint<AttachRes>(library, "SkinH_AttachRes");
  bool taken = false;
  if (attach) {
    // The library copies what it needs during the call; our copy goes right after.
    std::vector<unsigned char> copy(skin_.begin(), skin_.end());
    taken = attach(copy.data(), static_cast<std::int32_t>(copy.size()), "", 0, 0, 0) != 0;
  }
  outcome_ = taken ? Outcome::skinned : Outcome::notLoaded;
}

void SkinLoader::enableSkinAero() {
  if (outcome_ != Outcome::skinned) return;
  if (const auto setAero = entryPoint<SetAero>(library_, "SkinH_SetAero")) setAero(1);
}

std::string_view SkinLoader::unskinnedNote() const {
  switch (outcome_) {
    case Outcome::notWritten:
      return "程序文件夹不可写入，未能放置皮肤库 SkinH_EL.dll：界面以系统样式显示。";
    case Outcome::notOurs:
      return "程序文件夹中的 SkinH_EL.dll 不是本程序的皮肤库，没有加载它：界面以系统样式显示。";
    case Outcome::notLoaded:
      return "皮肤库 SkinH_EL.dll 未能加载：界面以系统样式显示。";
    case Outcome::pending:
    case Outcome::skinned:
      break;
  }
  return {};
}

}  // namespace qelvo

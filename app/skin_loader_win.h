#pragma once
// The skin loader: keeps the program's own skinning library beside it and hands
// it the program's skin. The skin is how the program looks, never whether it
// starts: whatever lies at the library's path, the program goes on, skinned
// only by the very library it carries, compared byte for byte before the file
// is loaded. UI thread only, during start-up.
#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/unique_handle_win.h"

namespace qelvo {

// What is at the library's path once the loader has done what it may.
enum class SkinLibraryFile {
  current,     // the library the program carries, byte for byte, found there or written now
  notWritten,  // nothing there or another library of ours, and the folder took no file
  notOurs,     // anything else (another library, a damaged file, a folder, a link): left as it is
};

// Makes the file at `path` the program's `image` where it may: nothing there,
// or another library of ours (an older one, say), is replaced whole (written
// hidden to a new name beside it and moved into place). The program's own
// library is left open in `held`, readable by others but unchangeable, so that
// what is loaded is what was compared; `held` is empty otherwise.
SkinLibraryFile placeSkinLibrary(const std::wstring& path, std::span<const unsigned char> image,
                                 UniqueFileHandle& held);

// The program's folder, without a trailing backslash, followed by "\SkinH_EL.dll".
std::wstring skinLibraryPathBesideProgram();

class SkinLoader {
 public:
  SkinLoader();  // the library beside the program, the image and skin the program carries
  SkinLoader(std::wstring libraryPath, std::span<const unsigned char> image, std::span<const unsigned char> skin);
  SkinLoader(const SkinLoader&) = delete;
  SkinLoader& operator=(const SkinLoader&) = delete;

  // Start-up step 2: places and checks the library, loads it, attaches the skin.
  void applySkin();
  // Start-up step 3: the aero switch, only on a library that took the skin.
  void enableSkinAero();

  bool skinned() const { return outcome_ == Outcome::skinned; }
  // Why the windows keep the system's look, in one line of GBK text for the
  // user; empty while skinned or before applySkin.
  std::string_view unskinnedNote() const;

 private:
  enum class Outcome { pending, skinned, notWritten, notOurs, notLoaded };
  HMODULE library();

  std::wstring libraryPath_;
  std::span<const unsigned char> image_;
  std::span<const unsigned char> skin_;
  Outcome outcome_ = Outcome::pending;
  HMODULE library_ = nullptr;  // stays loaded until the process ends: skinned windows call into it
};

}  // namespace qelvo

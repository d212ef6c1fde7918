#pragma once
// Picture files and the screen's pixels: files read and written through the
// system's imaging component (WIC), the screen taken by one BitBlt of the
// whole virtual screen into a DIB section. Each readies COM on the calling
// thread itself (an apartment kept for the thread's life).
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/unique_handle_win.h"
#include "script/line_reading.h"
#include "script/picture_search.h"

namespace qelvo {

// Pictures' folder, beside the scripts' and resolved like it against the
// working directory (the program's folder).
inline constexpr wchar_t kPictureFolder[] = L"脚本\\图片";
// Where a picture named in a line (its file name, GBK) is.
std::wstring picturePath(std::string_view gbkName);

enum class PictureFileStatus {
  Read,         // the picture is here and can be used
  Missing,      // no such file (or a folder of that name)
  NotAPicture,  // not a PNG or BMP file the imaging component reads
  TooLarge,     // a side above kMostPictureSide
};

struct PictureFile {
  PictureFileStatus status = PictureFileStatus::Missing;
  Picture picture;  // only with Read
};

// What a look makes of a file that cannot be used; none for one that can.
std::optional<PictureState> problemOf(PictureFileStatus status);

// Decodes the whole first frame of a PNG or BMP file.
PictureFile readPictureFile(const std::wstring& path);
// The same answer from the file's header alone, for a quick check of a line.
PictureFileStatus checkPictureFile(const std::wstring& path);

// A line's reading (script/line_reading.h), and for a line that names a
// picture, what is wrong with its file when something is.
LineReading readLineAndItsPicture(std::string_view gbkLine);

enum class PictureWrite { Written, Exists, Failed };
// Saves the pixels as a PNG. An existing file is kept (Exists) unless `replace`.
PictureWrite writePngFile(const std::wstring& path, const PixelView& pixels, bool replace);

// The virtual screen (every monitor) in screen pixels.
class ScreenCapture {
 public:
  // Takes the screen again; false when it could not be taken (the view is then empty).
  bool capture();
  PixelView view() const;
  // The screen coordinates of the view's (0, 0): negative left of or above the primary monitor.
  int32_t left() const { return left_; }
  int32_t top() const { return top_; }

 private:
  UniqueBitmap bitmap_;
  const uint32_t* bits_ = nullptr;
  bool taken_ = false;
  int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

}  // namespace qelvo

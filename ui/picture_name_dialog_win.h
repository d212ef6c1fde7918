#pragma once
// The name of a captured picture, asked in a small modal window, and the
// picture saved under it.
#include <windows.h>

#include <optional>
#include <string>

#include "script/messages.h"
#include "script/picture_search.h"

namespace qelvo {

// Asks the name, modal over `owner`, and saves `picture` as a PNG of that name
// in `folder` (made, with the folders above it, when missing). A name without
// ".png" (in any case) gets it. Refused, with a message, and asked again: a
// name a picture line cannot hold (empty, with ")", a character no file name
// takes, "..", blanks at its ends, a device's name, a character GBK lacks) and
// a file that could not be written; a file of that name is replaced only when
// the user says so. The saved file's name; nothing when the user cancelled.
std::optional<std::wstring> savePictureAs(HWND owner, const PixelView& picture, const std::wstring& folder,
                                          MessageSink& messages);

// The window's controls, for those who drive it.
inline constexpr wchar_t kPictureNameTitle[] = L"保存截取的图片";
enum PictureNameControl : int {
  kPictureNameLabel = 401,
  kPictureNameBox,
  kPictureNameOk,
  kPictureNameCancel = IDCANCEL,  // the window's own cancel: Esc and the close box
};

}  // namespace qelvo

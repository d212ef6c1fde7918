#pragma once
// Capturing a picture from the screen for a picture line. UI thread only.
#include <windows.h>

#include <optional>
#include <string>

#include "script/messages.h"

namespace qelvo {

// The window hides, the user drags a rectangle on a still of the screen and
// names the picture, which is saved in kPictureFolder; the window shows again
// wherever it was, before the name is asked. The line that clicks the picture
// (GBK), or nothing when the user cancelled or nothing was saved.
std::optional<std::string> capturePictureLine(HWND window, MessageSink& messages);

}  // namespace qelvo

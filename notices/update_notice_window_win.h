#pragma once
// The update notice: a small modal window naming the download site and showing
// the download address as a link.
#include <windows.h>

#include <string_view>

namespace qelvo {

// Opens the notice centred on the primary screen, with `owner` disabled, and
// returns when the user has closed it.
void showUpdateNotice(HWND owner, std::string_view gbkSiteName, std::string_view downloadUrl);

}  // namespace qelvo

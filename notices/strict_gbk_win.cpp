#include <windows.h>

#include "base/gbk_text_win.h"
#include "notices/update_check.h"

namespace qelvo {

std::string strictUtf8ToGbk(std::string_view utf8) {
  // Bad UTF-8 gives no wide text, and a character GBK lacks sets usedDefault.
  const std::wstring wide = widen(utf8, CP_UTF8, MB_ERR_INVALID_CHARS);
  if (wide.empty()) return {};
  BOOL usedDefault = FALSE;
  std::string gbk = narrow(wide, kGbkCodePage, WC_NO_BEST_FIT_CHARS, &usedDefault);
  return usedDefault ? std::string() : gbk;
}

}  // namespace qelvo

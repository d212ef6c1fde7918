/*
 * Moves text between the clipboard and ordinary strings through global memory blocks. The
 * clipboard is held open only for the transfer, and each path that opens it closes it again.
 */
#include "ui/clipboard_text_win.h"

#include <cwchar>

#include "base/unique_handle_win.h"

namespace qelvo {

std::optional<std::wstring> clipboardText(HWND owner) {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner)) return std::nullopt;
  std::optional<std::wstring> text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      // Bounded by the block's size: another program may have left no NUL.
      text.emplace(chars, wcsnlen(chars, GlobalSize(data) / sizeof(wchar_t)));
      GlobalUnlock(data);
    }
  }
  // The data handle stays the clipboard's, so the text is copied out before this.
  CloseClipboard();
  return text;
}

bool setClipboardText(HWND owner, std::wstring_view text) {
  // One more wchar_t for the closing NUL: "ab" takes 6 bytes.
  UniqueGlobalMemory block(GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t)));
  if (!block) return false;
  auto* chars = static_cast<wchar_t*>(GlobalLock(block.get()));
  if (!chars) return false;
  text.copy(chars, text.size());
  chars[text.size()] = L'\0';
  GlobalUnlock(block.get());
  // The block is filled first, so a failed allocation leaves the old contents alone.
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  const bool placed = SetClipboardData(CF_UNICODETEXT, block.get()) != nullptr;
  CloseClipboard();
  if (placed) block.release();  // the clipboard owns it now
  return placed;
}

}  // namespace qelvo

/*
 * Carries out the script list's commands for its menu and its keys. Both ways end in run(), which
 * asks applies() first and then changes the script model, starts a recording or opens the editor.
 * Keys come through a subclass procedure on the list and are matched against a table; menu choices
 * go to the owner window as command ids, which commandOf() turns back into commands. A run can
 * begin while the editor or a screen capture is open, so those two paths check for one again
 * before they touch the rows.
 */
#include "app/list_commands_win.h"

#include <commctrl.h>

#include "app/picture_capture_win.h"
#include "base/gbk_text_win.h"
#include "base/unique_handle_win.h"
#include "script/script_lines.h"
#include "scriptfiles/script_file.h"
#include "ui/clipboard_text_win.h"
#include "ui/line_editor_win.h"
#include "ui/text_loss_win.h"

namespace qelvo {

namespace {

constexpr std::string_view kRowsLockedMessage = "脚本运行中，不能修改脚本。";

// The list's commands as its context menu shows them, in order; whether each
// changes the rows (those do nothing during a run); a line after it.
struct ListCommandItem {
  ListCommand command;
  std::string_view text;  // GBK
  std::wstring_view key;
  bool changesRows;
  bool separatorAfter;
};
// Array order is menu order and need not follow the enum, since lookups go by id. Copy is the one
// entry that leaves the rows alone, so it still works during a run. The key column is only shown
// text; the working keys are in kListKeys, and the two must be changed together.
constexpr ListCommandItem kListCommands[] = {
    {ListCommand::Edit, "编辑此行", L"Enter", true, false},
    {ListCommand::Insert, "插入新行", L"Insert", true, true},
    {ListCommand::MoveUp, "上移", L"Ctrl+\u2191", true, false},
    {ListCommand::MoveDown, "下移", L"Ctrl+\u2193", true, true},
    {ListCommand::Cut, "剪切", L"Ctrl+X", true, false},
    {ListCommand::Copy, "复制", L"Ctrl+C", false, false},
    {ListCommand::Paste, "粘贴", L"Ctrl+V", true, false},
    {ListCommand::Delete, "删除", L"Delete", true, false},
    {ListCommand::Clear, "清空脚本", L"", true, true},
    {ListCommand::Undo, "撤销", L"Ctrl+Z", true, false},
    {ListCommand::Redo, "重做", L"Ctrl+Y", true, true},
    {ListCommand::Record, "开始录制", L"Ctrl+R", true, false},
    {ListCommand::CapturePicture, "截取图片", L"Ctrl+P", true, true},
    {ListCommand::Recover, "恢复未保存的脚本", L"", true, false},
};

// Gives null for an id that is not in the table, such as 2001 of the notification-area menu, so
// the caller can tell that the command is not the list's.
const ListCommandItem* listCommandItem(int id) {
  for (const ListCommandItem& item : kListCommands)
    if (static_cast<int>(item.command) == id) return &item;
  return nullptr;
}

// The list's keys: a virtual key with Ctrl and Shift as they must be.
struct ListKey {
  WPARAM key;
  bool ctrl;
  bool shift;
  ListCommand command;
};
// Ctrl and Shift must match exactly, so one key can serve several commands: Delete alone deletes,
// Shift+Delete cuts, and Ctrl+Shift+X matches nothing.
constexpr ListKey kListKeys[] = {
    {VK_RETURN, false, false, ListCommand::Edit},   {VK_F2, false, false, ListCommand::Edit},
    {VK_INSERT, false, false, ListCommand::Insert}, {VK_UP, true, false, ListCommand::MoveUp},
    {VK_DOWN, true, false, ListCommand::MoveDown},  {'X', true, false, ListCommand::Cut},
    {VK_DELETE, false, true, ListCommand::Cut},     {'C', true, false, ListCommand::Copy},
    {VK_INSERT, true, false, ListCommand::Copy},    {'V', true, false, ListCommand::Paste},
    {VK_INSERT, false, true, ListCommand::Paste},   {VK_DELETE, false, false, ListCommand::Delete},
    {'Z', true, false, ListCommand::Undo},          {'Y', true, false, ListCommand::Redo},
};

// The sign bit means the key is down. GetKeyState answers as of the message being handled, so a
// modifier let go since then still counts.
bool keyDown(int key) { return GetKeyState(key) < 0; }

}  // namespace

// Everything passed in is kept by reference, editLine and readLine included, so all of it must
// outlive this object; a temporary would leave a dangling reference.
ListCommands::ListCommands(ScriptModel& script, const ScriptRunner& runner, RecordingSession& recording,
                           const RecoveryFile& recovery, MessageSink& messages, const LineEditCall& editLine,
                           const LineReader& readLine)
    : script_(script),
      runner_(runner),
      recording_(recording),
      recovery_(recovery),
      messages_(messages),
      editLine_(editLine),
      readLine_(readLine) {}

void ListCommands::attach(HWND window, HWND list) {
  window_ = window;
  list_ = list;
  // The subclass keeps a raw pointer to this object, which must therefore outlive the list window.
  SetWindowSubclass(list_, listProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

std::optional<ListCommand> ListCommands::commandOf(int id) {
  if (const ListCommandItem* item = listCommandItem(id)) return item->command;
  return std::nullopt;
}

bool ListCommands::applies(ListCommand command) const {
  const ListCommandItem* item = listCommandItem(static_cast<int>(command));
  if (!item || (item->changesRows && runner_.running())) return false;
  const int selected = script_.selectedRow();
  switch (command) {
    case ListCommand::Insert:
      return true;
    case ListCommand::MoveUp:
      return selected > 0;
    case ListCommand::MoveDown:
      // The first test matters: with no selection, -1 + 1 < rowCount() would hold for any filled
      // list. In a list of 3 rows, row 2 fails because 2 + 1 is not below 3.
      return selected >= 0 && selected + 1 < script_.rowCount();
    case ListCommand::Paste:
      // Looks only at the format on offer. Reading the text can still fail later, and pasteRows()
      // then does nothing.
      return IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
    case ListCommand::Undo:
      return script_.canUndo();
    case ListCommand::Redo:
      return script_.canRedo();
    case ListCommand::Record:
    case ListCommand::CapturePicture:
      return !recording_.active();
    case ListCommand::Recover:
      return recovery_.hasEarlierRows();
    case ListCommand::Clear:
      return script_.rowCount() > 0;
    case ListCommand::Edit:
    case ListCommand::Cut:
    case ListCommand::Copy:
    case ListCommand::Delete:
      return selected >= 0;
  }
  return false;
}

void ListCommands::run(ListCommand command) {
  // Asked again here because things may have changed since the menu was drawn. It also guarantees
  // a selected row to the cases below that index with it.
  if (!applies(command)) return;
  const int selected = script_.selectedRow();
  switch (command) {
    case ListCommand::Edit:
      if (auto line = editLineWhileIdle(script_.rowText(selected))) script_.replaceRow(selected, *line);
      return;
    case ListCommand::Insert:
      if (auto line = editLineWhileIdle("")) insertLine(script_, *line);
      return;
    case ListCommand::MoveUp:
      script_.moveRow(selected, selected - 1);
      return;
    case ListCommand::MoveDown:
      script_.moveRow(selected, selected + 1);
      return;
    case ListCommand::Cut:
      // The copy reads the selected row, so it has to come before the deletion.
      copySelectedRow();
      deleteSelectedLine(script_);
      return;
    case ListCommand::Copy:
      copySelectedRow();
      return;
    case ListCommand::Paste:
      pasteRows();
      return;
    case ListCommand::Delete:
      deleteSelectedLine(script_);
      return;
    case ListCommand::Undo:
      script_.undo();
      return;
    case ListCommand::Redo:
      script_.redo();
      return;
    case ListCommand::Record:
      recording_.start();
      return;
    case ListCommand::Recover:
      script_.replaceRows(recovery_.earlierRows());  // one change: undo takes it back
      return;
    case ListCommand::Clear:
      // Goes through the same call as Recover, so clearing is also one change that undo takes
      // back.
      script_.replaceRows({});
      return;
    case ListCommand::CapturePicture:
      if (auto line = capturePictureLine(window_, messages_)) insertLineWhileIdle(*line);
      return;
  }
}

// Uses the supplied editor call when one is set, else the real dialog. A cancelled edit returns
// nothing without a message, even if a run has begun; only a confirmed line that must be refused
// is reported.
std::optional<std::string> ListCommands::editLineWhileIdle(std::string_view line) {
  std::optional<std::string> edited = editLine_ ? editLine_(line) : editScriptLine(window_, line, readLine_);
  // A run that End started while the editor was open owns the rows now: the
  // line is not lost silently.
  if (edited && runner_.running()) {
    messages_.show(kRowsLockedMessage);
    return std::nullopt;
  }
  return edited;
}

void ListCommands::insertLineWhileIdle(std::string_view line) {
  // A run that End started meanwhile owns the rows now (the picture stays saved).
  if (runner_.running()) {
    messages_.show(kRowsLockedMessage);
    return;
  }
  insertLine(script_, line);
}

void ListCommands::copySelectedRow() {
  const int selected = script_.selectedRow();
  if (selected < 0) return;
  setClipboardText(window_, widen(copiedRowsText({script_.rowText(selected)})));
}

void ListCommands::pasteRows() {
  std::optional<std::wstring> text = clipboardText(window_);
  if (!text) return;
  // 0x1A ends a file where it stands; in a paste it is a stray character, and
  // what follows it is not dropped.
  std::erase(*text, L'\x1A');
  // Rows are held in GBK, so characters outside it would be lost in narrowRowText(). They are
  // gathered from the wide text beforehand, while they can still be shown to the user.
  const std::wstring lost = charactersWithoutGbkForm(*text);
  if (!lost.empty() && !confirmTextLoss(window_, L"粘贴的文字中的", lost, L"仍要粘贴吗？")) return;
  // Read after the question has been answered, so the selection is the current one. In a list of 5
  // rows, a selected row 2 puts the paste at index 2, before that row; with none selected it goes
  // to index 5, the end.
  const int selected = script_.selectedRow();
  script_.insertRows(selected >= 0 ? selected : script_.rowCount(), parsePastedRows(narrowRowText(*text)));
}

bool ListCommands::onKey(WPARAM key) {
  const bool ctrl = keyDown(VK_CONTROL);
  const bool shift = keyDown(VK_SHIFT);
  // Combinations with Alt are left to the system and the window, Ctrl+Alt included.
  if (keyDown(VK_MENU)) return false;
  for (const ListKey& k : kListKeys) {
    if (k.key == key && k.ctrl == ctrl && k.shift == shift) {
      // A key whose command cannot apply now does nothing, and is used all the same.
      run(k.command);
      return true;
    }
  }
  return false;
}

LRESULT CALLBACK ListCommands::listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR self) {
  // An exception must not pass through the system's code that called this procedure, so it ends
  // here.
  try {
    switch (message) {
      case WM_GETDLGCODE: {
        // Enter is the list's own key (the line editor), not the window's.
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        // The pointer is null when the system asks in general and not about one message. For Enter
        // the flag is added to the list's usual answer, which keeps its other wishes.
        if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN)
          return DefSubclassProc(list, message, wParam, lParam) | DLGC_WANTMESSAGE;
        break;
      }
      case WM_KEYDOWN:
        // A used key stops here, so the list does not also act on Ctrl+Up by itself. Unmatched
        // keys, such as plain arrows, go on and move the selection.
        if (reinterpret_cast<ListCommands*>(self)->onKey(wParam)) return 0;
        break;
      case WM_CHAR:
        // The characters of the keys above: no beep, no search by them.
        if (wParam == L'\r' || wParam < 0x20) return 0;
        break;
      case WM_NCDESTROY:
        // A subclass has to be taken off before its window is gone. The message then still goes on
        // to the list's own procedure.
        RemoveWindowSubclass(list, listProc, 0);
        break;
      default:
        break;
    }
  } catch (...) {
    return 0;  // a paste too big for memory changes nothing
  }
  return DefSubclassProc(list, message, wParam, lParam);
}

void ListCommands::popUpMenu(LPARAM at) {
  // The words are signed: on a monitor left of the main one, 0xFFF6 is x = -10, not 65526.
  POINT where{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  if (at == -1) {  // from the keyboard: at the selected row, or the list's corner
    RECT row{};
    // LVM_GETITEMRECT reads from this field which rectangle is wanted, then overwrites it with the
    // result.
    row.left = LVIR_BOUNDS;
    const int selected = script_.selectedRow();
    if (selected < 0 || !SendMessageW(list_, LVM_GETITEMRECT, static_cast<WPARAM>(selected),
                                      reinterpret_cast<LPARAM>(&row))) {
      row = {};
    }
    where = {row.left, row.bottom};
    // The item's rectangle is in the list's client coordinates, but the menu takes screen ones.
    ClientToScreen(list_, &where);
  }
  UniqueMenu menu(CreatePopupMenu());
  for (const ListCommandItem& item : kListCommands) {
    // The tab moves the key's name into the menu's right-hand column.
    const std::wstring text = widen(item.text) + L"\t" + std::wstring(item.key);
    const UINT grey = applies(item.command) ? MF_ENABLED : MF_GRAYED;
    AppendMenuW(menu.get(), MF_STRING | grey, static_cast<UINT_PTR>(item.command), text.c_str());
    if (item.separatorAfter) AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
  }
  // The choice reaches window_ as a WM_COMMAND that carries only the id, so the menu can be
  // destroyed when this function returns.
  TrackPopupMenu(menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, where.x, where.y, 0, window_, nullptr);
}

}  // namespace qelvo

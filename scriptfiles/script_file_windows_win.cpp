/*
 * Lets the user save the script to a file, load one from a list, or load one dropped in. Each
 * window is a table of controls with a frame; runModal shows it, onCommand starts the work, and a
 * public flag tells the open function whether it succeeded. Saving formats the whole list into one
 * file in the script folder. Both ways of loading read the bytes with readScriptBytes first and
 * replace the rows only when that worked, so a failed read leaves the script as it was.
 */
#include "scriptfiles/script_file_windows_win.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/control_text_win.h"
#include "base/gbk_text_win.h"
#include "base/text_bytes.h"
#include "base/unique_handle_win.h"
#include "platform/whole_file_win.h"
#include "scriptfiles/script_file.h"
#include "ui/control_table_win.h"
#include "ui/modal_table_window_win.h"

namespace qelvo {
namespace {

constexpr std::string_view kScriptFolder = "脚本";

constexpr std::string_view kEnterNameMessage = "请输入要保存的脚本名称";
constexpr std::string_view kEmptyScriptMessage = "当前脚本内容为空，请先编辑脚本然后保存。";
constexpr std::string_view kSavedMessage = "保存成功";
constexpr std::string_view kSaveFailedMessage = "保存失败，请检查脚本名称或文件是否可写。";
constexpr std::string_view kBadNameMessage = "脚本名称不能包含下列字符：\\ / : * ? \" < > |";
constexpr std::string_view kChooseScriptMessage = "请选择要读取的脚本";
constexpr std::string_view kDropOneScriptMessage = "只能拖入一个脚本文件（扩展名为 .ini）。";
constexpr std::string_view kDroppedUnreadableMessage = "无法读取拖入的脚本文件。";

using ControlSpec = ControlSpecFor<int>;
using K = ControlKind;

// Save window: 透明标签1, 编辑框1 (the name box), 按钮1.
enum SaveControl { kSaveLabel = 101, kNameBox, kSaveButton };
constexpr ControlSpec kSaveControls[] = {
    {kSaveLabel, L"透明标签1", K::TransparentLabel, Parent::Window, 24, 16, 144, 24, "请输入要保存的脚本名称：\r\n"},
    {kNameBox, L"编辑框1", K::EditBox, Parent::Window, 48, 48, 96, 24, ""},
    {kSaveButton, L"按钮1", K::Button, Parent::Window, 168, 48, 64, 24, "保存"},
};
constexpr ModalTableWindowFrame kSaveWindow = {L"QelvoSaveScriptWindow", L"保存脚本", 272, 122, kSaveButton};

// Load window: 按钮1, 透明标签1, 文件框1 (the file list).
enum LoadControl { kLoadButton = 201, kLoadLabel, kFileList };
constexpr ControlSpec kLoadControls[] = {
    {kLoadButton, L"按钮1", K::Button, Parent::Window, 264, 24, 88, 32, "读取脚本"},
    {kLoadLabel, L"透明标签1", K::TransparentLabel, Parent::Window, 8, 32, 120, 24, "请选择要读取的脚本："},
    {kFileList, L"文件框1", K::FileList, Parent::Window, 136, 16, 112, 48, ""},
};
constexpr ModalTableWindowFrame kLoadWindow = {L"QelvoLoadScriptWindow", L"读入脚本", 380, 114, kLoadButton};

// The path is relative, so it is resolved against the process's current directory.
std::wstring folderPath(std::wstring_view fileName) {
  return widen(kScriptFolder) + L"\\" + std::wstring(fileName);
}

bool endsWithIni(std::wstring_view name) {
  // The length test comes first because size() - 4 would wrap round for a shorter name and substr
  // would throw. "A.INI" passes, "a.inix" does not.
  return name.size() >= 4 && asciiLowered(std::wstring(name.substr(name.size() - 4))) == L".ini";
}

// Fills the list with the plain names of the files of the script folder that end
// in ".ini": read-only and hidden ones too, never a folder. The pattern also
// matches short 8.3 aliases (a long "a.inix" may have one ending in ".INI"), so
// names that match only that way go again.
void fillFileList(HWND list) {
  const std::wstring pattern = folderPath(L"*.ini");
  SendMessageW(list, LB_DIR, DDL_READWRITE | DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE,
               reinterpret_cast<LPARAM>(pattern.c_str()));
  // Runs from the last item to the first: deleting an item moves the later ones up, and a rising
  // index would skip the one after it. An empty list starts at -1 and ends at once.
  for (auto i = SendMessageW(list, LB_GETCOUNT, 0, 0) - 1; i >= 0; --i) {
    if (!endsWithIni(listBoxItemText(list, i))) SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
  }
}

// The save and load windows: the script they work on and where their messages go.
class ScriptFileWindow : public ModalTableWindow {
 protected:
  ScriptFileWindow(const ModalTableWindowFrame& frame, HWND owner, ScriptList& script, MessageSink& messages)
      : ModalTableWindow(frame, owner), script_(script), messages_(messages) {}
  ~ScriptFileWindow() = default;

  // Both are references, so the caller's objects must outlive the window.
  ScriptList& script_;
  MessageSink& messages_;
};

class SaveScriptWindow final : public ScriptFileWindow {
 public:
  SaveScriptWindow(HWND owner, ScriptList& script, MessageSink& messages)
      : ScriptFileWindow(kSaveWindow, owner, script, messages) {}

 private:
  std::vector<ControlPlacement> controls() const override { return placementsOf(kSaveControls, kSaveButton); }
  int firstFocus() const override { return kNameBox; }
  void onCommand(int id, int code) override {
    if (id == kSaveButton && code == BN_CLICKED) save();
  }
  void save();

 public:
  // Set only once the file is written; closing the window without saving, or trying to save an
  // empty script, leaves it false.
  bool saved = false;
};

// After a refused name or a failed write the window stays open, so the name can be changed and
// tried again. An empty script closes it, since no name would help.
void SaveScriptWindow::save() {
  const std::wstring name = windowText(control(kNameBox));
  // Tested on its own because isAcceptableScriptName accepts an empty name, which would otherwise
  // give a file called just ".ini".
  if (name.empty()) {
    messages_.show(kEnterNameMessage);
    return;
  }
  if (!isAcceptableScriptName(name)) {
    messages_.show(kBadNameMessage);
    return;
  }
  if (script_.rowCount() == 0) {
    messages_.show(kEmptyScriptMessage);
    close();
    return;
  }
  // The result is not looked at: when the folder is missing and cannot be made, the write below
  // fails and its message is shown.
  CreateDirectoryW(widen(kScriptFolder).c_str(), nullptr);  // an existing folder is fine
  // The ending is added whatever was typed: "a" becomes "a.ini" and "a.ini" becomes "a.ini.ini".
  // Both end in ".ini", so the load window can list them.
  if (!replaceWholeFile(folderPath(name + L".ini"), formatScriptFile(script_))) {
    messages_.show(kSaveFailedMessage);
    return;
  }
  saved = true;
  messages_.show(kSavedMessage);
  close();
}

class LoadScriptWindow final : public ScriptFileWindow {
 public:
  LoadScriptWindow(HWND owner, ScriptList& script, MessageSink& messages)
      : ScriptFileWindow(kLoadWindow, owner, script, messages) {}

 private:
  std::vector<ControlPlacement> controls() const override { return placementsOf(kLoadControls, kLoadButton); }
  int firstFocus() const override { return kFileList; }
  // The list is filled once, when the window is created; a file added to the folder while it is
  // open does not appear.
  void onCreated() override { fillFileList(control(kFileList)); }
  void onCommand(int id, int code) override {
    // Notification codes have meaning only within one kind of control, so each is tested together
    // with its control's id.
    if ((id == kLoadButton && code == BN_CLICKED) || (id == kFileList && code == LBN_DBLCLK)) load();
  }
  void load();

 public:
  bool loaded = false;
};

void LoadScriptWindow::load() {
  const HWND list = control(kFileList);
  const auto selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  std::optional<std::string> bytes;
  // bytes stays empty both when nothing is selected and when the file cannot be read, so both
  // cases show the same message and keep the window open.
  if (selected != LB_ERR) bytes = readScriptBytes(folderPath(listBoxItemText(list, selected)));
  if (!bytes) {
    messages_.show(kChooseScriptMessage);
    return;
  }
  // In a ScriptModel the load is recorded as a single step, so one undo brings the earlier rows
  // back while the history still holds it.
  loadScriptRows(script_, *bytes);
  loaded = true;
  close();
}

}  // namespace

std::optional<std::string> readScriptBytes(const std::wstring& path) {
  // Sharing for writing lets the open succeed while another program, such as an editor, has the
  // file open for writing, provided that program shares it for reading.
  UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  // Far beyond any script; refusing it keeps a wrong pick from exhausting memory.
  constexpr std::uint64_t kLargestScript = 64ull << 20;
  return readToEnd(file.get(), kLargestScript);
}

bool loadDroppedScriptFiles(const std::vector<std::wstring>& paths, ScriptList& script, MessageSink& messages) {
  // The count is tested first, so front() is never called on an empty list. Two files, or one
  // "a.txt", get the same message.
  if (paths.size() != 1 || !endsWithIni(paths.front())) {
    messages.show(kDropOneScriptMessage);
    return false;
  }
  // The dropped path is used as it stands, without folderPath, so the file may lie outside the
  // script folder.
  const std::optional<std::string> bytes = readScriptBytes(paths.front());
  if (!bytes) {
    messages.show(kDroppedUnreadableMessage);
    return false;
  }
  loadScriptRows(script, *bytes);
  return true;
}

bool openSaveScriptWindow(HWND owner, ScriptList& script, MessageSink& messages) {
  SaveScriptWindow window(owner, script, messages);
  // Returns only when the window is closed, so the flag read next is final.
  window.runModal();
  return window.saved;
}

bool openLoadScriptWindow(HWND owner, ScriptList& script, MessageSink& messages) {
  LoadScriptWindow window(owner, script, messages);
  window.runModal();
  return window.loaded;
}

}  // namespace qelvo

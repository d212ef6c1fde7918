#include "scriptfiles/script_file_windows_win.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/gbk_text_win.h"
#include "platform/unique_handle_win.h"
#include "platform/whole_file_win.h"
#include "script/text.h"
#include "scriptfiles/script_file.h"
#include "ui/control_table_win.h"
#include "ui/modal_window_win.h"
#include "ui/window_object_win.h"

namespace qelvo {
namespace {

constexpr std::string_view kScriptFolder = "脚本";

constexpr std::string_view kEnterNameMessage = "请输入要保存的脚本名称";
constexpr std::string_view kEmptyScriptMessage = "当前脚本内容为空，请先编辑脚本然后保存。";
constexpr std::string_view kSavedMessage = "保存成功";
constexpr std::string_view kSaveFailedMessage = "保存失败，请检查脚本名称或文件是否可写。";
constexpr std::string_view kBadNameMessage = "脚本名称不能包含下列字符：\\ / : * ? \" < > |";
constexpr std::string_view kChooseScriptMessage = "请选择要读取的脚本";

using ControlSpec = ControlSpecFor<int>;
using K = ControlKind;
constexpr bool win = false;

struct WindowSpec {
  const wchar_t* className;
  std::string_view title;  // GBK
  int width, height;       // outer size
  std::span<const ControlSpec> controls;
  int defaultButton;       // what Enter presses
  int firstFocus;
};

// Save window: 透明标签1, 编辑框1 (the name box), 按钮1.
enum SaveControl { kSaveLabel = 101, kNameBox, kSaveButton };
constexpr ControlSpec kSaveControls[] = {
    {kSaveLabel, L"透明标签1", K::TransparentLabel, win, 24, 16, 144, 24, "请输入要保存的脚本名称：\r\n"},
    {kNameBox, L"编辑框1", K::EditBox, win, 48, 48, 96, 24, ""},
    {kSaveButton, L"按钮1", K::Button, win, 168, 48, 64, 24, "保存"},
};
constexpr WindowSpec kSaveWindow = {L"QelvoSaveScriptWindow", "保存脚本", 272, 122, kSaveControls,
                                    kSaveButton, kNameBox};

// Load window: 按钮1, 透明标签1, 文件框1 (the file list).
enum LoadControl { kLoadButton = 201, kLoadLabel, kFileList };
constexpr ControlSpec kLoadControls[] = {
    {kLoadButton, L"按钮1", K::Button, win, 264, 24, 88, 32, "读取脚本"},
    {kLoadLabel, L"透明标签1", K::TransparentLabel, win, 8, 32, 120, 24, "请选择要读取的脚本："},
    {kFileList, L"文件框1", K::FileList, win, 136, 16, 112, 48, ""},
};
constexpr WindowSpec kLoadWindow = {L"QelvoLoadScriptWindow", "读入脚本", 380, 114, kLoadControls,
                                    kLoadButton, kFileList};

std::wstring folderPath(std::wstring_view fileName) {
  return widen(kScriptFolder) + L"\\" + std::wstring(fileName);
}

std::wstring listText(HWND list, LRESULT index) {
  const auto i = static_cast<WPARAM>(index);
  std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
  text.resize(static_cast<size_t>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

bool endsWithIni(std::wstring_view name) {
  if (name.size() < 4) return false;
  std::wstring tail(name.substr(name.size() - 4));
  for (wchar_t& c : tail) c = asciiLower(c);
  return tail == L".ini";
}

// Fills the list with the plain names of the files of the script folder that end
// in ".ini": read-only and hidden ones too, never a folder. The pattern also
// matches short 8.3 aliases (a long "a.inix" may have one ending in ".INI"), so
// names that match only that way go again.
void fillFileList(HWND list) {
  const std::wstring pattern = folderPath(L"*.ini");
  SendMessageW(list, LB_DIR, DDL_READWRITE | DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE,
               reinterpret_cast<LPARAM>(pattern.c_str()));
  for (auto i = SendMessageW(list, LB_GETCOUNT, 0, 0) - 1; i >= 0; --i) {
    if (!endsWithIni(listText(list, i))) SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
  }
}

std::optional<std::string> readWholeFile(const std::wstring& path) {
  UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  // Far beyond any script; refusing it keeps a wrong pick from exhausting memory.
  constexpr std::uint64_t kLargestScript = 64ull << 20;
  return readToEnd(file.get(), kLargestScript);
}

// What the save and load windows share: the window built from its table, centred
// on the primary screen, and a modal loop that keeps the owner disabled.
class ScriptFileWindow {
 public:
  ScriptFileWindow(const WindowSpec& layout, HWND owner, ScriptList& script, MessageSink& messages)
      : layout_(layout), script_(script), messages_(messages), owner_(owner) {}
  ScriptFileWindow(const ScriptFileWindow&) = delete;
  ScriptFileWindow& operator=(const ScriptFileWindow&) = delete;

  void runModal();

 protected:
  ~ScriptFileWindow() = default;
  virtual void onCreated() {}
  virtual void onCommand(int id, int code) = 0;

  HWND control(int id) const { return controls_.handle(id); }
  void close();

  const WindowSpec& layout_;
  ScriptList& script_;
  MessageSink& messages_;

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
  DisabledOwner owner_;
  ControlLayout controls_;
};

void ScriptFileWindow::runModal() {
  if (!registerWindowClass({.name = layout_.className, .procedure = windowProc})) return;
  // No WS_CLIPCHILDREN: the labels are transparent, the window paints beneath them.
  constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  const RECT at = centredWindowRect(layout_.width, layout_.height);
  CreateWindowExW(WS_EX_DLGMODALFRAME, layout_.className, widen(layout_.title).c_str(), style, at.left, at.top,
                  at.right - at.left, at.bottom - at.top, owner_.owner(), nullptr, GetModuleHandleW(nullptr), this);
  if (window_) qelvo::runModal(window_, owner_, control(layout_.firstFocus));
}

void ScriptFileWindow::close() {
  owner_.enable();
  DestroyWindow(window_);
}

LRESULT CALLBACK ScriptFileWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return objectWindowProc<ScriptFileWindow, &ScriptFileWindow::window_, &ScriptFileWindow::handleMessage>(
      window, message, wParam, lParam);
}

LRESULT ScriptFileWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      controls_.create(window_, placementsOf(layout_.controls, layout_.defaultButton));
      onCreated();
      return 0;
    case WM_CTLCOLORSTATIC: {
      // The labels draw their text straight onto the window's background.
      const HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    }
    case WM_DPICHANGED:
      controls_.onDpiChanged(wParam, lParam);
      return 0;
    case DM_GETDEFID:
      return MAKELRESULT(layout_.defaultButton, DC_HASDEFID);
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        close();
      } else {
        onCommand(LOWORD(wParam), HIWORD(wParam));
      }
      return 0;
    case WM_CLOSE:
      close();
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

class SaveScriptWindow final : public ScriptFileWindow {
 public:
  SaveScriptWindow(HWND owner, ScriptList& script, MessageSink& messages)
      : ScriptFileWindow(kSaveWindow, owner, script, messages) {}

 private:
  void onCommand(int id, int code) override {
    if (id == kSaveButton && code == BN_CLICKED) save();
  }
  void save();
};

void SaveScriptWindow::save() {
  const std::wstring name = windowText(control(kNameBox));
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
  CreateDirectoryW(widen(kScriptFolder).c_str(), nullptr);  // an existing folder is fine
  if (!replaceWholeFile(folderPath(name + L".ini"), formatScriptFile(script_))) {
    messages_.show(kSaveFailedMessage);
    return;
  }
  messages_.show(kSavedMessage);
  close();
}

class LoadScriptWindow final : public ScriptFileWindow {
 public:
  LoadScriptWindow(HWND owner, ScriptList& script, MessageSink& messages)
      : ScriptFileWindow(kLoadWindow, owner, script, messages) {}

 private:
  void onCreated() override { fillFileList(control(kFileList)); }
  void onCommand(int id, int code) override {
    if ((id == kLoadButton && code == BN_CLICKED) || (id == kFileList && code == LBN_DBLCLK)) load();
  }
  void load();
};

void LoadScriptWindow::load() {
  const HWND list = control(kFileList);
  const auto selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  std::optional<std::string> bytes;
  if (selected != LB_ERR) bytes = readWholeFile(folderPath(listText(list, selected)));
  if (!bytes) {
    messages_.show(kChooseScriptMessage);
    return;
  }
  loadScriptRows(script_, *bytes);
  close();
}

}  // namespace

void openSaveScriptWindow(HWND owner, ScriptList& script, MessageSink& messages) {
  SaveScriptWindow(owner, script, messages).runModal();
}

void openLoadScriptWindow(HWND owner, ScriptList& script, MessageSink& messages) {
  LoadScriptWindow(owner, script, messages).runModal();
}

}  // namespace qelvo

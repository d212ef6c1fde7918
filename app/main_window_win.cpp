#include "app/main_window_win.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "app/app_resources.h"
#include "app/window_messages.h"
#include "base/control_text_win.h"
#include "base/gbk_text_win.h"
#include "base/window_dpi_win.h"
#include "hotkeys/hotkeys_win.h"
#include "platform/message_box_win.h"
#include "platform/system_functions_win.h"
#include "script/text.h"
#include "scriptfiles/script_file_windows_win.h"
#include "ui/control_table_win.h"
#include "ui/text_keys_win.h"
#include "ui/window_object_win.h"

namespace qelvo {

namespace {

constexpr wchar_t kWindowClass[] = L"QelvoMainWindow";

int controlId(Control c) { return static_cast<int>(c); }

// What run control switches, in the order in which it switches them.
constexpr Control kEditorControls[] = {
    Control::KeyBox,           Control::MouseButtonBox,    Control::DelayBox,         Control::CoordinateBox,
    Control::RepeatBox,        Control::InsertTapButton,   Control::InsertClickButton, Control::InsertDelayButton,
    Control::InsertMoveButton, Control::DeleteButton,      Control::ScriptList,
};

// While a run goes on, the list marks its row and the tray icon's tip names the
// pass this often: at most ten times a second.
constexpr UINT_PTR kRunMarkTimer = 1;
constexpr UINT kRunMarkMilliseconds = 100;

bool keyDown(int key) { return GetKeyState(key) < 0; }

HICON loadAppIcon(HINSTANCE instance, int size) {
  // Programs without our resources (the tests) get the system's picture.
  auto icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_QELVO), IMAGE_ICON, size,
                                            size, LR_DEFAULTCOLOR | LR_SHARED));
  return icon ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

}  // namespace

MainWindow::MainWindow(MainWindowServices services)
    : services_(std::move(services)),
      recovery_(script_, services_.recoveryPath),
      runner_(script_, *this, services_.input,
              services_.runMessages != nullptr ? *services_.runMessages : services_.messages),
      startup_(layout_, runner_, services_.fullStartup, services_.hotkeys, services_.openUpdateNotice),
      recording_(services_.input, services_.recording, script_, runner_, services_.messages,
                 services_.foldRecording),
      listView_(script_),
      listCommands_(script_, runner_, recording_, recovery_, services_.messages, services_.editLine,
                    services_.readLine) {}

MainWindow::~MainWindow() {
  // The poll outlives the window: Home and End must not fire into what is gone.
  if (services_.hotkeys) services_.hotkeys->stop();
  runner_.shutDown();  // before the members that the run thread's posts read
  startup_.stop();
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    if (tray_) tray_->removeIcon();
    DestroyWindow(hwnd_);
  }
}

HWND MainWindow::create(HINSTANCE instance) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  // The taskbar and the notification area are on the primary screen: the
  // system's DPI gives the icons' sizes.
  const int dpi = windowDpi(nullptr);
  bigIcon_ = loadAppIcon(instance, systemMetricForDpi(SM_CXICON, dpi));
  smallIcon_ = loadAppIcon(instance, systemMetricForDpi(SM_CXSMICON, dpi));
  if (!registerWindowClass({.name = kWindowClass,
                            .procedure = windowProc,
                            .background = GetSysColorBrush(COLOR_BTNFACE),
                            .bigIcon = bigIcon_,
                            .smallIcon = smallIcon_,
                            .instance = instance})) {
    return nullptr;
  }
  const RECT at = centredWindowRect(kMainWindowWidth, kMainWindowHeight);
  // Fixed frame, close box, no minimise or maximise box: the tray button puts
  // the window away.
  // A script file dropped on the window loads (WM_DROPFILES).
  CreateWindowExW(WS_EX_ACCEPTFILES, kWindowClass, widen(kMainWindowTitle).c_str(),
                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                  at.left, at.top, at.right - at.left, at.bottom - at.top, nullptr, nullptr, instance, this);
  return hwnd_;
}

HWND MainWindow::control(Control id) const { return layout_.handle(controlId(id)); }

LRESULT CALLBACK MainWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return objectWindowProc<MainWindow, &MainWindow::hwnd_, &MainWindow::handleMessage>(hwnd, message, wParam,
                                                                                     lParam);
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      onCreate();
      return 0;
    case WM_COMMAND:
      onCommand(LOWORD(wParam), lParam == 0 ? BN_CLICKED : HIWORD(wParam));
      return 0;
    case WM_NOTIFY:
      return onNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case kRunStateMessage:
      showRunState();
      return 0;
    case kScriptMessage:
      listView_.showScript();
      return 0;
    case WM_CTLCOLORSTATIC: {
      auto id = static_cast<Control>(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
      if (controlSpec(id).id == id && controlSpec(id).kind == ControlKind::TransparentLabel)
        return transparentLabelColours(reinterpret_cast<HDC>(wParam));
      break;
    }
    case WM_DPICHANGED:
      layout_.onDpiChanged(wParam, lParam);
      listView_.fitColumn(layout_.dpi());
      return 0;
    case kTrayCallbackMessage:
      if (recording_.active()) {
        recording_.onTrayIcon(lParam);
      } else if (tray_) {
        tray_->onCallback(lParam);
      }
      return 0;
    case kRecordingFullMessage:
      recording_.onQueueFull();
      return 0;
    case kHoldRowMessage:
      createHoldRow();
      return 0;
    case kStartReadsMessage:
      startup_.startReads();
      return 0;
    case kStartupReadMessage:
      startup_.onRead(wParam, lParam);
      return 0;
    case WM_SHOWWINDOW:
      if (wParam) PostMessageW(hwnd_, kShownMessage, 0, 0);
      break;
    case kShownMessage:
      startup_.openPendingUpdateNotice();
      return 0;
    case WM_ACTIVATE:
      // As a dialog does: the control that had the focus gets it back when the
      // window is active again (after the line editor or a message, say).
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd_, focus)) focusWhenActive_ = focus;
      } else if (focusWhenActive_ && IsWindow(focusWhenActive_) && IsWindowEnabled(focusWhenActive_)) {
        SetFocus(focusWhenActive_);
        return 0;
      }
      break;
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wParam) != control(Control::ScriptList)) break;
      listCommands_.popUpMenu(lParam);
      return 0;
    case WM_DROPFILES:
      onDropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_TIMER:
      if (wParam != kRunMarkTimer) break;
      onRunTimer();
      return 0;
    case WM_DESTROY:
      endProgram();
      return 0;
    default:
      if (tray_ && message == tray_->taskbarCreatedMessage()) {
        tray_->onTaskbarCreated();
        return 0;
      }
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void MainWindow::onCreate() {
  uiThread_ = GetCurrentThreadId();
  startup_.run(hwnd_, homeKey_, endKey_, [this] { createControls(); });
}

// The controls, and what waits for them: the hold row, the script's changes
// and the tray icon.
void MainWindow::createControls() {
  layout_.create(hwnd_, placementsOf(kMainWindowControls));
  ShowWindow(control(Control::StopButton), SW_HIDE);  // idle: Stop hidden
  // A contact line without an address would be a sentence cut off.
  HWND contact = control(Control::ContactLabel);
  if (services_.contactAddress.empty()) {
    ShowWindow(contact, SW_HIDE);
  } else {
    std::string text(controlSpec(Control::ContactLabel).text);
    text += services_.contactAddress;
    SetWindowTextW(contact, widen(text).c_str());
  }

  fillKeyList(Control::KeyBox);
  for (std::string_view button : {std::string_view("左键"), std::string_view("右键")}) {
    SendMessageW(control(Control::MouseButtonBox), CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(widen(button).c_str()));
  }
  SendMessageW(control(Control::MouseButtonBox), CB_SETCURSEL, 0, 0);

  listView_.attach(control(Control::ScriptList), layout_.dpi());
  listCommands_.attach(hwnd_, control(Control::ScriptList));
  repeatText_ = controlText(Control::RepeatBox);
  PostMessageW(hwnd_, kHoldRowMessage, 0, 0);
  script_.setChangeListener([this] { onScriptChanged(); });
  tray_ = std::make_unique<TrayIcon>(hwnd_, smallIcon_, services_.notifyIcon);
  recording_.attachTray(*tray_);
}

void MainWindow::createHoldRow() {
  layout_.createOffWindow();
  fillKeyList(Control::HoldKeyBox);
}

void MainWindow::fillKeyList(Control box) {
  // One update of the list's scroll bar for the whole fill, not one per name.
  SendMessageW(control(box), WM_SETREDRAW, FALSE, 0);
  for (std::string_view name : keyListNames()) {
    SendMessageW(control(box), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(name).c_str()));
  }
  SendMessageW(control(box), WM_SETREDRAW, TRUE, 0);
  SendMessageW(control(box), CB_SETCURSEL, 0, 0);
}

void MainWindow::onCommand(int id, int code) {
  if (id == controlId(Control::RepeatBox) && code == EN_CHANGE) {
    std::string text = controlText(Control::RepeatBox);
    std::lock_guard lock(repeatMutex_);
    repeatText_.swap(text);
    return;
  }
  if (code != BN_CLICKED) return;
  if (const std::optional<ListCommand> command = ListCommands::commandOf(id)) {
    runListCommand(*command);
    return;
  }
  switch (static_cast<Control>(id)) {
    case Control::InsertTapButton:
      insertLine(script_, buildTapLine(selectedItemText(Control::KeyBox)));
      return;
    case Control::InsertClickButton:
      insertLine(script_, buildClickLine(selectedItemText(Control::MouseButtonBox)));
      return;
    case Control::InsertDelayButton:
      insertLine(script_, buildDelayLine(controlText(Control::DelayBox)));
      return;
    case Control::InsertMoveButton:
      if (auto line = buildMoveLine(controlText(Control::CoordinateBox), services_.messages)) {
        insertLine(script_, *line);
      }
      return;
    case Control::InsertHoldButton:
      appendLine(script_, buildHoldLine(selectedItemText(Control::HoldKeyBox), controlText(Control::HoldSecondsBox)));
      return;
    case Control::DeleteButton:
      deleteSelectedLine(script_);
      return;
    case Control::RunButton:
      if (!recording_.active()) runner_.startRun();
      return;
    case Control::StopButton:
      runner_.stopRun();
      return;
    case Control::TrayButton:
      tray_->hideWindow();
      return;
    case Control::SaveButton:
      if (openSaveScriptWindow(hwnd_, script_, services_.messages)) recovery_.rowsSaved();
      return;
    case Control::LoadButton:
      if (openLoadScriptWindow(hwnd_, script_, services_.messages)) recovery_.rowsSaved();
      return;
    default:
      break;
  }
  if (id == kMenuShowId) recording_.active() ? endRecording() : tray_->showWindow();
  if (id == kMenuExitId) endProgram();
}

void MainWindow::endProgram() {
  if (std::exchange(ending_, true)) return;
  // No new press first: neither key fires from here.
  if (services_.hotkeys) services_.hotkeys->stop();
  // A read still pending is not waited for: it ends with the process.
  startup_.stop();
  // The hooks go; what was recorded is dropped, never kept anywhere.
  recording_.close();
  // The run ends at once and lets go of everything it holds, before we are gone.
  runner_.shutDown();
  if (tray_) tray_->removeIcon();
  if (services_.endProgram) services_.endProgram();
}

void MainWindow::capturePosition() {
  if (textKeysHaveFocus()) return;
  const ScreenPoint at = services_.input.cursorPosition();
  SetWindowTextW(control(Control::CoordinateBox), widen(decimalText(at.x) + "," + decimalText(at.y)).c_str());
  showWithoutWaiting(services_.messages, std::string(kCaptureMessage));
}

std::string MainWindow::controlText(Control id) const { return narrow(windowText(control(id))); }

std::string MainWindow::selectedItemText(Control id) const {
  HWND box = control(id);
  return narrow(comboBoxItemText(box, SendMessageW(box, CB_GETCURSEL, 0, 0)));
}

LRESULT MainWindow::onNotify(const NMHDR& header) {
  if (header.idFrom != static_cast<UINT_PTR>(controlId(Control::ScriptList))) return 0;
  if (header.code == NM_DBLCLK) {
    if (reinterpret_cast<const NMITEMACTIVATE&>(header).iItem >= 0) runListCommand(ListCommand::Edit);
    return 0;
  }
  return listView_.onNotify(header);
}

void MainWindow::onScriptChanged() {
  recovery_.rowsChanged();
  if (!hwnd_) return;
  if (GetCurrentThreadId() != uiThread_) {
    PostMessageW(hwnd_, kScriptMessage, 0, 0);
    return;
  }
  listView_.showScript();
}

void MainWindow::showRunState() {
  const bool running = runner_.running();
  if (running != showsRunning_) {
    showsRunning_ = running;
    if (services_.hotkeys) services_.hotkeys->setSteady(running);
    ShowWindow(control(Control::RunButton), running ? SW_HIDE : SW_SHOW);
    for (Control c : kEditorControls) EnableWindow(control(c), !running);
    ShowWindow(control(Control::StopButton), running ? SW_SHOW : SW_HIDE);
    if (running) {
      SetTimer(hwnd_, kRunMarkTimer, kRunMarkMilliseconds, nullptr);
    } else {
      KillTimer(hwnd_, kRunMarkTimer);
      listView_.showRunMark(-1);
      shownPass_ = 0;
      shownLoop_ = {};
      if (tray_) tray_->setTip(L"Qelvo");
    }
  }
  // Also when the window never showed the run: a run can start and end before
  // the window gets to either post, with a notice waiting for it.
  if (!running) startup_.openPendingUpdateNotice();
}

// --- what the list's commands and a recording do ------------------------------

bool MainWindow::listCommandApplies(ListCommand command) const { return listCommands_.applies(command); }

void MainWindow::runListCommand(ListCommand command) { listCommands_.run(command); }

void MainWindow::startRecording() { recording_.start(); }

void MainWindow::endRecording() { recording_.end(); }

void MainWindow::onEndKey() {
  if (textKeysHaveFocus()) return;
  if (recording_.active()) {
    endRecording();
  } else {
    runner_.toggleRun();
  }
}

// --- keys of the window --------------------------------------------------------

bool MainWindow::handleWindowKey(const MSG& message) {
  if (message.message != WM_KEYDOWN || !hwnd_ || !IsChild(hwnd_, message.hwnd)) return false;
  if ((message.wParam == 'R' || message.wParam == 'P') && keyDown(VK_CONTROL) && !keyDown(VK_SHIFT) &&
      !keyDown(VK_MENU)) {
    runListCommand(message.wParam == 'R' ? ListCommand::Record : ListCommand::CapturePicture);
    return true;
  }
  if (message.wParam == VK_RETURN && !keyDown(VK_CONTROL) && !keyDown(VK_MENU)) {
    if (message.hwnd == control(Control::DelayBox)) {
      onCommand(controlId(Control::InsertDelayButton), BN_CLICKED);
      return true;
    }
    if (message.hwnd == control(Control::CoordinateBox)) {
      onCommand(controlId(Control::InsertMoveButton), BN_CLICKED);
      return true;
    }
    return false;
  }
  if (message.wParam != VK_TAB || keyDown(VK_CONTROL) || keyDown(VK_MENU)) return false;
  // Reading order, over the controls that can take the focus now.
  const int count = static_cast<int>(std::size(kTabOrder));
  const int step = keyDown(VK_SHIFT) ? -1 : 1;
  int at = -1;
  for (int i = 0; i < count; ++i)
    if (control(kTabOrder[i]) == message.hwnd) at = i;
  if (at < 0) at = step > 0 ? -1 : count;
  for (int tried = 0; tried < count; ++tried) {
    at = (at + step + count) % count;
    HWND next = control(kTabOrder[at]);
    if (!IsWindowVisible(next) || !IsWindowEnabled(next)) continue;
    SetFocus(next);
    if (controlSpec(kTabOrder[at]).kind == ControlKind::EditBox) SendMessageW(next, EM_SETSEL, 0, -1);
    // The keyboard is in use: focus rectangles show from now on.
    SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    return true;
  }
  return true;
}

// --- a dropped file ----------------------------------------------------------

void MainWindow::onDropFiles(HDROP drop) {
  const ShellFunctions& shell = shellFunctions();
  if (!shell.usable) return;
  std::vector<std::wstring> paths;
  const UINT count = shell.DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring path(shell.DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    path.resize(shell.DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
    paths.push_back(std::move(path));
  }
  shell.DragFinish(drop);
  if (loadDroppedScriptFiles(paths, script_, services_.messages)) recovery_.rowsSaved();
}

// --- a visible run -----------------------------------------------------------

void MainWindow::onRunTimer() {
  listView_.showRunMark(runner_.currentRow());
  const int32_t pass = runner_.currentPass();
  const ScriptRunner::LoopPlace loop = runner_.currentLoop();
  if (pass < 1 || !tray_) return;
  if (pass == shownPass_ && loop.iteration == shownLoop_.iteration && loop.count == shownLoop_.count) return;
  shownPass_ = pass;
  shownLoop_ = loop;
  const int32_t after = std::max(runner_.remainingPasses() - 1, 0);
  std::string tip = "运行中：第 " + decimalText(pass) + " 遍，剩余 " + decimalText(after) + " 遍";
  if (loop.count > 0) tip += "，第 " + decimalText(loop.iteration) + "/" + decimalText(loop.count) + " 次";
  tray_->setTip(L"Qelvo \u2014 " + widen(tip));
}

// RunnerView: from memory, so no thread waits for the window.

std::string MainWindow::repeatText() {
  std::lock_guard lock(repeatMutex_);
  return repeatText_;
}

// Posted from the window's thread too: a request returns at once, and the run's
// first key never waits for a dozen controls to be switched.
void MainWindow::runStateChanged() {
  if (hwnd_) PostMessageW(hwnd_, kRunStateMessage, 0, 0);
}

}  // namespace qelvo

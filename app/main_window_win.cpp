#include "app/main_window_win.h"

#include <commctrl.h>

#include <algorithm>

#include "app/app_resources.h"
#include "app/skin_loader_win.h"
#include "base/control_text_win.h"
#include "base/gbk_text_win.h"
#include "base/window_dpi_win.h"
#include "hotkeys/hotkeys_win.h"
#include "notices/notice_addresses.h"
#include "notices/startup_notices_win.h"
#include "notices/update_notice_window_win.h"
#include "script/text.h"
#include "scriptfiles/script_file_windows_win.h"
#include "ui/control_table_win.h"
#include "ui/hypertext_box_win.h"
#include "ui/window_object_win.h"

namespace qelvo {

namespace {

constexpr wchar_t kWindowClass[] = L"QelvoMainWindow";
// Posted to itself at the end of the start-up sequence: the reads begin once
// the window is shown and painted, so that their work never delays that.
constexpr UINT kStartReadsMessage = WM_APP + 2;

int controlId(Control c) { return static_cast<int>(c); }

// Posted by other threads so that the UI thread shows a change of the run state
// or of the script; the handler reads the state as it is then.
constexpr UINT kRunStateMessage = WM_APP + 3;
constexpr UINT kScriptMessage = WM_APP + 4;
// Posted to itself when the controls are made: the hold row, which lies off
// the window, is made once the window has shown.
constexpr UINT kHoldRowMessage = WM_APP + 5;
// Posted by the Home key's firing: the captured position goes into the coordinate box.
constexpr UINT kCapturedMessage = WM_APP + 6;
// Posted to itself when it is shown: a notice that waited for that opens.
constexpr UINT kShownMessage = WM_APP + 7;

// What run control switches, in the order in which it switches them.
constexpr Control kEditorControls[] = {
    Control::KeyBox,           Control::MouseButtonBox,    Control::DelayBox,         Control::CoordinateBox,
    Control::RepeatBox,        Control::InsertTapButton,   Control::InsertClickButton, Control::InsertDelayButton,
    Control::InsertMoveButton, Control::DeleteButton,      Control::ScriptList,
};

HICON loadAppIcon(HINSTANCE instance, int size) {
  // Programs without our resources (the tests) get the system's picture.
  auto icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_QELVO), IMAGE_ICON, size,
                                            size, LR_DEFAULTCOLOR | LR_SHARED));
  return icon ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

}  // namespace

MainWindow::MainWindow(MainWindowServices services)
    : services_(std::move(services)), runner_(script_, *this, services_.input, services_.messages) {}

MainWindow::~MainWindow() {
  if (startupReads_) startupReads_->stopPosting();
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
  CreateWindowExW(0, kWindowClass, widen(kMainWindowTitle).c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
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
    case kScriptMessage:
    case kCapturedMessage:
      onUiThread(message);
      return 0;
    case WM_CTLCOLORSTATIC: {
      auto id = static_cast<Control>(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
      if (controlSpec(id).id == id && controlSpec(id).kind == ControlKind::TransparentLabel)
        return transparentLabelColours(reinterpret_cast<HDC>(wParam));
      break;
    }
    case WM_DPICHANGED:
      layout_.onDpiChanged(wParam, lParam);
      SendMessageW(control(Control::ScriptList), LVM_SETCOLUMNWIDTH, 0, listColumnWidth());
      return 0;
    case kTrayCallbackMessage:
      if (tray_) tray_->onCallback(lParam);
      return 0;
    case kHoldRowMessage:
      createHoldRow();
      return 0;
    case kStartReadsMessage:
      if (!ending_)
        startupReads_ = StartupReads::start(hwnd_, kStartupReadMessage, kUpdatePageUrl, kBannerPageUrl);
      return 0;
    case kStartupReadMessage:
      onStartupRead(wParam, lParam);
      return 0;
    case WM_SHOWWINDOW:
      if (wParam) PostMessageW(hwnd_, kShownMessage, 0, 0);
      break;
    case kShownMessage:
      openPendingUpdateNotice();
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
  runStartupSequence();
}

void MainWindow::createControls() {
  layout_.create(hwnd_, placementsOf(kMainWindowControls));
  ShowWindow(control(Control::StopButton), SW_HIDE);  // idle: Stop hidden

  fillKeyList(Control::KeyBox);
  for (std::string_view button : {std::string_view("左键"), std::string_view("右键")}) {
    SendMessageW(control(Control::MouseButtonBox), CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(widen(button).c_str()));
  }
  SendMessageW(control(Control::MouseButtonBox), CB_SETCURSEL, 0, 0);

  HWND list = control(Control::ScriptList);
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  column.cx = listColumnWidth();
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  repeatText_ = controlText(Control::RepeatBox);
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

// The one column leaves room for the vertical scroll bar of a long script, so
// that no horizontal one appears beside it.
int MainWindow::listColumnWidth() const {
  RECT client{};
  GetClientRect(control(Control::ScriptList), &client);
  return client.right - systemMetricForDpi(SM_CXVSCROLL, layout_.dpi());
}

void MainWindow::runStartupSequence() {
  if (services_.fullStartup) {
    // 1. Home copies the pointer position; the first registration starts the
    // poll. A firing before the controls exist finds no coordinate box yet.
    if (services_.hotkeys) services_.hotkeys->registerHotkey(homeKey_, VK_HOME);
    // 2. Skin: place our library if it may and attach the skin.
    skin_.applySkin();
    // 3. Skin: the aero effect.
    skin_.enableSkinAero();
  }
  // The controls come after the skin, so that each takes the skin's look as it
  // is made instead of being restyled and redrawn once it exists.
  createControls();
  // Without the skin, the banner line says why while it has nothing else to show.
  if (!skin_.unskinnedNote().empty()) setHypertextContent(control(Control::BannerBox), skin_.unskinnedNote());
  PostMessageW(hwnd_, kHoldRowMessage, 0, 0);
  script_.setChangeListener([this] { onUiThread(kScriptMessage); });
  tray_ = std::make_unique<TrayIcon>(hwnd_, smallIcon_, services_.notifyIcon);
  if (!services_.fullStartup) return;
  // 4. End starts or stops a run.
  if (services_.hotkeys) services_.hotkeys->registerHotkey(endKey_, VK_END);
  // 5 and 6. The update page, then the banner page, read in that order on a
  // worker thread: the window is shown and answers meanwhile, and takes each
  // result when it arrives (onStartupRead).
  PostMessageW(hwnd_, kStartReadsMessage, 0, 0);
}

void MainWindow::onStartupRead(WPARAM result, LPARAM value) {
  if (result == StartupReads::kUpdateAnswer && value) {
    updateNoticePending_ = true;
    openPendingUpdateNotice();
  }
  // The banner may arrive while the notice is open and fills in behind it.
  if (result == StartupReads::kBannerText && startupReads_) {
    const std::string banner = startupReads_->takeBannerText();
    setHypertextContent(control(Control::BannerBox), banner.empty() ? skin_.unskinnedNote() : banner);
  }
}

void MainWindow::openPendingUpdateNotice() {
  // Modal over a visible window, and never inside a run: its modal loop would
  // hold a run of the Run button until the user closed it.
  if (!updateNoticePending_ || ending_ || runner_.running() || !IsWindowVisible(hwnd_)) return;
  updateNoticePending_ = false;
  if (services_.openUpdateNotice) {
    services_.openUpdateNotice();
  } else {
    showUpdateNotice(hwnd_, kDownloadSiteName, kDownloadUrl);
  }
}

void MainWindow::onCommand(int id, int code) {
  if (id == controlId(Control::RepeatBox) && code == EN_CHANGE) {
    std::string text = controlText(Control::RepeatBox);
    std::lock_guard lock(repeatMutex_);
    repeatText_.swap(text);
    return;
  }
  if (code != BN_CLICKED) return;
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
      runner_.startRun();
      return;
    case Control::StopButton:
      runner_.stopRun();
      return;
    case Control::TrayButton:
      tray_->hideWindow();
      return;
    case Control::SaveButton:
      openSaveScriptWindow(hwnd_, script_, services_.messages);
      return;
    case Control::LoadButton:
      openLoadScriptWindow(hwnd_, script_, services_.messages);
      return;
    default:
      break;
  }
  if (id == kMenuShowId) tray_->showWindow();
  if (id == kMenuExitId) endProgram();
}

void MainWindow::endProgram() {
  if (ending_.exchange(true)) return;
  // A read still pending is not waited for: it ends with the process.
  if (startupReads_) startupReads_->stopPosting();
  // A key held down by a hold line must not stay down after we are gone.
  runner_.releaseHeldKey();
  if (tray_) tray_->removeIcon();
  if (services_.endProgram) services_.endProgram();
}

void MainWindow::capturePosition() {
  const ScreenPoint at = services_.input.cursorPosition();
  {
    std::lock_guard lock(capturedMutex_);
    captured_ = at;
  }
  // The box is written on the UI thread; the message box is this thread's own.
  onUiThread(kCapturedMessage);
  services_.messages.show(kCaptureMessage);
}

ScreenPoint MainWindow::capturedPosition() const {
  std::lock_guard lock(capturedMutex_);
  return captured_;
}

void MainWindow::showCapturedPosition() {
  const ScreenPoint at = capturedPosition();
  SetWindowTextW(control(Control::CoordinateBox), widen(decimalText(at.x) + "," + decimalText(at.y)).c_str());
}

std::string MainWindow::controlText(Control id) const { return narrow(windowText(control(id))); }

std::string MainWindow::selectedItemText(Control id) const {
  HWND box = control(id);
  return narrow(comboBoxItemText(box, SendMessageW(box, CB_GETCURSEL, 0, 0)));
}

LRESULT MainWindow::onNotify(const NMHDR& header) {
  if (header.idFrom != static_cast<UINT_PTR>(controlId(Control::ScriptList))) return 0;
  if (header.code == LVN_GETDISPINFOW) {
    // Only what is painted is converted, and only for the screen: the row's
    // bytes stay as they are.
    LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header)).item;
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
      const std::wstring text = widen(script_.rowText(item.iItem));
      const size_t n = std::min(text.size(), static_cast<size_t>(item.cchTextMax - 1));
      text.copy(item.pszText, n);
      item.pszText[n] = L'\0';
    }
  } else if (header.code == LVN_ITEMCHANGED) {
    // Followed from the notifications: asking the list for its selected row
    // walks the rows before it.
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    if (!(change.uChanged & LVIF_STATE)) return 0;
    if (change.iItem < 0) {
      shownSelection_ = static_cast<int>(SendMessageW(control(Control::ScriptList), LVM_GETNEXTITEM,
                                                      static_cast<WPARAM>(-1), LVNI_SELECTED));
    } else if (change.uNewState & LVIS_SELECTED) {
      shownSelection_ = change.iItem;
    } else if (change.iItem == shownSelection_) {
      shownSelection_ = -1;
    }
    if (!mirroringSelection_) script_.select(shownSelection_);
  }
  return 0;
}

void MainWindow::onUiThread(UINT message) {
  if (!hwnd_) return;
  if (GetCurrentThreadId() != uiThread_) {
    PostMessageW(hwnd_, message, 0, 0);
    return;
  }
  if (message == kRunStateMessage) {
    showRunState();
  } else if (message == kCapturedMessage) {
    showCapturedPosition();
  } else {
    showScript();
  }
}

void MainWindow::showRunState() {
  const bool running = runner_.running();
  if (running != showsRunning_) {
    showsRunning_ = running;
    if (services_.hotkeys) services_.hotkeys->setSteady(running);
    ShowWindow(control(Control::RunButton), running ? SW_HIDE : SW_SHOW);
    for (Control c : kEditorControls) EnableWindow(control(c), !running);
    ShowWindow(control(Control::StopButton), running ? SW_SHOW : SW_HIDE);
  }
  // Also when the window never showed the run: a run on End's thread can start
  // and end before the window gets to either post, with a notice waiting for it.
  if (!running) openPendingUpdateNotice();
}

void MainWindow::showScript() {
  HWND list = control(Control::ScriptList);
  const int rows = script_.rowCount();
  if (SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) != rows) {
    SendMessageW(list, LVM_SETITEMCOUNT, static_cast<WPARAM>(rows), LVSICF_NOSCROLL);
  }
  InvalidateRect(list, nullptr, FALSE);
  const int selected = script_.selectedRow();
  if (shownSelection_ >= rows) shownSelection_ = -1;  // gone with the rows it stood in
  if (shownSelection_ == selected) return;
  mirroringSelection_ = true;
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // Row by row: clearing every row at once (-1) walks the whole script.
  if (shownSelection_ >= 0) {
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(shownSelection_), reinterpret_cast<LPARAM>(&state));
  }
  if (selected >= 0) {
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&state));
  }
  mirroringSelection_ = false;
}

// RunnerView: from memory, so no thread waits for the window.

std::string MainWindow::repeatText() {
  std::lock_guard lock(repeatMutex_);
  return repeatText_;
}

void MainWindow::runStateChanged() { onUiThread(kRunStateMessage); }

}  // namespace qelvo

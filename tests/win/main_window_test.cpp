// The real main window in this process, driven through its messages, with the
// input and the message boxes recorded instead of performed.
#include "app/main_window_win.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>  // DROPFILES

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/control_text_win.h"
#include "base/gbk_text_win.h"
#include "base/unique_handle_win.h"
#include "notices/startup_notices_win.h"
#include "platform/input_actions_win.h"
#include "platform/timed_wait_win.h"
#include "scriptfiles/script_file.h"
#include "support/modal_driver_win.h"
#include "support/quiet_input.h"
#include "ui/line_editor_win.h"
#include "ui/screen_still_win.h"

namespace qelvo {
namespace {

// Creates the real main window in the test process, drives it with commands, keys, sent messages
// and injected input, and checks its controls, script rows, tray calls and recorded actions.
// FakeInput and Messages log what the program would do, under a lock because a run works on a
// thread of its own. The fixture hands them to the window, and pumpFor and settle let messages
// from that thread arrive before a test looks. Later tests add a scripted editor answer, the
// clipboard, dropped files, screen pixels and the input recorder. The log of tray calls is global,
// and the fixture clears it before a test starts.
class FakeInput final : public test::QuietInput {
 public:
  // The second argument is left out of the log, so an event names just the action and the
  // virtual-key code, such as "down 65" for A.
  void keyDown(int32_t vk, bool) override { record("down " + std::to_string(vk)); }
  void keyUp(int32_t vk, bool) override { record("up " + std::to_string(vk)); }
  void tapKey(int32_t vk) override { record("tap " + std::to_string(vk)); }
  void clickMouse(MouseButton button) override { record("click " + std::to_string(static_cast<int>(button))); }
  void moveCursor(int32_t x, int32_t y) override { record("move " + std::to_string(x) + "," + std::to_string(y)); }
  // Returns at once unless onWait is set, so a script's delays cost no time. The callback runs on
  // the run's thread, after record() has released the lock, and may therefore block or send
  // messages to the window while a test reads the log.
  void waitPumping(int32_t ms) override {
    record("wait " + std::to_string(ms));
    if (onWait) onWait();
  }
  int64_t microsecondsNow() override { return clock.microsecondsNow(); }

  // Hands out a copy made under the lock, so a test can look at it while the run goes on adding
  // events.
  std::vector<std::string> events() {
    std::lock_guard<std::mutex> lock(mutex);
    return log;
  }

  // Not guarded by the mutex: the tests set it while no run is going.
  std::function<void()> onWait;

 private:
  void record(std::string e) {
    std::lock_guard<std::mutex> lock(mutex);
    log.push_back(std::move(e));
  }
  WindowsInputActions clock;  // the real clock
  std::mutex mutex;
  std::vector<std::string> log;
};

class Messages final : public MessageSink {
 public:
  void show(std::string_view text) override {
    std::lock_guard<std::mutex> lock(mutex);
    shown.emplace_back(text);
    // The caller's thread is noted next to the text, so a test can tell that a message did not
    // come from the window's thread. The two lists stay in step: threads[i] showed shown[i].
    threads.push_back(GetCurrentThreadId());
  }
  std::vector<std::string> all() {
    std::lock_guard<std::mutex> lock(mutex);
    return shown;
  }
  std::vector<DWORD> shownFrom() {
    std::lock_guard<std::mutex> lock(mutex);
    return threads;
  }

 private:
  std::mutex mutex;
  std::vector<std::string> shown;
  std::vector<DWORD> threads;
};

// The fields of one tray call, copied out because the structure belongs to the caller and may be
// gone once the call returns.
struct NotifyCall {
  DWORD message;
  DWORD size;
  HWND owner;
  UINT id;
  UINT flags;
  UINT callback;
  bool hasIcon;
  std::wstring tip;
};
// Calls in the order they were made, so front() and back() are the first and the latest. It is a
// global because recordNotify has no object to keep it in.
std::vector<NotifyCall> g_notifyCalls;

BOOL WINAPI recordNotify(DWORD message, PNOTIFYICONDATAW data) {
  g_notifyCalls.push_back({message, data->cbSize, data->hWnd, data->uID, data->uFlags, data->uCallbackMessage,
                           data->hIcon != nullptr, data->szTip});
  // Reports success without calling the shell, so no icon of the tests appears in the real
  // notification area.
  return TRUE;
}

// Handles the queued messages for about ms milliseconds. The queue is emptied before the time is
// looked at, so pumpFor(0) still handles everything that is waiting and then returns.
void pumpFor(DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 ms.
    if (GetTickCount() - start >= ms) return;
    Sleep(5);
  }
}

class MainWindowTest : public ::testing::Test {
 public:
  void SetUp() override {
    g_notifyCalls.clear();
    window = std::make_unique<MainWindow>(
        MainWindowServices{input, messages, [this] { ++ended; }, false, recordNotify, nullptr,
                           [this] {
                             // Looked up when the notice opens, so a test can set noticeOpened
                             // after the window has been created.
                             if (noticeOpened) noticeOpened();
                           },
                           readLine, [this](std::string_view line) {
                             // Takes the place of the modal editor: it logs the line, lets
                             // whileEditing change things as if the editor were open, and then
                             // gives the answer. The answer starts as nullopt, which counts as a
                             // cancel.
                             editedLines.emplace_back(line);
                             if (whileEditing) whileEditing();
                             return editorAnswer;
                           },
                           // A recording here hears the test's own injected input.
                           InputRecorder::Options{.keepInjected = true}});
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the window
    // without checking it.
    ASSERT_NE(window->create(GetModuleHandleW(nullptr)), nullptr);
    ShowWindow(window->hwnd(), SW_SHOW);
    pumpFor(0);  // what the message loop does first: the hold row is made
  }

  HWND control(Control c) { return window->control(c); }
  // Until the run thread has nothing left to do, handling the window's messages
  // meanwhile: the run's posts, and what a test's input sends to the window.
  void settle() {
    // Waits in steps of 5 ms, at most 4000 of them or about 20 seconds, and pumps between them. A
    // run's thread that sends the window a message gets its answer here; waiting without pumping
    // would block both.
    for (int i = 0; i < 4000 && !window->runner().waitUntilIdle(std::chrono::milliseconds(5)); ++i) pumpFor(0);
    // The run may have posted its last message just before it went idle, so the queue is emptied
    // once more.
    pumpFor(0);
  }
  std::string text(Control c) {
    wchar_t buffer[1024];
    GetWindowTextW(control(c), buffer, 1024);
    return narrow(buffer);
  }
  void setText(Control c, std::string_view gbk) { SetWindowTextW(control(c), widen(gbk).c_str()); }
  // Sends the window the notification a clicked button would send. The button itself is not asked,
  // so this also works on one that is hidden or disabled, and on a hidden window.
  void click(Control c) {
    SendMessageW(window->hwnd(), WM_COMMAND, MAKEWPARAM(static_cast<int>(c), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control(c)));
  }
  // A high word and an lParam of 0 mark the command as coming from a menu, not from a control.
  void command(int id) { SendMessageW(window->hwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  // Reads the control's own style bit. IsWindowVisible would also ask the parent and so call every
  // control hidden while the window is in the tray.
  bool visible(Control c) { return (GetWindowLongPtrW(control(c), GWL_STYLE) & WS_VISIBLE) != 0; }
  void chooseItem(Control box, std::string_view gbk) {
    // CB_SELECTSTRING looks from the top for the first item that begins with the text, and sends
    // the parent no selection notification.
    SendMessageW(control(box), CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(widen(gbk).c_str()));
  }
  void selectRow(int row) {
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    // Selects through the list control and not through the script, so the tests also cover the way
    // the selection takes from the list to the model.
    SendMessageW(control(Control::ScriptList), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&state));
  }
  std::vector<std::string> rows() { return window->script().rows(); }
  // Goes through the script, so it counts as one change that can be undone.
  void fill(const std::vector<std::string>& lines) { window->script().replaceRows(lines); }
  int shownSelection() {
    // Searches from before the first row; the result is -1 when nothing is selected.
    return static_cast<int>(SendMessageW(control(Control::ScriptList), LVM_GETNEXTITEM,
                                         static_cast<WPARAM>(-1), LVNI_SELECTED));
  }
  std::wstring shownRow(int row) {
    wchar_t buffer[512] = {};
    LVITEMW item{};
    item.pszText = buffer;
    item.cchTextMax = 512;
    SendMessageW(control(Control::ScriptList), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
    return buffer;
  }

  FakeInput input;
  Messages messages;
  int ended = 0;
  std::function<void()> noticeOpened;
  // The line editor's part: the lines it was opened on and what it gives back.
  std::vector<std::string> editedLines;
  std::optional<std::string> editorAnswer;
  std::function<void()> whileEditing;
  // Declared last so that it is destroyed first: it refers to input and messages, and its
  // callbacks use the members above.
  std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, WindowIsCentredFixedAndTitled) {
  HWND w = window->hwnd();
  wchar_t title[256];
  GetWindowTextW(w, title, 256);
  EXPECT_EQ(narrow(title), "Qelvo—自动点击鼠标键盘，解放您的双手");
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 670);
  EXPECT_EQ(r.bottom - r.top, 384);
  // On a screen of 1920 by 1080 the window's corner is at 625, 348.
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 670) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 384) / 2);
  LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so a plain test for nonzero would pass with
  // just one of them set.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_EQ(GetMenu(w), nullptr);
  // The icon is stored with the window's class, where the shell looks when the window sets none.
  EXPECT_NE(GetClassLongPtrW(w, GCLP_HICON), 0);
  EXPECT_NE(GetClassLongPtrW(w, GCLP_HICONSM), 0);
}

TEST_F(MainWindowTest, StartsWithTheDesignTextsInTheIdleState) {
  struct Case {
    Control control;
    std::string_view text;
  };
  const Case cases[] = {
      {Control::KeyBox, "F1"},           {Control::MouseButtonBox, "左键"},
      {Control::DelayBox, "1000"},             {Control::CoordinateBox, "坐标编辑框"},
      {Control::RepeatBox, "999999"},           {Control::HoldKeyBox, "F1"},
      {Control::HoldSecondsBox, "1"},                {Control::TrayButton, "最小化到托盘"},
      {Control::StopButton, "停止脚本"},       {Control::RunButton, "运行脚本"},
      {Control::RepeatLabel, "运行               次"},
      {Control::MoveLabel, "鼠标移动到                       坐标"},
      {Control::CaptureHintLabel,
       "提示：如果您不知道鼠标想要点击的位置坐标，可以按一下方法操作。\r\n      1.将鼠标移动到欲点击的位置上。\r\n"
       "      2.按下键盘上的HOME键。\r\n执行完以上两步就已经取到坐标了,坐标值在坐标编辑框里。直接插入\r\n脚本就可以使用。"},
      {Control::BannerBox, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.control), c.text) << controlSpec(c.control).name.data();
  EXPECT_TRUE(rows().empty());
  for (const ControlSpec& c : kMainWindowControls) {
    EXPECT_NE(control(c.id), nullptr);
    // Stop while idle; the contact line in a build without an address.
    EXPECT_EQ(visible(c.id), c.id != Control::StopButton && c.id != Control::ContactLabel) << c.name.data();
    // Asked of the hidden controls too: being hidden and being disabled are separate states.
    EXPECT_TRUE(IsWindowEnabled(control(c.id)));
  }
}

// The hold row lies off the window: it is made once the window handles its
// messages, so that the first paint never waits for it. The rest is there at once.
TEST(MainWindowStart, MakesTheHoldRowOnceTheWindowHandlesItsMessages) {
  FakeInput input;
  Messages messages;
  // Built without the fixture, whose SetUp pumps messages and would have made the hold row before
  // the first look.
  MainWindow window(MainWindowServices{input, messages, [] {}, false, recordNotify, nullptr, nullptr});
  ASSERT_NE(window.create(GetModuleHandleW(nullptr)), nullptr);
  const auto item = [&](Control c) { return GetDlgItem(window.hwnd(), static_cast<int>(c)); };
  EXPECT_NE(item(Control::CoordinateBox), nullptr);
  EXPECT_EQ(item(Control::InsertHoldButton), nullptr);
  // One round of the queue is enough to bring the row into being.
  pumpFor(0);
  for (Control c : {Control::HoldLabel, Control::HoldKeyBox, Control::HoldSecondsBox, Control::SecondsLabel, Control::InsertHoldButton})
    EXPECT_NE(item(c), nullptr) << controlSpec(c).name.data();
}

// The contact line names an address, or is not there: never a sentence cut off.
TEST(MainWindowStart, ShowsTheContactLineOnlyWithAnAddress) {
  struct Case {
    std::string_view address;
    bool shown;
  };
  for (const Case& c : {Case{"", false}, Case{"help@qelvo.cn", true}}) {
    FakeInput input;
    Messages messages;
    MainWindowServices services{input, messages, [] {}, false, recordNotify};
    // Set before the services are moved into the window, as the line is decided from the address
    // it is given.
    services.contactAddress = c.address;
    MainWindow window(std::move(services));
    ASSERT_NE(window.create(GetModuleHandleW(nullptr)), nullptr);
    ShowWindow(window.hwnd(), SW_SHOW);
    HWND label = window.control(Control::ContactLabel);
    EXPECT_EQ(IsWindowVisible(label) != FALSE, c.shown) << c.address;
    if (c.shown) {
      EXPECT_EQ(narrow(windowText(label)), "有好的建议或者意见请发送邮件到help@qelvo.cn");
    }
  }
}

TEST_F(MainWindowTest, GroupBoxControlsSitAtTheGroupOriginPlusTheirOffset) {
  struct Case {
    Control control;
    int x, y;
  };
  // 分组框1 is at 9, 6 in the window.
  const Case cases[] = {{Control::EditorGroup, 9, 6},   {Control::RepeatBox, 447, 282},
                        {Control::CoordinateBox, 96, 139},    {Control::InsertTapButton, 284, 36},
                        {Control::InsertHoldButton, -79, 171}, {Control::HoldLabel, -340, 172}};
  for (const Case& c : cases) {
    RECT r;
    GetWindowRect(control(c.control), &r);
    // Two points are mapped, so both corners of the rectangle go from screen to client
    // coordinates. The repeat box at 447, 282 is the group's 9, 6 plus an offset of 438, 276; the
    // hold row's negative x puts it to the left of the client area.
    MapWindowPoints(nullptr, window->hwnd(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, c.x) << controlSpec(c.control).name.data();
    EXPECT_EQ(r.top, c.y) << controlSpec(c.control).name.data();
  }
}

TEST_F(MainWindowTest, KeyListsOfferTheKeyNamesInKeyboardOrder) {
  for (Control box : {Control::KeyBox, Control::HoldKeyBox}) {
    ASSERT_EQ(SendMessageW(control(box), CB_GETCOUNT, 0, 0), 55);
    auto names = keyListNames();
    for (int i = 0; i < 55; ++i) {
      wchar_t item[64];
      SendMessageW(control(box), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
      EXPECT_EQ(narrow(item), names[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(SendMessageW(control(box), CB_GETCURSEL, 0, 0), 0);
    // The kind of combo box is a number in the lowest two bits, not a set of flags: 1, 2 or 3.
    // Hence the mask and the comparison with CBS_DROPDOWNLIST, which is 3.
    EXPECT_EQ(GetWindowLongPtrW(control(box), GWL_STYLE) & 3, CBS_DROPDOWNLIST);  // not editable
  }
  EXPECT_EQ(SendMessageW(control(Control::MouseButtonBox), CB_GETCOUNT, 0, 0), 2);
  chooseItem(Control::MouseButtonBox, "右键");
  EXPECT_EQ(text(Control::MouseButtonBox), "右键");
}

TEST_F(MainWindowTest, ScriptListIsOneHeaderlessColumnWithAVisibleSingleSelection) {
  HWND list = control(Control::ScriptList);
  LONG_PTR style = GetWindowLongPtrW(list, GWL_STYLE);
  EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_TRUE(style & LVS_SINGLESEL);
  EXPECT_TRUE(style & LVS_SHOWSELALWAYS);
  EXPECT_TRUE(style & LVS_NOCOLUMNHEADER);
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 1);
  fill({"A", "B"});
  selectRow(0);
  // With LVS_SINGLESEL the second choice takes the place of the first, which the count of 1 below
  // confirms.
  selectRow(1);
  EXPECT_EQ(window->script().selectedRow(), 1);
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
}

TEST_F(MainWindowTest, InsertButtonsPlaceTheirLineBeforeTheSelectedRow) {
  struct Case {
    std::function<void(MainWindowTest&)> prepare;
    Control button;
    std::string line;
  };
  // The box's text goes into the line as it stands: the space in " 250" stays, and so do the words
  // the coordinate box starts with.
  const Case cases[] = {
      {[](MainWindowTest& t) { t.chooseItem(Control::KeyBox, "Tab"); }, Control::InsertTapButton, "按键盘Tab键一次"},
      {[](MainWindowTest& t) { t.chooseItem(Control::MouseButtonBox, "右键"); }, Control::InsertClickButton, "单机鼠标右键一次"},
      {[](MainWindowTest& t) { t.setText(Control::DelayBox, " 250"); }, Control::InsertDelayButton, "延时 250毫秒"},
      {[](MainWindowTest&) {}, Control::InsertMoveButton, "鼠标移动到屏幕坐标(坐标编辑框)"},
      {[](MainWindowTest& t) { t.setText(Control::CoordinateBox, "-5,7"); }, Control::InsertMoveButton, "鼠标移动到屏幕坐标(-5,7)"},
  };
  for (const Case& c : cases) {
    window->script().replaceRows({});
    fill({"A", "B", "C"});
    selectRow(1);
    c.prepare(*this);
    click(c.button);
    EXPECT_EQ(rows(), (std::vector<std::string>{"A", c.line, "B", "C"}));
    // The new line takes index 1 and pushes B to 2; the selection goes along, so a second insert
    // would land between the new line and B.
    EXPECT_EQ(window->script().selectedRow(), 2) << c.line;
    window->script().replaceRows({});
    click(c.button);  // nothing selected: at the end
    EXPECT_EQ(rows(), std::vector<std::string>{c.line});
  }
  EXPECT_TRUE(messages.all().empty());
}

TEST_F(MainWindowTest, HoldRowAppendsWhateverIsSelected) {
  fill({"A", "B"});
  selectRow(0);
  chooseItem(Control::HoldKeyBox, "上光标");
  setText(Control::HoldSecondsBox, "3");
  // Unlike the other insert buttons this one ignores the selection: with A selected, the line
  // still goes after B.
  click(Control::InsertHoldButton);
  EXPECT_EQ(rows(), (std::vector<std::string>{"A", "B", "按住上光标键3秒"}));
}

TEST_F(MainWindowTest, EmptyCoordinatesAreRefusedWithTheMessage) {
  fill({"A"});
  setText(Control::CoordinateBox, "");
  // Refused before anything changes: the script keeps its one row and a single message is shown.
  click(Control::InsertMoveButton);
  EXPECT_EQ(rows(), std::vector<std::string>{"A"});
  EXPECT_EQ(messages.all(), std::vector<std::string>{"请输入鼠标将要移动到的位置坐标"});
}

TEST_F(MainWindowTest, DeleteRemovesTheSelectedRowOnly) {
  fill({"A", "B", "C"});
  // With nothing selected the button does nothing, so all three rows are still there.
  click(Control::DeleteButton);
  EXPECT_EQ(rows().size(), 3u);
  selectRow(1);
  click(Control::DeleteButton);
  EXPECT_EQ(rows(), (std::vector<std::string>{"A", "C"}));
}

TEST_F(MainWindowTest, ScriptListIsAPictureOfTheScriptInMemory) {
  HWND list = control(Control::ScriptList);
  EXPECT_TRUE(GetWindowLongPtrW(list, GWL_STYLE) & LVS_OWNERDATA);
  std::vector<std::string> big(20000, "按键盘A键一次");
  big.back() = "延时5毫秒";
  fill(big);  // one change, one count update
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 20000);
  EXPECT_EQ(narrow(shownRow(0)), "按键盘A键一次");
  EXPECT_EQ(narrow(shownRow(19999)), "延时5毫秒");

  // Inserting before the selected row keeps that row selected, in both.
  selectRow(19998);
  EXPECT_EQ(window->script().selectedRow(), 19998);
  // The new line takes 19998 and the selected row moves to 19999, while the last row moves to
  // 20000.
  click(Control::InsertDelayButton);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 20001);
  EXPECT_EQ(window->script().selectedRow(), 19999);
  EXPECT_EQ(shownSelection(), 19999);
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(narrow(shownRow(19998)), "延时1000毫秒");
  // Deletes the selected row at 19999. The last row drops back from 20000 to 19999, and the
  // selection is empty and not handed to a neighbour.
  click(Control::DeleteButton);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 20000);
  EXPECT_EQ(shownSelection(), -1);
  EXPECT_EQ(narrow(shownRow(19999)), "延时5毫秒");
}

TEST_F(MainWindowTest, RowsKeepTheirBytesWhateverTheListShows) {
  // Not GBK: a lone lead byte and a pair no code page 936 character has.
  const std::string odd = "a\x81" "b\xFF\xFF";
  fill({odd});
  EXPECT_FALSE(shownRow(0).empty());
  // What the list shows may differ from the bytes, but the script and the file text made from it
  // keep them as they were.
  EXPECT_EQ(window->script().rowText(0), odd);
  EXPECT_EQ(formatScriptFile(window->script()), "1、" + odd + "\r\n");
}

TEST_F(MainWindowTest, ChangesFromOtherThreadsNeverWaitForTheWindow) {
  // This thread does not handle messages while the worker runs: a worker that
  // sent one to the window would hang here.
  fill({"按键盘F1键一次"});
  setText(Control::RepeatBox, "3");
  // Captures nothing, so it converts to the plain function pointer CreateThread takes; the window
  // comes in through the parameter.
  auto entry = [](LPVOID p) WINAPI -> DWORD {
    auto* w = static_cast<MainWindow*>(p);
    w->script().replaceRows({"按键盘F2键一次", "按键盘F3键一次"});
    w->runner().toggleRun();
    return 0;
  };
  HANDLE worker = CreateThread(nullptr, 0, entry, window.get(), 0, nullptr);
  ASSERT_NE(worker, nullptr);
  EXPECT_EQ(WaitForSingleObject(worker, 10000), WAIT_OBJECT_0);
  CloseHandle(worker);
  // Waits without pumping on purpose: a run that needed an answer from the window would not get
  // idle here.
  EXPECT_TRUE(window->runner().waitUntilIdle(std::chrono::milliseconds(10000)));  // the run never waits for us
  // 113 and 114 are F2 and F3. Two rows in three passes make six taps, from the rows the worker
  // put in and not from the F1 row.
  EXPECT_EQ(input.events(), (std::vector<std::string>{"tap 113", "tap 114", "tap 113", "tap 114", "tap 113", "tap 114"}));
  EXPECT_EQ(SendMessageW(control(Control::ScriptList), LVM_GETITEMCOUNT, 0, 0), 1);  // not yet shown
  // Handles the messages the worker and the run left behind; after that the list and the buttons
  // match the script and the idle state.
  pumpPendingMessages();
  EXPECT_EQ(SendMessageW(control(Control::ScriptList), LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(narrow(shownRow(1)), "按键盘F3键一次");
  EXPECT_TRUE(visible(Control::RunButton));
  EXPECT_FALSE(visible(Control::StopButton));
}

TEST_F(MainWindowTest, ARunWithoutWaitsLeavesTheWindowFreeAndStopsAtItsPassBoundary) {
  fill({"按键盘A键一次", "按键盘B键一次"});
  click(Control::RunButton);  // 999999 passes; the click returns at once
  pumpFor(0);
  EXPECT_FALSE(visible(Control::RunButton));
  while (input.events().size() < 100) pumpFor(1);
  EXPECT_EQ(SendMessageW(control(Control::RepeatBox), WM_GETTEXTLENGTH, 0, 0), 6);  // the window answers
  click(Control::StopButton);
  pumpFor(0);
  EXPECT_TRUE(visible(Control::RunButton));  // idle at once, while the pass goes on
  settle();
  const auto events = input.events();
  EXPECT_LT(events.size(), 2 * 999999u);
  // Each pass taps A and then B, so an odd count would mean that the stop had cut a pass in two.
  // The last event is 66, which is B.
  EXPECT_EQ(events.size() % 2, 0u);  // whole passes only
  EXPECT_EQ(events.back(), "tap 66");
  EXPECT_EQ(window->runner().remainingPasses(), 0);
}

TEST_F(MainWindowTest, CaptureWritesThePositionAndShowsTheMessageFromAThreadOfItsOwn) {
  struct Case {
    ScreenPoint cursor;
    std::string text;
  };
  // A cursor at 0, 0 is a real position, and a monitor to the left of the primary one gives
  // negative coordinates; both are written like any other.
  for (const Case& c : {Case{{5, 7}, "5,7"}, Case{{0, 0}, "0,0"}, Case{{-5, 7}, "-5,7"}}) {
    input.cursor = c.cursor;
    window->capturePosition();  // as Home fires it, on the window's thread
    EXPECT_EQ(text(Control::CoordinateBox), c.text);
  }
  // The messages come from other threads, so they are waited for, up to about 5 seconds.
  for (int i = 0; i < 500 && messages.all().size() < 3; ++i) pumpFor(10);
  EXPECT_EQ(messages.all(), std::vector<std::string>(3, "取当前坐标成功，已复制到坐标编辑框。"));
  // A message box shown on the window's thread would hold up capturePosition until it was
  // answered.
  for (DWORD thread : messages.shownFrom()) EXPECT_NE(thread, GetCurrentThreadId());
}

// The update notice would take the Stop button away while it is open: an answer
// that comes during a run opens it when the run ends, or when the window hidden
// in the tray shows again.
TEST_F(MainWindowTest, UpdateNoticeWaitsUntilNoRunIsGoingAndTheWindowShows) {
  using Log = std::vector<std::string>;
  Log log;
  // The entry tells whether a run was going when the notice opened, so one that comes too early
  // shows up in the log as different text.
  noticeOpened = [&] { log.push_back(window->runner().running() ? "notice during a run" : "notice"); };
  const auto answer = [&](LPARAM newer) {
    // Delivers the answer of the update check as the window would get it: 1 for a newer version, 0
    // for none.
    SendMessageW(window->hwnd(), MainWindow::kStartupReadMessage, StartupReads::kUpdateAnswer, newer);
  };
  fill({"延时10毫秒"});
  setText(Control::RepeatBox, "2");
  bool answered = false;
  input.onWait = [&] {
    // Just the first wait sends the answer. It is sent from the run's thread and before "wait" is
    // logged, so a notice that did not wait for the end would stand ahead of the first entry.
    if (!std::exchange(answered, true)) answer(1);
    log.push_back("wait");
  };
  click(Control::RunButton);
  settle();
  // Two passes give two waits; the notice follows once the run has ended.
  EXPECT_EQ(log, (Log{"wait", "wait", "notice"}));

  log.clear();
  answered = false;
  window->onEndKey();  // End's road
  settle();
  EXPECT_EQ(log, (Log{"wait", "wait", "notice"}));

  input.onWait = nullptr;
  log.clear();
  click(Control::TrayButton);
  answer(1);
  pumpFor(0);
  // No run is going here, so it is the hidden window alone that holds the notice back.
  EXPECT_EQ(log, Log{});
  command(kMenuShowId);
  pumpFor(0);
  EXPECT_EQ(log, Log{"notice"});

  log.clear();
  answer(1);  // idle and shown: at once
  answer(0);  // no newer version: nothing
  EXPECT_EQ(log, Log{"notice"});
}

TEST_F(MainWindowTest, RunWithAnEmptyScriptShowsTheMessageAndStaysIdle) {
  click(Control::RunButton);
  // Looked at before any message is handled and again after settle(), so a short flicker into the
  // running state would not go unnoticed.
  EXPECT_TRUE(visible(Control::RunButton));
  settle();
  EXPECT_EQ(messages.all(), std::vector<std::string>{"脚本内容为空，请先插入脚本再运行。"});
  EXPECT_TRUE(visible(Control::RunButton));
  EXPECT_FALSE(visible(Control::StopButton));
}

TEST_F(MainWindowTest, RunShowsTheRunningStateThenReturnsToIdle) {
  fill({"延时10毫秒"});
  setText(Control::RepeatBox, "3");
  // Puts four states into one string, so a single comparison shows at once which of them is wrong.
  const auto shown = [&] {
    return std::string(visible(Control::RunButton) ? "run " : "") + (visible(Control::StopButton) ? "stop " : "") +
           (IsWindowEnabled(control(Control::DelayBox)) ? "editable" : "locked") +
           (IsWindowEnabled(control(Control::TrayButton)) ? " tray" : "");
  };
  // The run waits in its first line until the window has been looked at.
  const UniqueKernelHandle looked(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // The event is of the manual-reset kind: once set it stays set, and the waits of the second and
  // third pass go straight through. The limit of 10 seconds keeps a failed test from hanging.
  input.onWait = [&] { WaitForSingleObject(looked.get(), 10000); };
  click(Control::RunButton);
  pumpFor(0);  // the state comes as a message, the first the window handles
  EXPECT_EQ(shown(), "stop locked tray");
  SetEvent(looked.get());
  settle();
  EXPECT_EQ(input.events(), std::vector<std::string>(3, "wait 10"));
  EXPECT_EQ(shown(), "run editable tray");
  EXPECT_TRUE(visible(Control::RunButton));
  EXPECT_FALSE(visible(Control::StopButton));
  EXPECT_TRUE(IsWindowEnabled(control(Control::DelayBox)));
}

TEST_F(MainWindowTest, StopButtonEndsTheRunAtThePassBoundary) {
  fill({"延时10毫秒", "按键盘A键一次"});
  // Sent from the run's thread in the middle of the first line and handled by the window inside
  // settle().
  input.onWait = [&] { click(Control::StopButton); };
  click(Control::RunButton);
  settle();
  // The stop came during the wait, yet the second row still ran: 65 is A. No second pass follows.
  EXPECT_EQ(input.events(), (std::vector<std::string>{"wait 10", "tap 65"}));
  EXPECT_TRUE(visible(Control::RunButton));
}

TEST_F(MainWindowTest, EndKeyTogglesEvenWhileHiddenInTheTray) {
  fill({"按键盘F1键一次"});
  setText(Control::RepeatBox, "2");
  click(Control::TrayButton);
  ASSERT_FALSE(IsWindowVisible(window->hwnd()));
  // Calls what the End key leads to; no real key is pressed, so the test does not depend on the
  // focus.
  window->onEndKey();
  settle();  // the end of the run comes as a posted message
  // 112 is F1, tapped once in each of the two passes.
  EXPECT_EQ(input.events(), (std::vector<std::string>{"tap 112", "tap 112"}));
  EXPECT_TRUE(visible(Control::RunButton));
}

TEST_F(MainWindowTest, TrayButtonHidesAndAddsOneIconThatALeftClickRemoves) {
  click(Control::TrayButton);
  EXPECT_FALSE(IsWindowVisible(window->hwnd()));
  ASSERT_EQ(g_notifyCalls.size(), 1u);
  const NotifyCall& add = g_notifyCalls[0];
  EXPECT_EQ(add.message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(add.size, NOTIFYICONDATAW_V1_SIZE);
  EXPECT_EQ(add.owner, window->hwnd());
  EXPECT_EQ(add.id, 100u);
  // 7 is NIF_MESSAGE, NIF_ICON and NIF_TIP together, 1 + 2 + 4: callback, icon and tip are all
  // filled in.
  EXPECT_EQ(add.flags, 7u);
  EXPECT_EQ(add.callback, WM_APP + 100u);
  EXPECT_TRUE(add.hasIcon);
  EXPECT_EQ(add.tip, L"Qelvo");

  // Sends the callback as the shell would: the icon's id in wParam and the mouse message in
  // lParam.
  SendMessageW(window->hwnd(), kTrayCallbackMessage, 100, WM_LBUTTONUP);
  EXPECT_TRUE(IsWindowVisible(window->hwnd()));
  // The second click of a double click finds the window already shown; the count of two calls
  // shows that the icon is not deleted twice.
  SendMessageW(window->hwnd(), kTrayCallbackMessage, 100, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(IsWindowVisible(window->hwnd()));
  ASSERT_EQ(g_notifyCalls.size(), 2u);
  EXPECT_EQ(g_notifyCalls[1].message, static_cast<DWORD>(NIM_DELETE));
  EXPECT_EQ(g_notifyCalls[1].id, 100u);

  click(Control::TrayButton);  // hiding again adds a fresh icon
  command(kMenuShowId);
  ASSERT_EQ(g_notifyCalls.size(), 4u);
  EXPECT_EQ(g_notifyCalls[2].message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(g_notifyCalls[3].message, static_cast<DWORD>(NIM_DELETE));
  EXPECT_TRUE(IsWindowVisible(window->hwnd()));
  EXPECT_EQ(ended, 0);
}

TEST_F(MainWindowTest, IconComesBackWhenTheNotificationAreaIsRecreatedWhileHidden) {
  // The shell broadcasts this registered message when the taskbar has been made anew, at which
  // point the icons added before are gone.
  UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  SendMessageW(window->hwnd(), taskbarCreated, 0, 0);  // shown: no icon to restore
  EXPECT_TRUE(g_notifyCalls.empty());
  click(Control::TrayButton);
  SendMessageW(window->hwnd(), taskbarCreated, 0, 0);
  ASSERT_EQ(g_notifyCalls.size(), 2u);
  // An add and not a change, as there is no icon left to change.
  EXPECT_EQ(g_notifyCalls[1].message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(g_notifyCalls[1].id, 100u);
  EXPECT_TRUE(g_notifyCalls[1].hasIcon);
  click(Control::TrayButton);  // already hidden: the icon is replaced, not added twice
  ASSERT_EQ(g_notifyCalls.size(), 3u);
  EXPECT_EQ(g_notifyCalls[2].message, static_cast<DWORD>(NIM_MODIFY));
}

// Globals, because a timer procedure is given no pointer of the caller's to store its findings
// through.
RECT g_menuRect{};
std::vector<std::wstring> g_menuItems;

void CALLBACK inspectMenuThenClose(HWND, UINT, UINT_PTR id, DWORD) {
  // Timers repeat until they are killed; this one must act a single time.
  KillTimer(nullptr, id);
  // #32768 is the window class of popup menus. The menu's handle is asked from that window, as the
  // test does not get it in any other way.
  if (HWND menuWindow = FindWindowW(L"#32768", nullptr)) {
    GetWindowRect(menuWindow, &g_menuRect);
    auto menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      wchar_t item[64] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), item, 64, MF_BYPOSITION);
      g_menuItems.push_back(item);
    }
  }
  // Outside the if, so that a menu is closed even when its window was not found; otherwise the
  // test would stay in the menu's loop.
  EndMenu();
}

TEST_F(MainWindowTest, RightClickOnTheIconPopsUpTheMenuLeftOfAndAboveThePointer) {
  click(Control::TrayButton);
  SetCursorPos(600, 500);
  POINT at;
  // The position is read back, because the system may clip the pointer to the screen.
  GetCursorPos(&at);
  for (LPARAM event : {LPARAM{WM_RBUTTONUP}, LPARAM{WM_CONTEXTMENU}}) {
    pumpFor(200);  // let the pointer move and focus changes settle first
    g_menuItems.clear();
    g_menuRect = {};
    // Set before the message is sent, since showing the menu blocks. The menu's own loop
    // dispatches the timer on this thread, which is what lets EndMenu work.
    SetTimer(nullptr, 0, 300, inspectMenuThenClose);
    SendMessageW(window->hwnd(), kTrayCallbackMessage, 100, event);  // returns when the menu has closed
    EXPECT_EQ(g_menuItems, (std::vector<std::wstring>{L"显示   ", L"退出   "}));
    // With the pointer at 600, 500 the menu's right edge is at 595 and its top at 495.
    EXPECT_EQ(g_menuRect.right, at.x - 5);
    EXPECT_EQ(g_menuRect.top, at.y - 5);
    EXPECT_FALSE(IsWindowVisible(window->hwnd()));  // closing the menu changes nothing
  }
  EXPECT_EQ(ended, 0);
}

TEST_F(MainWindowTest, ExitItemEndsTheProgramAndTakesTheIconAway) {
  click(Control::TrayButton);
  command(kMenuExitId);
  EXPECT_EQ(ended, 1);
  ASSERT_EQ(g_notifyCalls.size(), 2u);
  EXPECT_EQ(g_notifyCalls[1].message, static_cast<DWORD>(NIM_DELETE));
}

TEST_F(MainWindowTest, CloseBoxEndsTheProgramWithoutAsking) {
  // The same system command a click on the close box gives.
  SendMessageW(window->hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(messages.all().empty());
}

// --- editing through the list ------------------------------------------------

void setClipboard(HWND owner, const std::wstring& text) {
  // The size counts the terminating zero, by which readers of CF_UNICODETEXT find the end.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  ASSERT_TRUE(block);
  memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(block);
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  // Once this succeeds the block belongs to the system, so it is not freed here.
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

std::wstring clipboard(HWND owner) {
  std::wstring text;
  // The odd text makes a clipboard that could not be opened show up in a comparison and not pass
  // for an empty one.
  if (!OpenClipboard(owner)) return L"(not open)";
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    // Copied while the block is locked: the memory is the clipboard's, and the pointer must not be
    // used after it is closed.
    text = static_cast<const wchar_t*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

// Ctrl and Shift as this thread's key state has them while the key goes down.
void pressKey(HWND target, WPARAM key, bool ctrl = false, bool shift = false) {
  BYTE state[256];
  GetKeyboardState(state);
  state[VK_CONTROL] = ctrl ? 0x80 : 0;
  state[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(state);
  // Sent, so the handler has run before the modifiers are taken back below. The state set here
  // belongs to this thread alone; no real key goes down.
  SendMessageW(target, WM_KEYDOWN, key, 0);
  state[VK_CONTROL] = state[VK_SHIFT] = 0;
  SetKeyboardState(state);
}

using Rows = std::vector<std::string>;

// One command of the list with both ways to it, the key with its modifiers and the menu item, and
// what must hold afterwards. A selected of -1 means that no row is selected.
struct ListCase {
  const char* what;
  WPARAM key;
  bool ctrl, shift;
  ListCommand menuItem;
  Rows rows;
  int selected;
  std::wstring clipboardAfter;
};

// Rows numbered as in a script file: pasting has to strip the "1、" and "2、" for X and Y to come
// out.
const std::wstring kPasted = L"1、X\r\n2、Y\r\n";

// From A B C with B selected, the editor answering E and X, Y on the clipboard.
const ListCase kListCases[] = {
    {"Enter edits the row", VK_RETURN, false, false, ListCommand::Edit, {"A", "E", "C"}, 1, kPasted},
    {"F2 edits the row", VK_F2, false, false, ListCommand::Edit, {"A", "E", "C"}, 1, kPasted},
    {"Insert adds before the row", VK_INSERT, false, false, ListCommand::Insert, {"A", "E", "B", "C"}, 2, kPasted},
    {"Ctrl+Up", VK_UP, true, false, ListCommand::MoveUp, {"B", "A", "C"}, 0, kPasted},
    {"Ctrl+Down", VK_DOWN, true, false, ListCommand::MoveDown, {"A", "C", "B"}, 2, kPasted},
    {"Ctrl+X", 'X', true, false, ListCommand::Cut, {"A", "C"}, -1, L"B\r\n"},
    {"Shift+Delete cuts", VK_DELETE, false, true, ListCommand::Cut, {"A", "C"}, -1, L"B\r\n"},
    {"Ctrl+C", 'C', true, false, ListCommand::Copy, {"A", "B", "C"}, 1, L"B\r\n"},
    {"Ctrl+Insert copies", VK_INSERT, true, false, ListCommand::Copy, {"A", "B", "C"}, 1, L"B\r\n"},
    {"Ctrl+V pastes without the numbering", 'V', true, false, ListCommand::Paste, {"A", "X", "Y", "B", "C"}, 3,
     kPasted},
    {"Shift+Insert pastes", VK_INSERT, false, true, ListCommand::Paste, {"A", "X", "Y", "B", "C"}, 3, kPasted},
    {"Delete", VK_DELETE, false, false, ListCommand::Delete, {"A", "C"}, -1, kPasted},
    {"Ctrl+Z takes back the load", 'Z', true, false, ListCommand::Undo, {}, -1, kPasted},
    {"Ctrl+Y with nothing to redo", 'Y', true, false, ListCommand::Redo, {"A", "B", "C"}, 1, kPasted},
};

class MainWindowEditing : public MainWindowTest {
 public:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Tests that do not set an answer of their own get an editor confirmed with E.
    editorAnswer = "E";
  }
  // A history that holds only the load of A B C: the window started empty.
  void start() {
    // Undoes whatever the case before left, back to the empty script, so that one Ctrl+Z after the
    // load ends at no rows.
    while (window->script().undo()) {
    }
    fill({"A", "B", "C"});
    selectRow(1);
    setClipboard(window->hwnd(), kPasted);
  }
  HWND list() { return control(Control::ScriptList); }
};

TEST_F(MainWindowEditing, EachKeyOfTheListDoesItsCommand) {
  for (const ListCase& c : kListCases) {
    start();
    pressKey(list(), c.key, c.ctrl, c.shift);
    EXPECT_EQ(rows(), c.rows) << c.what;
    EXPECT_EQ(window->script().selectedRow(), c.selected) << c.what;
    // The model and the list each keep a selection, so both are checked.
    EXPECT_EQ(shownSelection(), c.selected) << c.what << ": the list shows the model's selection";
    EXPECT_EQ(clipboard(window->hwnd()), c.clipboardAfter) << c.what;
  }
  // Three cases open the editor, in table order: Enter and F2 on B, and Insert with an empty line.
  EXPECT_EQ(editedLines, (Rows{"B", "B", ""}));  // the row's text, and an empty line to insert
  EXPECT_TRUE(messages.all().empty());
}

TEST_F(MainWindowEditing, EachMenuItemDoesWhatItsKeyDoes) {
  for (const ListCase& c : kListCases) {
    start();
    // The menu items use the values of ListCommand as their command ids.
    command(static_cast<int>(c.menuItem));
    EXPECT_EQ(rows(), c.rows) << c.what;
    EXPECT_EQ(window->script().selectedRow(), c.selected) << c.what;
    EXPECT_EQ(clipboard(window->hwnd()), c.clipboardAfter) << c.what;
  }
}

TEST_F(MainWindowEditing, EveryChangeCanBeUndoneAndRedoneFromTheList) {
  fill({"A", "B", "C"});
  click(Control::DeleteButton);  // nothing selected: no change
  selectRow(2);
  chooseItem(Control::KeyBox, "Tab");
  // With C selected at 2 the Tab line goes in before it, so selecting row 2 next picks the new
  // line.
  click(Control::InsertTapButton);  // A B Tab C
  selectRow(2);
  pressKey(list(), VK_UP, true);  // A Tab B C
  pressKey(list(), VK_DELETE);    // A B C
  const std::vector<Rows> back = {
      {"A", "按键盘Tab键一次", "B", "C"}, {"A", "B", "按键盘Tab键一次", "C"}, {"A", "B", "C"}, {}};
  ASSERT_TRUE(window->script().canUndo());
  // Undo walks back one change at a time: the delete, the move, the insert and at last the load,
  // which leaves no rows.
  for (const Rows& expected : back) {
    pressKey(list(), 'Z', true);
    EXPECT_EQ(rows(), expected);
  }
  for (int i = 0; i < 3; ++i) pressKey(list(), 'Y', true);  // the load, the insert, the move
  EXPECT_EQ(rows(), (Rows{"A", "按键盘Tab键一次", "B", "C"}));
  // Redoing the move also brings back its selection, the Tab line at index 1.
  EXPECT_EQ(shownSelection(), 1);
}

TEST_F(MainWindowEditing, ACancelledEditorChangesNothingAndNothingSelectedLeavesRowCommandsIdle) {
  start();
  editorAnswer = std::nullopt;
  pressKey(list(), VK_RETURN);
  pressKey(list(), VK_INSERT);
  EXPECT_EQ(rows(), (Rows{"A", "B", "C"}));
  window->script().select(-1);
  for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_DELETE}}) pressKey(list(), key);
  pressKey(list(), VK_UP, true);
  pressKey(list(), 'X', true);
  EXPECT_EQ(rows(), (Rows{"A", "B", "C"}));
  // The two entries are from the cancelled Enter and Insert; Enter with nothing selected did not
  // open the editor.
  EXPECT_EQ(editedLines, (Rows{"B", ""}));
  pressKey(list(), 'V', true);  // nothing selected: the rows go at the end
  EXPECT_EQ(rows(), (Rows{"A", "B", "C", "X", "Y"}));
}

// Rows are GBK: a paste that would lose characters asks first; a stray 0x1A
// is dropped, not taken for the end of the pasted text.
TEST_F(MainWindowEditing, APasteThatLosesCharactersAsksFirst) {
  start();
  test::BoxAnswerer boxes(L"信息：", IDNO);
  setClipboard(window->hwnd(), L"X\U0001F600\r\nY\x1A\r\nZ\r\n");
  pressKey(list(), 'V', true);
  // No gives up the whole paste, including the lines that had nothing to lose.
  EXPECT_EQ(rows(), (Rows{"A", "B", "C"}));
  boxes.setAnswer(IDYES);
  pressKey(list(), 'V', true);
  const std::vector<std::string> pasted = rows();
  // Three rows from before and three pasted, put in ahead of B, so they are at 1 to 3.
  ASSERT_EQ(pasted.size(), 6u);
  // Compares the beginning only, as the emoji's surrogate pair may leave more than one question
  // mark.
  EXPECT_EQ(pasted[1].rfind("X?", 0), 0u) << pasted[1];
  EXPECT_EQ(pasted[2], "Y");
  EXPECT_EQ(pasted[3], "Z");
  ASSERT_EQ(boxes.texts().size(), 2u);
  const std::wstring asked = L"粘贴的文字中的「\U0001F600」无法写成 GBK 文字，存入脚本后会变成“?”。\r\n仍要粘贴吗？";
  EXPECT_EQ(boxes.texts()[0], asked);
}

// In the line editor's box Home and End move the caret: no run, no capture.
TEST(MainWindowTextKeys, HomeAndEndFireNothingInTheLineEditor) {
  FakeInput input;
  Messages messages;
  MainWindow window(MainWindowServices{input, messages, [] {}, false, recordNotify});  // the real line editor
  ASSERT_NE(window.create(GetModuleHandleW(nullptr)), nullptr);
  ShowWindow(window.hwnd(), SW_SHOW);
  window.script().replaceRows({"按键盘A键一次"});
  window.script().select(0);
  // One pass, so a run started by mistake would soon end and leave its tap in the log.
  SetWindowTextW(window.control(Control::RepeatBox), L"1");
  input.cursor = {12, 34};
  const std::wstring coordinates = windowText(window.control(Control::CoordinateBox));
  // Set up before the Edit command below, which does not return until the editor is closed.
  test::ModalDriver driver(L"编辑脚本行", [&](HWND editor) {
    SetForegroundWindow(editor);
    const HWND box = GetDlgItem(editor, kLineEditorTextBox);
    SetFocus(box);
    // Puts the caret at the start, so that End has somewhere to go.
    SendMessageW(box, EM_SETSEL, 0, 0);
    window.onEndKey();
    window.capturePosition();
    SendMessageW(box, WM_KEYDOWN, VK_END, 0);
    DWORD from = 0, to = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, static_cast<DWORD>(GetWindowTextLengthW(box))) << "End moved the caret";
    EXPECT_FALSE(window.runner().running());
    EXPECT_EQ(windowText(window.control(Control::CoordinateBox)), coordinates);
    SendMessageW(GetDlgItem(editor, kLineEditorOk), BM_CLICK, 0, 0);
  });
  window.runListCommand(ListCommand::Edit);
  EXPECT_TRUE(driver.ran());
  // Gives a run started by mistake time to finish, so that the empty log below means something.
  window.runner().waitUntilIdle(std::chrono::milliseconds(10000));
  EXPECT_TRUE(input.events().empty());
  // Elsewhere they are the program's keys again.
  SetForegroundWindow(window.hwnd());
  SetFocus(window.control(Control::ScriptList));
  window.capturePosition();
  EXPECT_EQ(narrow(windowText(window.control(Control::CoordinateBox))), "12,34");
}

// The unsaved rows of an earlier start come back as one change, from the menu.
TEST(MainWindowRecovery, TakesBackTheRowsAnEarlierStartLeftUnsaved) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The process id keeps test processes that run side by side from using the same file.
  const std::wstring path = std::wstring(temp) + L"qelvo-recovery-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  {
    // The inner block closes the handle, opened without sharing, before the window tries to read
    // the file.
    UniqueFileHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    const std::string bytes = "1、按键盘A键一次\r\n2、延时5毫秒\r\n";
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  }
  {
    FakeInput input;
    Messages messages;
    MainWindowServices services{input, messages, [] {}, false, recordNotify};
    services.recoveryPath = path;
    MainWindow window(std::move(services));
    ASSERT_NE(window.create(GetModuleHandleW(nullptr)), nullptr);
    window.script().replaceRows({"now"});
    // Polls for up to about 10 seconds without pumping: the file is read without this thread's
    // help.
    for (int i = 0; i < 1000 && !window.listCommandApplies(ListCommand::Recover); ++i) Sleep(10);
    ASSERT_TRUE(window.listCommandApplies(ListCommand::Recover));
    window.runListCommand(ListCommand::Recover);
    EXPECT_EQ(window.script().rows(), (std::vector<std::string>{"按键盘A键一次", "延时5毫秒"}));
    window.runListCommand(ListCommand::Undo);
    // One Undo gives back the single row from before, so both recovered rows came in as one
    // change.
    EXPECT_EQ(window.script().rows(), std::vector<std::string>{"now"});
  }
  DeleteFileW(path.c_str());  // the window, gone, wrote its rows there last
}

TEST_F(MainWindowEditing, ClearingRemovesEveryRowAsOneChange) {
  start();
  EXPECT_TRUE(window->listCommandApplies(ListCommand::Clear));
  command(static_cast<int>(ListCommand::Clear));
  EXPECT_EQ(rows(), Rows{});
  EXPECT_FALSE(window->listCommandApplies(ListCommand::Clear)) << "nothing left to clear";
  pressKey(list(), 'Z', true);
  // A single undo returns all three rows.
  EXPECT_EQ(rows(), (Rows{"A", "B", "C"}));
}

TEST_F(MainWindowEditing, DuringARunOnlyCopyWorks) {
  start();
  window->script().replaceRows({"A", "延时10毫秒", "C"});
  selectRow(0);
  setClipboard(window->hwnd(), kPasted);
  setText(Control::RepeatBox, "1");
  // The run sits in its wait while the user tries every command.
  const UniqueKernelHandle inWait(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const UniqueKernelHandle tried(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // Two events keep both threads in step: inWait says that the run has reached its delay, tried
  // lets it go on. Both are manual-reset and stay set.
  input.onWait = [&] {
    SetEvent(inWait.get());
    WaitForSingleObject(tried.get(), 10000);
  };
  click(Control::RunButton);
  ASSERT_EQ(WaitForSingleObject(inWait.get(), 10000), WAIT_OBJECT_0);
  std::vector<bool> applies;
  for (const ListCase& c : kListCases) {
    applies.push_back(window->listCommandApplies(c.menuItem));
    // The key and the menu item are both tried, for a block on one of the two roads would leave
    // the other open.
    pressKey(list(), c.key, c.ctrl, c.shift);
    command(static_cast<int>(c.menuItem));
  }
  applies.push_back(window->listCommandApplies(ListCommand::Clear));
  command(static_cast<int>(ListCommand::Clear));
  const bool capturePictureApplied = window->listCommandApplies(ListCommand::CapturePicture);
  {
    // Its steps do nothing; they are there so that an unwanted picture capture ends and does not
    // hang the test.
    test::ModalDriver still(kScreenStillTitle, [](HWND) {});  // closes a still that should not be
    command(static_cast<int>(ListCommand::CapturePicture));
    EXPECT_FALSE(still.ran()) << "capturing a picture";
    EXPECT_TRUE(IsWindowVisible(window->hwnd()));
  }
  EXPECT_FALSE(capturePictureApplied);
  SetEvent(tried.get());
  settle();
  EXPECT_EQ(rows(), (Rows{"A", "延时10毫秒", "C"}));
  EXPECT_TRUE(editedLines.empty());
  // The selected row A was copied over the X and Y put there before, so Copy did work during the
  // run.
  EXPECT_EQ(clipboard(window->hwnd()), L"A\r\n");
  EXPECT_FALSE(applies.back()) << "clearing";
  // Takes off the extra entry for Clear, so that applies[i] and kListCases[i] speak of the same
  // command again.
  applies.pop_back();
  for (size_t i = 0; i < applies.size(); ++i)
    EXPECT_EQ(applies[i], kListCases[i].menuItem == ListCommand::Copy) << kListCases[i].what;
}

TEST_F(MainWindowEditing, ALineConfirmedAfterEndStartedARunIsRefusedWithAMessage) {
  start();
  window->script().replaceRows({"延时10毫秒", "B"});
  selectRow(1);
  setText(Control::RepeatBox, "1");
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  input.onWait = [&] { WaitForSingleObject(release, 10000); };
  // Runs inside the editor callback, so the run is already going when the answer E comes back to
  // the window.
  whileEditing = [&] { window->onEndKey(); };  // End goes down while the editor is open
  pressKey(list(), VK_RETURN);
  EXPECT_EQ(rows(), (Rows{"延时10毫秒", "B"}));
  EXPECT_EQ(messages.all(), std::vector<std::string>{"脚本运行中，不能修改脚本。"});
  SetEvent(release);
  settle();
  CloseHandle(release);
}

TEST_F(MainWindowEditing, TabMovesThroughTheControlsInReadingOrderAndBack) {
  const Control forward[] = {Control::KeyBox,        Control::InsertTapButton, Control::MouseButtonBox,
                             Control::InsertClickButton, Control::DelayBox,    Control::InsertDelayButton,
                             Control::CoordinateBox, Control::InsertMoveButton, Control::ScriptList,
                             Control::RepeatBox,     Control::TrayButton,      Control::RunButton,
                             Control::DeleteButton,  Control::SaveButton,      Control::LoadButton,
                             Control::KeyBox};
  SetForegroundWindow(window->hwnd());
  // Starts on the last control in the order, so the first Tab must wrap round to the key box.
  SetFocus(control(Control::LoadButton));
  const auto tab = [&](bool shift) {
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
    // The message is handed over as the message loop would, with the focused control as its
    // target.
    const MSG key{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_TRUE(window->handleWindowKey(key));
    state[VK_SHIFT] = 0;
    SetKeyboardState(state);
  };
  for (Control c : forward) {
    tab(false);
    EXPECT_EQ(GetFocus(), control(c)) << static_cast<int>(c);
  }
  // The array has 16 entries and the focus is on the last, the key box again; going back therefore
  // begins at index 14, the load button.
  for (int i = static_cast<int>(std::size(forward)) - 2; i >= 0; --i) {
    tab(true);
    EXPECT_EQ(GetFocus(), control(forward[i])) << i;
  }
  // Windows hides focus rectangles until the keyboard is used; moving by Tab must have cleared
  // that flag.
  EXPECT_EQ(SendMessageW(window->hwnd(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS, 0) << "the focus shows";
}

TEST_F(MainWindowEditing, EnterInTheDelayOrCoordinateBoxInsertsItsLine) {
  fill({"A"});
  selectRow(0);
  setText(Control::DelayBox, "40");
  setText(Control::CoordinateBox, "3,4");
  for (Control box : {Control::DelayBox, Control::CoordinateBox, Control::RepeatBox}) {
    const MSG key{control(box), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    // A false return means that the key was not taken: Enter in the repeat box inserts nothing.
    EXPECT_EQ(window->handleWindowKey(key), box != Control::RepeatBox);
  }
  // A stays selected and moves down, so the second line comes after the first and before A.
  EXPECT_EQ(rows(), (Rows{"延时40毫秒", "鼠标移动到屏幕坐标(3,4)", "A"}));
}

// A drop as the shell makes it: one block naming the files.
HGLOBAL droppedFiles(const std::vector<std::wstring>& paths) {
  std::wstring names;
  for (const std::wstring& p : paths) names += p + L'\0';
  // Each name ends with a zero, and one more zero ends the list.
  names += L'\0';
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
  auto* files = static_cast<DROPFILES*>(GlobalLock(block));
  // The offset in bytes from the start of the block to the first name, which follows the header
  // directly.
  files->pFiles = sizeof(DROPFILES);
  files->fWide = TRUE;
  memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
  GlobalUnlock(block);
  return block;
}

TEST_F(MainWindowEditing, ADroppedScriptFileLoadsAndAnythingElseIsRefused) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"qelvo-drop-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  // The extension is in capitals, so this also checks that its case does not matter.
  const std::wstring script = folder + L"\\拖入.INI";
  const std::wstring other = folder + L"\\notes.txt";
  for (const std::wstring& path : {script, other}) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // Both files hold the same valid rows, so notes.txt can be refused for its name alone.
    const std::string bytes = "1、按键盘A键一次\r\n2、延时5毫秒\r\n";
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
  }
  const std::string refused = "只能拖入一个脚本文件（扩展名为 .ini）。";
  const struct {
    std::vector<std::wstring> paths;
    Rows rows;
    std::vector<std::string> messages;
  } cases[] = {
      {{other}, {"old"}, {refused}},
      {{script, script}, {"old"}, {refused}},
      {{folder + L"\\missing.ini"}, {"old"}, {"无法读取拖入的脚本文件。"}},
      {{script}, {"按键盘A键一次", "延时5毫秒"}, {}},
  };
  for (const auto& c : cases) {
    fill({"old"});
    // Messages pile up over the cases; the count taken here lets the comparison below look at the
    // new ones.
    const size_t before = messages.all().size();
    SendMessageW(window->hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(droppedFiles(c.paths)), 0);
    EXPECT_EQ(rows(), c.rows);
    const std::vector<std::string> shown = messages.all();
    EXPECT_EQ(std::vector<std::string>(shown.begin() + static_cast<ptrdiff_t>(before), shown.end()), c.messages);
  }
  // The last case loaded its file over "old", so one undo must bring that row back.
  pressKey(list(), 'Z', true);
  EXPECT_EQ(rows(), Rows{"old"}) << "a drop is undone like a load";
  DeleteFileW(script.c_str());
  DeleteFileW(other.c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST_F(MainWindowEditing, ARunMarksItsRowInViewAndTheTrayTipNamesThePass) {
  Rows script(300, "按键盘A键一次");
  script[250] = "延时10毫秒";
  fill(script);
  setText(Control::RepeatBox, "3");
  click(Control::TrayButton);
  // The window's timer shows where the run is while it waits.
  input.onWait = [] { Sleep(250); };
  window->onEndKey();
  settle();
  const auto topRow = static_cast<int>(SendMessageW(list(), LVM_GETTOPINDEX, 0, 0));
  std::vector<std::wstring> tips;
  for (const NotifyCall& call : g_notifyCalls)
    if (call.message == NIM_MODIFY && call.flags == NIF_TIP) tips.push_back(call.tip);
  ASSERT_FALSE(tips.empty());
  // Three passes in all: during the first, two are left.
  EXPECT_EQ(tips.front(), L"Qelvo \u2014 " + widen("运行中：第 1 遍，剩余 2 遍"));
  EXPECT_EQ(tips.back(), L"Qelvo") << "back to the plain tip when the run ends";
  EXPECT_GE(tips.size(), 4u) << "each of the three passes, then the end";
  // Row 250 is where the run waits. The list began at the top, so a top row beyond 200 means that
  // it was scrolled there.
  EXPECT_GT(topRow, 200) << "the run's row was scrolled into view";
}

// The run's row keeps its mark when it is also the selected row.
TEST_F(MainWindowEditing, TheRunMarkShowsOnTheSelectedRow) {
  fill({"延时10毫秒", "B"});
  selectRow(0);
  setText(Control::RepeatBox, "1");
  const UniqueKernelHandle inWait(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const UniqueKernelHandle seen(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  input.onWait = [&] {
    SetEvent(inWait.get());
    WaitForSingleObject(seen.get(), 10000);
  };
  click(Control::RunButton);
  ASSERT_EQ(WaitForSingleObject(inWait.get(), 10000), WAIT_OBJECT_0);
  // Pumps while the run is held in its wait, or the timer's message would not be handled and no
  // mark drawn.
  pumpFor(300);  // the mark's timer
  UpdateWindow(list());
  RECT row{};
  // LVM_GETITEMRECT reads from the left field which part of the row is wanted, and then overwrites
  // it with the result.
  row.left = LVIR_BOUNDS;
  SendMessageW(list(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  const HDC dc = GetDC(list());
  const COLORREF pixel = GetPixel(dc, row.right - 3, (row.top + row.bottom) / 2);  // past the text
  ReleaseDC(list(), dc);
  SetEvent(seen.get());
  settle();
  EXPECT_EQ(window->script().selectedRow(), 0);
  // The colour of the run's mark and not that of a selection, although the row is still selected.
  EXPECT_EQ(pixel, RGB(255, 226, 130));
}

// Whether any pixel of a row's label is of a colour, as the screen shows it.
bool rowShowsColour(HWND list, int row, COLORREF colour) {
  UpdateWindow(list);
  RECT label{};
  label.left = LVIR_LABEL;
  SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&label));
  const HDC dc = GetDC(list);
  bool seen = false;
  for (int y = label.top; y < label.bottom && !seen; ++y) {
    // Stops at the first pixel that matches exactly; blended shades at the edges of letters do not
    // count.
    for (int x = label.left; x < label.right && !seen; ++x) seen = GetPixel(dc, x, y) == colour;
  }
  ReleaseDC(list, dc);
  return seen;
}

TEST_F(MainWindowEditing, BlocksAreDrawnIndentedAndRowsThatBreakThemInRed) {
  // Row 3 closes a block that was not opened, while rows 0 to 2 form a whole one.
  fill({"重复2次", "按键盘A键一次", "结束重复", "结束如果", "按键盘B键一次"});
  const auto shown = [&](int row) {
    wchar_t text[256] = {};
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessageW(list(), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return std::wstring(text);
  };
  EXPECT_EQ(shown(0), widen("重复2次"));
  // Two ideographic spaces stand in front of a row one level deep; the rows that open and close
  // the block have none.
  EXPECT_EQ(shown(1), L"\u3000\u3000" + widen("按键盘A键一次"));
  EXPECT_EQ(shown(2), widen("结束重复"));
  EXPECT_EQ(window->script().rowText(1), "按键盘A键一次") << "drawing only";
  const COLORREF red = RGB(204, 0, 0);
  EXPECT_TRUE(rowShowsColour(list(), 3, red)) << "an end without its start";
  EXPECT_FALSE(rowShowsColour(list(), 1, red));
  EXPECT_FALSE(rowShowsColour(list(), 4, red));
  // Mended, the row is drawn as any other.
  window->script().removeRow(3);
  settle();
  EXPECT_FALSE(rowShowsColour(list(), 3, red));
}

TEST_F(MainWindowEditing, TheTrayTipNamesTheInnermostLoopsRound) {
  fill({"重复3次", "延时10毫秒", "结束重复"});
  setText(Control::RepeatBox, "1");
  click(Control::TrayButton);
  input.onWait = [] { Sleep(250); };
  window->onEndKey();
  settle();
  std::vector<std::wstring> tips;
  for (const NotifyCall& call : g_notifyCalls)
    if (call.message == NIM_MODIFY && call.flags == NIF_TIP) tips.push_back(call.tip);
  ASSERT_GE(tips.size(), 2u);
  // The first of one pass, so none are left, and round 1 of the loop's 3.
  EXPECT_EQ(tips[0], L"Qelvo \u2014 " + widen("运行中：第 1 遍，剩余 0 遍，第 1/3 次"));
  // Searched for and not taken by index, as the number of tips depends on when the timer fires.
  EXPECT_NE(std::find(tips.begin(), tips.end(), L"Qelvo \u2014 " + widen("运行中：第 1 遍，剩余 0 遍，第 3/3 次")),
            tips.end());
}

// --- recording ------------------------------------------------------------------

void sendInput(DWORD type, WORD key, DWORD flags) {
  INPUT in{};
  in.type = type;
  if (type == INPUT_KEYBOARD) {
    in.ki.wVk = key;
    in.ki.dwFlags = flags;
  } else {
    // Absolute: the middle of the screen's lower right quarter, where no window of the test lies.
    in.mi.dx = 49152;
    in.mi.dy = 49152;
    // The move goes in the same event as the button, so the press happens at that point wherever
    // the pointer was.
    in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  }
  SendInput(1, &in, sizeof in);
}

TEST_F(MainWindowEditing, CtrlRRecordsIntoTheTrayAndEndInsertsTheLinesAsOneChange) {
  start();  // A B C, B selected
  MSG ctrlR{list(), WM_KEYDOWN, 'R', 0, 0, {}};
  BYTE state[256];
  GetKeyboardState(state);
  state[VK_CONTROL] = 0x80;
  SetKeyboardState(state);
  EXPECT_TRUE(window->handleWindowKey(ctrlR));
  state[VK_CONTROL] = 0;
  SetKeyboardState(state);
  ASSERT_TRUE(window->recording());
  EXPECT_FALSE(IsWindowVisible(window->hwnd()));
  ASSERT_EQ(g_notifyCalls.size(), 1u);
  EXPECT_EQ(g_notifyCalls[0].message, static_cast<DWORD>(NIM_ADD));
  EXPECT_TRUE(g_notifyCalls[0].hasIcon);
  EXPECT_EQ(g_notifyCalls[0].tip, L"Qelvo \u2014 " + widen("正在录制，按 End 结束"));

  sendInput(INPUT_KEYBOARD, 'F', 0);
  sendInput(INPUT_KEYBOARD, 'F', KEYEVENTF_KEYUP);
  // Counts as the one input that the message at the end says was left out.
  sendInput(INPUT_KEYBOARD, VK_VOLUME_UP, 0);  // no line names it
  sendInput(INPUT_KEYBOARD, VK_VOLUME_UP, KEYEVENTF_KEYUP);
  sendInput(INPUT_MOUSE, 0, MOUSEEVENTF_LEFTDOWN);
  sendInput(INPUT_MOUSE, 0, MOUSEEVENTF_LEFTUP);
  Sleep(200);  // the hooks' thread takes them in
  // Neither the Run button nor End starts a run while recording; End ends it.
  click(Control::RunButton);
  window->onEndKey();
  settle();
  // The empty log shows that neither the click on Run nor End started a run.
  EXPECT_TRUE(input.events().empty());
  ASSERT_FALSE(window->recording());
  EXPECT_TRUE(IsWindowVisible(window->hwnd()));
  EXPECT_EQ(g_notifyCalls.back().message, static_cast<DWORD>(NIM_DELETE));

  // Where the click went down, in screen pixels: three quarters across and down.
  const POINT at{GetSystemMetrics(SM_CXSCREEN) * 3 / 4, GetSystemMetrics(SM_CYSCREEN) * 3 / 4};
  Rows made = rows();
  // Delay rows follow the real time between the inputs, which differs from one time to the next,
  // so they are left out of the comparison.
  std::erase_if(made, [](const std::string& row) { return recogniseLine(row).kind == LineKind::Delay; });
  const std::string move = "鼠标移动到屏幕坐标(" + std::to_string(at.x) + "," + std::to_string(at.y) + ")";
  EXPECT_EQ(made, (Rows{"A", "按键盘F键一次", move, "单机鼠标左键一次", "B", "C"}));
  EXPECT_EQ(rows()[rows().size() - 2], "B") << "B stays selected below the lines";
  EXPECT_EQ(window->script().selectedRow(), static_cast<int>(rows().size()) - 2);
  EXPECT_EQ(messages.all(), Rows{"录制时有 1 个按键或按钮无法写成脚本行，已略去。"});

  pressKey(list(), 'Z', true);
  EXPECT_EQ(rows(), (Rows{"A", "B", "C"})) << "one Ctrl+Z takes the whole recording back";
}

// A press on the notification-area icon as the system delivers it: the hooks
// see the button first, then the shell tells the window.
void pressOnTheIcon(HWND window, DWORD button, UINT shellMessage) {
  sendInput(INPUT_MOUSE, 0, button);
  // Gives the hooks time to see the button before the window is told, which is the order a real
  // press would have.
  pumpFor(200);
  SendMessageW(window, kTrayCallbackMessage, kTrayIconId, shellMessage);
}

// Inside the icon's menu: about with the arrow keys, then a click on 显示 (the
// first of its two items); the menu is closed all the same if the input never
// reaches it.
void CALLBACK chooseShowInTheMenu(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  // Down and then Up, so the recorder would have two keys to catch that must not end up in the
  // script.
  for (WORD key : {WORD{VK_DOWN}, WORD{VK_UP}}) {
    sendInput(INPUT_KEYBOARD, key, 0);
    sendInput(INPUT_KEYBOARD, key, KEYEVENTF_KEYUP);
  }
  RECT menu{};
  GetWindowRect(FindWindowW(L"#32768", nullptr), &menu);
  INPUT click[2]{};
  for (INPUT& in : click) {
    in.type = INPUT_MOUSE;
    // Rounded up so that the system's way back ends on the same pixel. For x = 100 on 1920 pixels
    // the quotient is 3413.3: 3414 maps back to 100, but 3413 would give 99.
    in.mi.dx = ((menu.left + menu.right) / 2 * 65536 + GetSystemMetrics(SM_CXSCREEN) - 1) / GetSystemMetrics(SM_CXSCREEN);
    // A quarter of the way down is the middle of the upper of two items.
    in.mi.dy = ((menu.top + (menu.bottom - menu.top) / 4) * 65536 + GetSystemMetrics(SM_CYSCREEN) - 1) /
               GetSystemMetrics(SM_CYSCREEN);
  }
  click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  SendInput(2, click, sizeof click[0]);
  // Fires after 3 seconds; if the click went astray, this still ends the menu's loop and lets the
  // test go on to its checks.
  SetTimer(nullptr, 0, 3000, [](HWND, UINT, UINT_PTR late, DWORD) CALLBACK {
    KillTimer(nullptr, late);
    EndMenu();
  });
}

TEST_F(MainWindowEditing, NothingOfTheIconThatEndsARecordingIsRecorded) {
  const struct {
    const char* what;
    void (*end)(HWND owner);
  } ways[] = {
      {"a click on the icon",
       [](HWND owner) {
         pressOnTheIcon(owner, MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN);
         pressOnTheIcon(owner, MOUSEEVENTF_LEFTUP, WM_LBUTTONUP);
       }},
      {"the icon's menu",
       [](HWND owner) {
         pressOnTheIcon(owner, MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN);
         // Set before the button goes up, as the call below stays inside the menu's loop until the
         // menu closes.
         SetTimer(nullptr, 0, 300, chooseShowInTheMenu);
         pressOnTheIcon(owner, MOUSEEVENTF_RIGHTUP, WM_RBUTTONUP);  // returns when the menu has closed
         pumpFor(200);
       }},
  };
  for (const auto& way : ways) {
    start();
    command(static_cast<int>(ListCommand::Record));
    ASSERT_TRUE(window->recording()) << way.what;
    sendInput(INPUT_KEYBOARD, 'F', 0);
    sendInput(INPUT_KEYBOARD, 'F', KEYEVENTF_KEYUP);
    way.end(window->hwnd());
    EXPECT_FALSE(window->recording()) << way.what << " did not end the recording";
    EXPECT_TRUE(IsWindowVisible(window->hwnd())) << way.what;
    // Compared whole, with no delay rows taken out: the F key must be all that the recording left,
    // without the clicks or the arrow keys.
    EXPECT_EQ(rows(), (Rows{"A", "按键盘F键一次", "B", "C"})) << way.what;
  }
}

TEST(MainWindowRecording, EndsByItselfAtItsLimitKeepingWhatItHas) {
  FakeInput input;
  Messages messages;
  MainWindow window(MainWindowServices{.input = input,
                                       .messages = messages,
                                       .endProgram = [] {},
                                       .fullStartup = false,
                                       .notifyIcon = recordNotify,
                                       .recording = {.keepInjected = true, .mostEvents = 4}});
  ASSERT_NE(window.create(GetModuleHandleW(nullptr)), nullptr);
  ShowWindow(window.hwnd(), SW_SHOW);
  window.runListCommand(ListCommand::Record);
  ASSERT_TRUE(window.recording());
  // A press and a release are two events, so F and G fill the limit of 4 and H comes too late.
  for (WORD key : {'F', 'G', 'H'}) {
    sendInput(INPUT_KEYBOARD, key, 0);
    sendInput(INPUT_KEYBOARD, key, KEYEVENTF_KEYUP);
  }
  // The window ends the recording by itself, so the test merely pumps, for about 3 seconds at
  // most.
  for (int i = 0; i < 300 && window.recording(); ++i) pumpFor(10);
  EXPECT_FALSE(window.recording());
  EXPECT_TRUE(IsWindowVisible(window.hwnd()));
  Rows made = window.script().rows();
  std::erase_if(made, [](const std::string& row) { return recogniseLine(row).kind == LineKind::Delay; });
  EXPECT_EQ(made, (Rows{"按键盘F键一次", "按键盘G键一次"}));
  EXPECT_EQ(messages.all(), Rows{"录下的输入已达上限（4 个），录制已自动结束，此前录下的已写入脚本。"});
}

TEST(MainWindowRecording, AFoldThatFailsLeavesTheWindowShownAndUsable) {
  FakeInput input;
  Messages messages;
  MainWindow window(MainWindowServices{
      .input = input,
      .messages = messages,
      .endProgram = [] {},
      .fullStartup = false,
      .notifyIcon = recordNotify,
      .recording = {.keepInjected = true},
      .foldRecording = [](const std::vector<InputEvent>&, const DoubleClickRule&) -> Recording {
        throw std::bad_alloc();
      }});
  ASSERT_NE(window.create(GetModuleHandleW(nullptr)), nullptr);
  ShowWindow(window.hwnd(), SW_SHOW);
  // The second round shows that a failed fold leaves nothing behind that would keep a new
  // recording from starting.
  for (int round = 0; round < 2; ++round) {
    window.runListCommand(ListCommand::Record);
    ASSERT_TRUE(window.recording()) << round;
    sendInput(INPUT_KEYBOARD, 'F', 0);
    sendInput(INPUT_KEYBOARD, 'F', KEYEVENTF_KEYUP);
    window.onEndKey();
    EXPECT_FALSE(window.recording()) << round;
    EXPECT_TRUE(IsWindowVisible(window.hwnd())) << round;
    EXPECT_TRUE(IsWindowEnabled(window.control(Control::RunButton))) << round;
  }
  EXPECT_TRUE(window.script().rows().empty());
  // One message for each of the two rounds, and no rows from either.
  EXPECT_EQ(messages.all(), Rows(2, "内存不足，录下的输入未能写成脚本行，已放弃。"));
}

TEST_F(MainWindowEditing, ExitDuringARecordingEndsItAndKeepsNothing) {
  start();
  command(static_cast<int>(ListCommand::Record));
  ASSERT_TRUE(window->recording());
  sendInput(INPUT_KEYBOARD, 'F', 0);
  sendInput(INPUT_KEYBOARD, 'F', KEYEVENTF_KEYUP);
  // Here the F key already recorded is dropped, whereas End would have put it into the script.
  command(kMenuExitId);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(window->recording());
  EXPECT_EQ(rows(), (Rows{"A", "B", "C"}));
  EXPECT_EQ(g_notifyCalls.back().message, static_cast<DWORD>(NIM_DELETE));
}

}  // namespace
}  // namespace qelvo

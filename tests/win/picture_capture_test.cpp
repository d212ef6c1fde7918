// Capturing a picture from the screen: the still to drag on, the name window
// that saves it, and the main window's command that puts its line in. The
// windows are driven through their messages; saved files are read back through
// the imaging component.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window_win.h"
#include "app/picture_capture_win.h"
#include "base/gbk_text_win.h"
#include "platform/picture_files_win.h"
#include "support/folder_entries_win.h"
#include "support/modal_driver_win.h"
#include "support/probe_window_win.h"
#include "support/quiet_input.h"
#include "support/recording_messages.h"
#include "ui/picture_name_dialog_win.h"
#include "ui/screen_still_win.h"

namespace qelvo {
namespace {

using Rows = std::vector<std::string>;

// A pattern with no two pixels alike, painted by a window of its own.
constexpr int kPatternWidth = 23;
// The size stays small enough for the colour formula below: at most 24 columns and 18 rows keep
// red and green within their bytes.
constexpr int kPatternHeight = 17;
constexpr POINT kPatternAt = {40, 48};

// Red depends on x alone and green on y alone, which is what makes the pixels differ. The largest
// values are 22 * 11 = 242 and 16 * 15 = 240, so neither spills into the next byte. Pixel (1, 2)
// has red 11, green 30 and blue 3 + 14 + 5 = 22, so it is 0x0B1E16.
uint32_t patternPixel(int x, int y) {
  return static_cast<uint32_t>(((x * 11) << 16) | ((y * 15) << 8) | ((x * 3 + y * 7 + 5) & 0xFF));
}

// Rows from the top down, each from left to right. The painting and the comparison with the saved
// file both rely on this order.
std::vector<uint32_t> patternPixels() {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < kPatternHeight; ++y)
    for (int x = 0; x < kPatternWidth; ++x) pixels.push_back(patternPixel(x, y));
  return pixels;
}

LRESULT CALLBACK patternProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  const std::vector<uint32_t> pixels = patternPixels();
  BITMAPINFO info{};
  // The negative height tells GDI that the first row in memory is the top one, as patternPixels()
  // lays them out. With a positive height the pattern would appear upside down. At 32 bits a pixel
  // the rows need no padding.
  info.bmiHeader = {sizeof info.bmiHeader, kPatternWidth, -kPatternHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  SetDIBitsToDevice(dc, 0, 0, kPatternWidth, kPatternHeight, 0, 0, 0, kPatternHeight, pixels.data(), &info,
                    DIB_RGB_COLORS);
  EndPaint(window, &paint);
  return 0;
}

// The left button pressed at `from` and released at `to`, both on the screen,
// with a move on the way.
void drag(HWND still, POINT from, POINT to) {
  // The points are copies, so converting them here leaves the caller's values alone. MAKELPARAM
  // keeps 16 bits of each coordinate, so a negative one such as -300 arrives intact only if the
  // receiver reads it as signed.
  ScreenToClient(still, &from);
  ScreenToClient(still, &to);
  SendMessageW(still, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  SendMessageW(still, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
  SendMessageW(still, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
  SendMessageW(still, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
}

// Both calls are sent rather than posted, so the dialog has dealt with the click when this
// returns, and a caller can ask at once whether the window is still open.
void typeName(HWND dialog, const std::wstring& name) {
  SetWindowTextW(GetDlgItem(dialog, kPictureNameBox), name.c_str());
  SendMessageW(GetDlgItem(dialog, kPictureNameOk), BM_CLICK, 0, 0);
}

// Every pixel, as 0x00RRGGBB, or nothing when the file is not a picture.
std::optional<std::vector<uint32_t>> picturePixels(const std::wstring& path, int width, int height) {
  const PictureFile file = readPictureFile(path);
  // The size is compared as well as the pixels, because a 2 x 1 and a 1 x 2 picture hold equally
  // many of them.
  if (file.status != PictureFileStatus::Read || file.picture.width != width || file.picture.height != height)
    return std::nullopt;
  std::vector<uint32_t> pixels;
  // The top byte is dropped, so the comparison is of colour alone.
  for (uint32_t p : file.picture.pixels) pixels.push_back(p & 0xFFFFFFu);
  return pixels;
}

// Changes the key table of the calling thread, where GetKeyState looks; the high bit, 0x80, means
// down. The other keys keep their state. The change lasts until it is undone, so a press has to be
// paired with a release.
void pressCtrl(bool down) {
  BYTE state[256];
  GetKeyboardState(state);
  state[VK_CONTROL] = down ? 0x80 : 0;
  SetKeyboardState(state);
}

// Reports success without touching the notification area, so a window given this function puts no
// icon there.
BOOL WINAPI noNotify(DWORD, PNOTIFYICONDATAW) { return TRUE; }

// --- the still ---------------------------------------------------------------

// A still of a made-up screen: where a drag ends, whichever way it goes and
// however far the pointer leaves the still, the rectangle lies within it.
TEST(ScreenStill, ADragChoosesTheRectangleFromPressToReleaseWithinTheStill) {
  // A rectangle is left, top, width, height, and the end point lies just outside it: from 10 to 40
  // is 30 wide. In "beyond the corners" the release at (-300, 5000) is pulled in to (0, 120), so
  // with the press at (150, 90) the result is 150 wide and 30 high.
  struct Case {
    const char* what;
    POINT from, to;
    PixelRect chosen;
  };
  const Case cases[] = {
      {"down and right", {10, 20}, {40, 26}, {10, 20, 30, 6}},
      {"up and left", {40, 26}, {10, 20}, {10, 20, 30, 6}},
      {"beyond the corners", {150, 90}, {-300, 5000}, {0, 90, 150, 30}},
      {"all of it", {-1, -1}, {160, 120}, {0, 0, 160, 120}},
  };
  std::vector<uint32_t> pixels(160 * 120, 0x336699);
  const PixelView screen{pixels.data(), 160, 120, 160};
  for (const Case& c : cases) {
    std::optional<PixelRect> chosen;
    bool stillAfterAClick = false;
    // The driver has to exist before chooseScreenRect is called, because that call returns only
    // once the still has closed. The steps run inside it.
    test::ModalDriver driver(kScreenStillTitle, [&](HWND still) {
      // Press and release at one point enclose no pixels. The still has to stay open after this,
      // or the real drag below would have no window to go to.
      drag(still, c.from, c.from);  // a click chooses nothing
      stillAfterAClick = IsWindowVisible(still) != FALSE;
      drag(still, c.from, c.to);
    });
    chosen = chooseScreenRect(nullptr, screen, {0, 0});
    EXPECT_TRUE(driver.ran()) << c.what;
    EXPECT_TRUE(stillAfterAClick) << c.what;
    ASSERT_TRUE(chosen) << c.what;
    EXPECT_EQ(*chosen, c.chosen) << c.what;
  }
}

// --- the name window ---------------------------------------------------------

class PictureName : public ::testing::Test {
 protected:
  // Cleared before as well as after, so files left by a run that was cut short cannot change the
  // result, above all where a test asks whether a file exists already.
  void SetUp() override { test::removeTree(L"picture_name_test"); }
  void TearDown() override { SetUp(); }

  // The name window over `picture`, with `steps` done in it; what it saved.
  std::optional<std::wstring> save(const Picture& picture, std::function<void(HWND)> steps) {
    test::ModalDriver driver(kPictureNameTitle, std::move(steps));
    // Runs the name window until it closes; the driver made above does the steps meanwhile. An
    // empty result means nothing was saved.
    const std::optional<std::wstring> saved = savePictureAs(nullptr, picture.view(), folder, messages);
    EXPECT_TRUE(driver.ran());
    return saved;
  }

  // Two levels deep, and neither exists when a test starts, so a successful save has to make both.
  const std::wstring folder = L"picture_name_test\\图片";
  test::RecordingMessages messages;
};

// The two pictures differ in shape and in colour, so reading a file back tells which of them was
// saved. The two blues differ from each other, so a picture saved upside down would show too.
const Picture kRed{2, 1, {0xFF0000, 0xFF0000}};
const Picture kBlue{1, 2, {0x0000FF, 0x000080}};

TEST_F(PictureName, ANameALineCannotHoldIsRefusedWithItsReasonAndNothingIsSaved) {
  struct Case {
    std::wstring typed;
    std::string message;
  };
  const std::string badCharacter = "图片名称不能包含下列字符：\\ / : * ? \" < > |";
  const std::string dots = "图片名称不能是“.”或“..”，也不能包含“..”。";
  const std::string device = "图片名称不能是系统保留的设备名（CON、PRN、AUX、NUL、COM1～COM9、LPT1～LPT9）。";
  // Some less obvious entries: the full-width space U+3000 counts as a space at the end, and a tab
  // is refused with the message for forbidden characters although that message does not list it.
  // Device names are matched in either case and by the part before the dot, as in "Com7.x". A name
  // with several characters outside GBK has them listed together.
  const Case cases[] = {
      {L"", "请输入图片名称。"},
      {L" 按钮", "图片名称的开头和结尾不能是空格。"},
      {L"按钮\x3000", "图片名称的开头和结尾不能是空格。"},
      {L"按钮(1)", "图片名称不能包含“)”：脚本行里的图片名称到第一个“)”为止。"},
      {L"a/b", badCharacter},
      {L"a\\b", badCharacter},
      {L"c:b", badCharacter},
      {L"a?", badCharacter},
      {L"a|b.png", badCharacter},
      {L"tab\there", badCharacter},
      {L"笑\U0001F600", "图片名称中的字符 U+1F600 无法写成 GBK 文字，脚本行里写不出这个名称，请换一个名称。"},
      {L"\uD55C\u0E01", "图片名称中的字符 U+D55C U+0E01 无法写成 GBK 文字，脚本行里写不出这个名称，请换一个名称。"},
      {L".", dots},
      {L"..", dots},
      {L"a..b", dots},
      {L"a.", dots},  // a..png
      {L"CON", device},
      {L"nul.png", device},
      {L"Com7.x", device},
      {L"lpt1", device},
  };
  std::vector<bool> openAfter;
  // One window takes the whole list: a refusal leaves it open, and the next name is typed over the
  // last. Its state is noted after each name, while the steps run, because the window is gone by
  // the time save() returns.
  const std::optional<std::wstring> saved = save(kRed, [&](HWND dialog) {
    for (const Case& c : cases) {
      typeName(dialog, c.typed);
      openAfter.push_back(IsWindow(dialog) != FALSE);
    }
  });
  EXPECT_FALSE(saved);
  // Stops the test here if the count is wrong, since the loop below indexes the messages by case.
  ASSERT_EQ(messages.shown.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(messages.shown[i], cases[i].message) << i;
    EXPECT_TRUE(openAfter[i]) << i << ": asked again";
  }
  EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing made";
}

TEST_F(PictureName, ANameGetsPngUnlessItEndsInItAndThePictureIsSavedWhole) {
  struct Case {
    std::wstring typed, saved;
  };
  // The ending is recognised in either case and then kept as typed, so "按钮.PNG" stays as it is.
  // Another ending is taken as part of the name: "a.b" becomes "a.b.png".
  for (const Case& c : {Case{L"确定按钮", L"确定按钮.png"}, Case{L"按钮.PNG", L"按钮.PNG"},
                        Case{L"a.b", L"a.b.png"}, Case{L"图 1", L"图 1.png"}}) {
    EXPECT_EQ(save(kBlue, [&](HWND dialog) { typeName(dialog, c.typed); }), c.saved);
    EXPECT_EQ(picturePixels(folder + L"\\" + c.saved, 1, 2), kBlue.pixels);
  }
  EXPECT_EQ(test::entries(folder).size(), 4u);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PictureName, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
  // Sets up the red file that the later saves run into.
  ASSERT_EQ(save(kRed, [](HWND dialog) { typeName(dialog, L"旧"); }), L"旧.png");
  test::BoxAnswerer boxes(L"信息：", IDNO);
  bool openAfterNo = false;
  EXPECT_FALSE(save(kBlue, [&](HWND dialog) {
    // "旧.png" here and "旧" further down come to the same file, so the question has to be asked
    // about the finished name and not about what was typed.
    typeName(dialog, L"旧.png");
    openAfterNo = IsWindow(dialog) != FALSE;
  }));
  EXPECT_TRUE(openAfterNo) << "No asks the name again";
  EXPECT_EQ(picturePixels(folder + L"\\旧.png", 2, 1), kRed.pixels);
  boxes.setAnswer(IDYES);
  EXPECT_EQ(save(kBlue, [](HWND dialog) { typeName(dialog, L"旧"); }), L"旧.png");
  EXPECT_EQ(picturePixels(folder + L"\\旧.png", 1, 2), kBlue.pixels);
  EXPECT_EQ(boxes.texts(), std::vector<std::wstring>(2, L"图片「旧.png」已经存在，要替换它吗？"));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PictureName, AFileThatCannotBeWrittenIsSaidAndNothingIsReturned) {
  // A file where the folder should be: no folder can be made there.
  CreateDirectoryW(L"picture_name_test", nullptr);
  const std::wstring blocked = L"picture_name_test\\blocked";
  const HANDLE file = CreateFileW(blocked.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Closed before the save, so that what blocks the folder is the file itself and not an open
  // handle, and so that TearDown can delete it.
  CloseHandle(file);
  test::ModalDriver driver(kPictureNameTitle, [](HWND dialog) { typeName(dialog, L"a"); });
  EXPECT_FALSE(savePictureAs(nullptr, kRed.view(), blocked + L"\\图片", messages));
  EXPECT_EQ(messages.shown, Rows{"图片保存失败，请检查图片名称，以及“脚本\\图片”文件夹是否可写。"});
}

// --- the main window's command -----------------------------------------------

class PictureCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    test::removeTree(kPictureFolder);
    window = std::make_unique<MainWindow>(MainWindowServices{input, messages, [] {}, false, noNotify});
    ASSERT_NE(window->create(GetModuleHandleW(nullptr)), nullptr);
    ShowWindow(window->hwnd(), SW_SHOW);
    window->script().replaceRows({"A", "B", "C"});
    // Row 1 is "B", so a line put in before the selection lands between "A" and "B".
    window->script().select(1);
    // A popup without a border is all client area, so the pattern fills exactly these 23 x 17
    // screen pixels. Being top-most keeps it above the main window, which may lie over the same
    // place.
    pattern = test::probeWindow(L"QelvoTestPattern", patternProc, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WS_POPUP,
                                {kPatternAt.x, kPatternAt.y, kPatternAt.x + kPatternWidth, kPatternAt.y + kPatternHeight});
    ShowWindow(pattern.get(), SW_SHOWNOACTIVATE);
    // Paints now instead of waiting for a message loop, so the pattern is on the screen before a
    // test captures it.
    UpdateWindow(pattern.get());
  }
  void TearDown() override { test::removeTree(kPictureFolder); }

  Rows rows() { return window->script().rows(); }

  // The input and messages are declared before the window that is given them. Members are
  // destroyed in reverse order, so they outlive it.
  test::QuietInput input;
  test::RecordingMessages messages;
  std::unique_ptr<MainWindow> window;
  UniqueWindow pattern;
};

// Ctrl+P: the window goes, the pattern is dragged around on the still and
// named; its file holds the screen's pixels exactly, and its line goes in
// before the selected row as one change.
TEST_F(PictureCapture, CtrlPSavesTheDraggedPixelsAndInsertsTheirLineAsOneChange) {
  bool hiddenMeanwhile = false;
  // Both drivers are set up before the key is sent, because the whole command, still and name
  // window included, runs inside handleWindowKey.
  test::ModalDriver still(kScreenStillTitle, [&](HWND w) {
    hiddenMeanwhile = !IsWindowVisible(window->hwnd());
    // The release point is one past the last column and row, (63, 65), which gives 63 - 40 = 23 by
    // 65 - 48 = 17 pixels.
    drag(w, kPatternAt, {kPatternAt.x + kPatternWidth, kPatternAt.y + kPatternHeight});
  });
  bool shownBeforeTheName = false;
  test::ModalDriver name(kPictureNameTitle, [&](HWND dialog) {
    shownBeforeTheName = IsWindowVisible(window->hwnd()) != FALSE;
    typeName(dialog, L"确定按钮");
  });
  // The key message itself carries just the P; whether Ctrl is held is read from the keyboard
  // state. It is released straight afterwards so that later tests do not run with Ctrl down.
  pressCtrl(true);
  EXPECT_TRUE(window->handleWindowKey(MSG{window->control(Control::ScriptList), WM_KEYDOWN, 'P', 0, 0, {}}));
  pressCtrl(false);
  EXPECT_TRUE(still.ran());
  EXPECT_TRUE(name.ran());
  EXPECT_TRUE(hiddenMeanwhile);
  EXPECT_TRUE(shownBeforeTheName);
  EXPECT_TRUE(IsWindowVisible(window->hwnd()));
  EXPECT_EQ(picturePixels(std::wstring(kPictureFolder) + L"\\确定按钮.png", kPatternWidth, kPatternHeight),
            patternPixels());
  EXPECT_EQ(rows(), (Rows{"A", "点击图片(确定按钮.png)", "B", "C"}));
  EXPECT_TRUE(messages.shown.empty());
  // A single undo has to bring back the old rows; a second step would mean the insertion was
  // recorded as more than one change.
  window->runListCommand(ListCommand::Undo);
  EXPECT_EQ(rows(), (Rows{"A", "B", "C"}));
}

// Esc or the right button on the still, or 取消 in the name window: nothing
// saved, no row changed, the window back.
TEST_F(PictureCapture, ACancelSavesNothingInsertsNothingAndShowsTheWindowAgain) {
  struct Case {
    const char* what;
    std::function<void(HWND)> onStill;
    bool namesAsked;
  };
  const POINT end = {kPatternAt.x + kPatternWidth, kPatternAt.y + kPatternHeight};
  const Case cases[] = {
      {"Esc", [](HWND w) { SendMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0); }, false},
      {"the right button",
       [](HWND w) {
         // Both halves of the click are sent, so the case holds whichever of them closes the
         // still. If the press already did, the second SendMessage finds no window and does
         // nothing.
         SendMessageW(w, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
         SendMessageW(w, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
       },
       false},
      {"取消 in the name window", [&](HWND w) { drag(w, kPatternAt, end); }, true},
  };
  for (const Case& c : cases) {
    test::ModalDriver still(kScreenStillTitle, c.onStill);
    // Waits in all the cases, though just the last expects a name window, so one that opened after
    // a cancelled still would be noticed through ran().
    test::ModalDriver name(kPictureNameTitle, [](HWND dialog) {
      SetWindowTextW(GetDlgItem(dialog, kPictureNameBox), L"不要");
      SendMessageW(GetDlgItem(dialog, kPictureNameCancel), BM_CLICK, 0, 0);
    });
    window->runListCommand(ListCommand::CapturePicture);
    EXPECT_TRUE(still.ran()) << c.what;
    EXPECT_EQ(name.ran(), c.namesAsked) << c.what;
    EXPECT_TRUE(IsWindowVisible(window->hwnd())) << c.what;
    // A modal window disables its owner while it is open, so being visible again is not enough:
    // the main window must also take input.
    EXPECT_TRUE(IsWindowEnabled(window->hwnd())) << c.what;
    EXPECT_EQ(rows(), (Rows{"A", "B", "C"})) << c.what;
    EXPECT_TRUE(test::entries(kPictureFolder).empty()) << c.what;
  }
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace qelvo

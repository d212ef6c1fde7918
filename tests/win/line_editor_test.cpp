// The line editor, driven through its controls from inside its own modal loop.
#include "ui/line_editor_win.h"
#include "ui/line_form_examples.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/control_text_win.h"
#include "base/dpi_scale.h"
#include "base/gbk_text_win.h"
#include "base/gdi_win.h"
#include "support/modal_driver_win.h"

namespace qelvo {
namespace {

// Opens the modal line editor over a hidden owner window and works its controls by window messages
// from inside the editor's own loop. edit() sets up the ModalDriver before it calls
// editScriptLine, which does not return until the editor has closed; the steps get the editor's
// HWND, and the returned text, or nothing after a cancel, is checked afterwards. The reader handed
// in logs the line it is asked about and echoes it, so text can be followed from the edit box
// through the reader to the reading box. Several cases also check the layout, the example list and
// the message box shown for characters GBK lacks.
class LineEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(owner_);
  }
  void TearDown() override { DestroyWindow(owner_); }

  std::optional<std::string> edit(std::string_view line, std::function<void(HWND)> steps) {
    // The driver has to exist before the editor opens, since the next call blocks in a modal loop;
    // it is given the title of the window to act on.
    test::ModalDriver driver(widen("编辑脚本行"), std::move(steps));
    const std::optional<std::string> result = editScriptLine(owner_, line, reader_);
    // Without this check a test whose steps were not run would pass, because the expectations
    // inside them would not have been evaluated.
    EXPECT_TRUE(driver.ran());
    // A modal dialog disables its owner while it is open; an owner left disabled would no longer
    // take any input.
    EXPECT_TRUE(IsWindowEnabled(owner_));
    return result;
  }

  // What the editor shows as the reading of its line.
  static std::string reading(HWND editor) { return narrow(windowText(GetDlgItem(editor, kLineEditorReading))); }
  static std::string line(HWND editor) { return narrow(windowText(GetDlgItem(editor, kLineEditorTextBox))); }
  static void type(HWND editor, std::string_view gbk) {
    SetWindowTextW(GetDlgItem(editor, kLineEditorTextBox), widen(gbk).c_str());
  }
  static void press(HWND editor, WPARAM key) {
    // Through the modal loop, as a key from the keyboard comes.
    const HWND box = GetDlgItem(editor, kLineEditorTextBox);
    SetFocus(box);
    // Posted, not sent: a sent key would go straight to the box's window procedure and past
    // IsDialogMessageW, which turns Enter and Esc into the dialog's commands.
    PostMessageW(box, WM_KEYDOWN, key, 0);
    MSG msg;
    // Gives up after 50 rounds, at least 100 ms of sleeping, and stops early once the key has
    // closed the editor.
    for (int i = 0; i < 50 && IsWindow(editor); ++i) {
      // IsWindow is asked again before each message, because the one just handled may have
      // destroyed the editor.
      while (IsWindow(editor) && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessageW(editor, &msg)) DispatchMessageW(&msg);
      }
      Sleep(2);
    }
  }

  HWND owner_ = nullptr;
  std::vector<std::string> asked_;
  // The reading the test hands in: the line it was asked about, so what the
  // editor shows tells which text it read and when.
  LineReader reader_ = [this](std::string_view gbk) {
    asked_.emplace_back(gbk);
    // The status is the same for any text, so these tests do not depend on the real recognition of
    // lines.
    return LineReading{LineStatus::OfAForm, "读到：" + std::string(gbk)};
  };
};

TEST_F(LineEditorTest, ReadsTheLineLiveAsItIsTypedAndOkReturnsIt) {
  const auto result = edit("按键盘A键一次", [&](HWND editor) {
    EXPECT_EQ(line(editor), "按键盘A键一次");
    // The opening line has its reading before anything is typed.
    EXPECT_EQ(reading(editor), "读到：按键盘A键一次");
    type(editor, "随机延时1到2毫秒");
    EXPECT_EQ(reading(editor), "读到：随机延时1到2毫秒");
    SendMessageW(GetDlgItem(editor, kLineEditorOk), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(result, std::optional<std::string>("随机延时1到2毫秒"));
}

// Rows are GBK: what has no GBK form is named while it is typed, and confirming
// it asks first.
TEST_F(LineEditorTest, NamesTheCharactersGbkCannotHoldAndAsksBeforeConfirmingThem) {
  test::BoxAnswerer boxes(L"信息：", IDNO);
  const auto result = edit("", [&](HWND editor) {
    // Three characters here have no GBK form, but the emoji stands twice: the note names two, in
    // the order they first appear.
    SetWindowTextW(GetDlgItem(editor, kLineEditorTextBox), L"输入文字a\U0001F600b\uD55C\U0001F600");
    const std::wstring note = L"注意：「\U0001F600\uD55C」无法写成 GBK 文字，存入脚本后会变成“?”。\r\n读到：";
    // The expected reading is built from the text the reader was asked about, so it holds whatever
    // the conversion put in place of the lost characters.
    EXPECT_EQ(windowText(GetDlgItem(editor, kLineEditorReading)), note + widen(asked_.back()));
    SendMessageW(GetDlgItem(editor, kLineEditorOk), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindow(editor)) << "No keeps the editor open";
    boxes.setAnswer(IDYES);
    SendMessageW(GetDlgItem(editor, kLineEditorOk), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindow(editor)) << "Yes confirms";
  });
  ASSERT_EQ(boxes.texts().size(), 2u);
  const std::wstring asked = L"这一行中的「\U0001F600\uD55C」无法写成 GBK 文字，存入脚本后会变成“?”。\r\n仍要确定吗？";
  EXPECT_EQ(boxes.texts()[0], asked);
  ASSERT_TRUE(result);
  // Checks which characters came back but not how many: the emoji is a surrogate pair, and the
  // number of question marks it leaves is not fixed here.
  EXPECT_EQ(widen(*result).find_first_not_of(L"输入文字ab?"), std::wstring::npos) << *result;
}

TEST_F(LineEditorTest, ListsEveryFormAndADoubleClickTakesItsExample) {
  const auto result = edit("", [&](HWND editor) {
    const HWND forms = GetDlgItem(editor, kLineEditorForms);
    ASSERT_EQ(SendMessageW(forms, LB_GETCOUNT, 0, 0), static_cast<LRESULT>(kLineFormExamples.size()));
    for (size_t i = 0; i < kLineFormExamples.size(); ++i) {
      EXPECT_EQ(listBoxItemText(forms, static_cast<LRESULT>(i)),
                widen(kLineFormExamples[i].form) + L"：" + widen(kLineFormExamples[i].example));
    }
    // LB_SETCURSEL sends the parent no notification, so the double click is sent by hand on the
    // next line.
    SendMessageW(forms, LB_SETCURSEL, 13, 0);
    SendMessageW(editor, WM_COMMAND, MAKEWPARAM(kLineEditorForms, LBN_DBLCLK), reinterpret_cast<LPARAM>(forms));
    EXPECT_EQ(line(editor), std::string(kLineFormExamples[13].example));
    EXPECT_EQ(reading(editor), "读到：" + std::string(kLineFormExamples[13].example));
    press(editor, VK_RETURN);
    EXPECT_FALSE(IsWindow(editor)) << "Enter confirms";
  });
  EXPECT_EQ(result, std::optional<std::string>(kLineFormExamples[13].example));
}

// A reading longer than its box, at every DPI: only whole lines show, each as
// wide as the box at most, together the whole text, and the last a scroll
// away; no line is cut through as a label cuts its last.
TEST_F(LineEditorTest, ALongReadingShowsWholeLinesAndScrollsToItsEnd) {
  std::string line = "输入文字";
  // 4 characters and 12 times 20 make 244, wide and narrow mixed; the reader's prefix brings the
  // reading to 247.
  for (int i = 0; i < 12; ++i) line += "一二三四五六七八九十abcdefghij";
  edit("", [&](HWND editor) {
    type(editor, line);
    const HWND box = GetDlgItem(editor, kLineEditorReading);
    const std::wstring shownText = windowText(box);
    ASSERT_EQ(narrow(shownText), "读到：" + line);
    for (const int dpi : {96, 120, 144, 192}) {
      SCOPED_TRACE("at " + std::to_string(dpi) + " DPI");
      RECT now{};
      GetWindowRect(editor, &now);
      RECT suggested{now.left, now.top, now.left + scaleToDpi(460, dpi), now.top + scaleToDpi(372, dpi)};
      // Sent by hand, so that all four scales are tried on whatever monitor the test runs on.
      SendMessageW(editor, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
      const WindowDC dc(box);
      // A fresh DC holds the system font; without the box's own font selected, the heights and
      // widths measured below would be wrong.
      const SelectedObject font(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc.get(), &metrics);
      const LONG lineHeight = metrics.tmHeight;
      RECT format{};
      SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
      RECT client{};
      GetClientRect(box, &client);
      EXPECT_LE(format.bottom, client.bottom);
      EXPECT_EQ((format.bottom - format.top) % lineHeight, 0) << "a line cut through";
      const LRESULT shown = (format.bottom - format.top) / lineHeight;
      EXPECT_GE(shown, 3);
      const LRESULT lines = SendMessageW(box, EM_GETLINECOUNT, 0, 0);
      ASSERT_GT(lines, shown) << "the reading fits: the test shows nothing";
      std::wstring together;
      for (LRESULT i = 0; i < lines; ++i) {
        const auto start = static_cast<size_t>(SendMessageW(box, EM_LINEINDEX, i, 0));
        // EM_LINELENGTH takes the index of a character in the line, not the line's number, hence
        // start.
        const auto length = static_cast<size_t>(SendMessageW(box, EM_LINELENGTH, start, 0));
        const std::wstring piece = shownText.substr(start, length);
        SIZE size{};
        GetTextExtentPoint32W(dc.get(), piece.c_str(), static_cast<int>(piece.size()), &size);
        EXPECT_LE(size.cx, format.right - format.left) << "line " << i;
        together += piece;
      }
      EXPECT_EQ(together, shownText);
      SendMessageW(box, WM_VSCROLL, SB_BOTTOM, 0);
      // With 10 lines of which 4 show, the first visible line at the bottom is number 6, counted
      // from 0.
      EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), lines - shown);
      SendMessageW(box, WM_VSCROLL, SB_TOP, 0);
    }
  });
}

TEST_F(LineEditorTest, AnyTextIsAcceptedAndEscOrCancelOrTheCloseBoxReturnNothing) {
  // A confirmed empty line comes back as an empty string, which is a different answer from the
  // nullopt of a cancel.
  EXPECT_EQ(edit("x", [&](HWND editor) {
              type(editor, "");
              SendMessageW(GetDlgItem(editor, kLineEditorOk), BM_CLICK, 0, 0);
            }),
            std::optional<std::string>(""));
  EXPECT_EQ(edit("x", [&](HWND editor) {
              type(editor, "y");
              press(editor, VK_ESCAPE);
              EXPECT_FALSE(IsWindow(editor)) << "Esc cancels";
            }),
            std::nullopt);
  EXPECT_EQ(edit("x", [&](HWND editor) { SendMessageW(GetDlgItem(editor, kLineEditorCancel), BM_CLICK, 0, 0); }),
            std::nullopt);
  EXPECT_EQ(edit("x", [&](HWND) {}), std::nullopt);  // the driver shuts it with the close box
}

}  // namespace
}  // namespace qelvo

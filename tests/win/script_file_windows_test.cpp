// The save and load windows, driven through their controls from inside their own
// modal loop, against a fresh program folder on disk.
#include "scriptfiles/script_file_windows_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/gbk_text_win.h"
#include "base/unique_handle_win.h"
#include "script/script_model.h"
#include "scriptfiles/recovery_file_win.h"
#include "scriptfiles/script_file.h"
#include "support/folder_entries_win.h"
#include "support/modal_driver_win.h"
#include "support/recording_messages.h"

namespace qelvo {
namespace {

using test::entries;
using test::RecordingMessages;
using test::removeTree;
using Rows = std::vector<std::string>;

// These texts are compared as whole strings with what the windows report through
// `RecordingMessages`, so wording and full-width punctuation must match exactly.
const std::string kEnterName = "请输入要保存的脚本名称";
const std::string kEmptyScript = "当前脚本内容为空，请先编辑脚本然后保存。";
const std::string kSaved = "保存成功";
const std::string kSaveFailed = "保存失败，请检查脚本名称或文件是否可写。";
const std::string kBadName = "脚本名称不能包含下列字符：\\ / : * ? \" < > |";
const std::string kChooseScript = "请选择要读取的脚本";

// A relative path: it resolves against the current directory, which the fixture points at a new
// folder before the test body runs.
const std::wstring kFolder = L"脚本";

// --- files ---------------------------------------------------------------

std::optional<std::string> fileBytes(const std::wstring& path) {
  // Sharing read, write and delete lets the file be looked at while other handles on it are open.
  // A file that cannot be opened gives `nullopt`, which differs from the empty string of an empty
  // file, so a comparison with expected bytes also fails when the file is missing.
  const HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(f, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
  CloseHandle(f);
  return bytes;
}

// The function returns void because `ASSERT_NE` needs that; a failed assertion ends this helper,
// not the test that called it.
void writeFile(const std::wstring& path, std::string_view bytes, DWORD attributes = 0) {
  const HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  // Attributes go on last, after the bytes are written and the handle is closed. Zero leaves the
  // file with those it was created with.
  if (attributes) SetFileAttributesW(path.c_str(), attributes);
}

std::wstring inFolder(const std::wstring& name) { return kFolder + L"\\" + name; }

// True for a folder as well as a file, so the tests also use it to ask whether the script folder
// was created.
bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring currentDirectory() {
  wchar_t buffer[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, buffer);
  return buffer;
}

// --- windows -------------------------------------------------------------

HWND child(HWND window, const wchar_t* className) { return FindWindowExW(window, nullptr, className, nullptr); }

std::wstring textOf(HWND window) { return test::windowTitle(window); }

// Setting the text replaces what the box held, so several names can be tried in one open window.
void typeName(HWND window, const std::wstring& name) { SetWindowTextW(child(window, L"Edit"), name.c_str()); }

// `SendMessageW` returns after the click has been handled, so the caller can check messages, files
// and the window itself on the next line.
void clickButton(HWND window) { SendMessageW(child(window, L"Button"), BM_CLICK, 0, 0); }

std::vector<std::wstring> listedNames(HWND window) {
  const HWND list = child(window, L"ListBox");
  std::vector<std::wstring> names;
  const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (WPARAM i = 0; i < static_cast<WPARAM>(count); ++i) {
    // Zeroed so that a name that could not be fetched comes out as an empty string instead of
    // leftover stack contents.
    wchar_t buffer[MAX_PATH] = {};
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer));
    names.emplace_back(buffer);
  }
  return names;
}

void selectName(HWND window, const std::wstring& name) {
  const HWND list = child(window, L"ListBox");
  // A start index of -1 searches the whole list from the top. The match covers the full string but
  // ignores case.
  const auto index = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(name.c_str()));
  ASSERT_NE(index, LB_ERR);
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Gives a test its own program folder as current directory, a disabled-or-enabled owner to
// observe, and the script and message recorder that the windows work on. The file tests rely on
// the relative folder name, so they must run inside this fixture.
class ScriptFileWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    previousDirectory_ = currentDirectory();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps parallel runs apart and the tick count keeps tests of one run apart.
    // Should a name be taken all the same, the assertion below fails instead of two tests sharing
    // a folder.
    programFolder_ = std::wstring(temp) + L"qelvo-script-files-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                     std::to_wstring(GetTickCount64());
    ASSERT_TRUE(CreateDirectoryW(programFolder_.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryW(programFolder_.c_str()));
    owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(owner_);
  }
  void TearDown() override {
    DestroyWindow(owner_);
    // The directory is restored before the tree is removed, because Windows does not delete a
    // folder that is a process's current directory.
    SetCurrentDirectoryW(previousDirectory_.c_str());
    removeTree(programFolder_);
  }

  // True when the rows were saved or loaded.
  bool drive(bool save, std::function<void(HWND)> steps) {
    // The open call below blocks until the window closes, so the driver must exist first; it finds
    // the window by this title and runs the steps in it.
    test::ModalDriver driver(widen(save ? "保存脚本" : "读入脚本"), std::move(steps));
    const bool done = save ? openSaveScriptWindow(owner_, script, messages) : openLoadScriptWindow(owner_, script, messages);
    // Without this check a window that was never found would skip the expectations inside the
    // steps, and the test could pass having tested nothing.
    EXPECT_TRUE(driver.ran());
    EXPECT_TRUE(IsWindowEnabled(owner_)) << "the owner comes back when the window closes";
    EXPECT_FALSE(test::findOwnWindow(driver.title()));
    return done;
  }

  // Types the name, clicks Save and tells whether the window is still open.
  bool saveAs(HWND window, const std::wstring& name) {
    typeName(window, name);
    clickButton(window);
    // A window that accepted the name has destroyed itself by now, so false means closed and true
    // means it waits for another name.
    return IsWindow(window);
  }

  ScriptModel script;
  RecordingMessages messages;
  HWND owner_ = nullptr;
  std::wstring programFolder_;
  std::wstring previousDirectory_;
};

// Controls are looked up by class name alone and the first match is taken, so a class should be
// listed once per window. Right and bottom are exclusive: {24, 16, 168, 40} is 144 wide and 24
// high.
struct ControlLayout {
  const wchar_t* className;
  RECT rect;  // client coordinates: left, top, right, bottom
  std::string text;
};

void expectLayout(HWND window, const std::string& title, int width, int height,
                  const std::vector<ControlLayout>& controls) {
  EXPECT_EQ(textOf(window), widen(title));
  RECT outer;
  GetWindowRect(window, &outer);
  EXPECT_EQ(outer.right - outer.left, width);
  EXPECT_EQ(outer.bottom - outer.top, height);
  // Width and height are those of the whole window, frame included. On a 1920 by 1080 screen a
  // window of 272 by 122 must start at (824, 479).
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
  const auto style = GetWindowLongPtrW(window, GWL_STYLE);
  // `WS_CAPTION` is made of two bits, so the whole mask is compared; a mere nonzero test would
  // accept a window with just a border.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  for (const ControlLayout& c : controls) {
    const HWND control = child(window, c.className);
    ASSERT_TRUE(control) << c.text;
    RECT r;
    GetWindowRect(control, &r);
    // Two points are mapped because the RECT is treated as its two corners, turning screen
    // coordinates into client coordinates of the window.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, c.rect.left) << c.text;
    EXPECT_EQ(r.top, c.rect.top) << c.text;
    EXPECT_EQ(r.right, c.rect.right) << c.text;
    EXPECT_EQ(r.bottom, c.rect.bottom) << c.text;
    EXPECT_EQ(textOf(control), widen(c.text));
  }
}

TEST_F(ScriptFileWindows, SaveWindowLayoutAndModality) {
  drive(true, [&](HWND window) {
    EXPECT_FALSE(IsWindowEnabled(owner_));
    EXPECT_EQ(GetWindow(window, GW_OWNER), owner_);
    expectLayout(window, "保存脚本", 272, 122,
                 {{L"Static", {24, 16, 168, 40}, "请输入要保存的脚本名称：\r\n"},
                  {L"Edit", {48, 48, 144, 72}, ""},
                  {L"Button", {168, 48, 232, 72}, "保存"}});
    // The label draws no background of its own: below its one line of text
    // the window's shows through, never what the screen held before.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const HDC dc = GetDC(window);
    // The point (160, 37) lies inside the label, which spans 24 to 168 and 16 to 40, but near its
    // lower right corner, clear of the text. The forced redraw above makes sure the painting is
    // finished before the pixel is read.
    EXPECT_EQ(GetPixel(dc, 160, 37), GetSysColor(COLOR_BTNFACE));
    ReleaseDC(window, dc);
  });
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_FALSE(exists(kFolder)) << "only a save creates the folder";
}

TEST_F(ScriptFileWindows, LoadWindowLayoutAndModality) {
  drive(false, [&](HWND window) {
    EXPECT_FALSE(IsWindowEnabled(owner_));
    expectLayout(window, "读入脚本", 380, 114,
                 {{L"Button", {264, 24, 352, 56}, "读取脚本"},
                  {L"Static", {8, 32, 128, 56}, "请选择要读取的脚本："},
                  {L"ListBox", {136, 16, 248, 64}, ""}});
    EXPECT_TRUE(listedNames(window).empty());
  });
  EXPECT_TRUE(messages.shown.empty());
  // Opening the load window must not create the folder it lists.
  EXPECT_FALSE(exists(kFolder));
}

TEST_F(ScriptFileWindows, SaveAsksForANameThenWritesNumberedLines) {
  script.replaceRows({"按键盘F1键一次", "延时1000毫秒", "鼠标移动到屏幕坐标(100、200)"});
  drive(true, [&](HWND window) {
    // The empty name is refused before anything touches the disk, and the same window then accepts
    // a second try.
    EXPECT_TRUE(saveAs(window, L""));
    EXPECT_EQ(messages.shown, Rows{kEnterName});
    EXPECT_FALSE(exists(kFolder));
    EXPECT_FALSE(saveAs(window, L"我的 脚本"));
    EXPECT_EQ(messages.shown, (Rows{kEnterName, kSaved}));
  });
  // Rows are numbered from 1, joined to their number by "、", and each ends in CR LF, the last one
  // included. The space in the file name survives.
  EXPECT_EQ(fileBytes(inFolder(L"我的 脚本.ini")),
            "1、按键盘F1键一次\r\n2、延时1000毫秒\r\n3、鼠标移动到屏幕坐标(100、200)\r\n");
  EXPECT_EQ(entries(kFolder), std::set<std::wstring>{L"我的 脚本.ini"});
}

// The name is valid here, so the empty script is the one reason to refuse. Unlike a bad name, it
// closes the window, since no other name could help.
TEST_F(ScriptFileWindows, SavingAnEmptyScriptClosesAndWritesNothing) {
  EXPECT_FALSE(drive(true, [&](HWND window) {
    EXPECT_FALSE(saveAs(window, L"x"));
    EXPECT_EQ(messages.shown, Rows{kEmptyScript});
  }));
  EXPECT_FALSE(exists(kFolder));
}

// The extension is appended whatever the name ends in, so "x.ini" becomes "x.ini.ini".
TEST_F(ScriptFileWindows, ANameEndingInIniGetsASecondOne) {
  script.replaceRows({"a"});
  drive(true, [&](HWND window) { EXPECT_FALSE(saveAs(window, L"x.ini")); });
  EXPECT_EQ(messages.shown, Rows{kSaved});
  EXPECT_EQ(entries(kFolder), std::set<std::wstring>{L"x.ini.ini"});
}

TEST_F(ScriptFileWindows, NamesThatLeaveThePlainFileNameAreRefused) {
  script.replaceRows({"a"});
  // The names cover a step up, a subfolder with either slash, a drive-relative path, an alternate
  // data stream, wildcards, quotes, redirection signs and a control character. The tab gets the
  // same message although the text does not list it.
  const std::wstring names[] = {L"..\\up", L"sub\\x", L"a/b", L"C:x", L"x:stream", L"*", L"a?",
                                L"\"q\"",  L"<",      L"a>",  L"|",   L"a\tb"};
  drive(true, [&](HWND window) {
    for (const std::wstring& name : names) {
      EXPECT_TRUE(saveAs(window, name)) << narrow(name);
      EXPECT_EQ(messages.shown.back(), kBadName) << narrow(name);
    }
  });
  // One message per name: the twelve tries share one window, and none may be answered twice or
  // passed over.
  EXPECT_EQ(messages.shown.size(), std::size(names));
  EXPECT_FALSE(exists(kFolder));
  EXPECT_EQ(entries(L"."), std::set<std::wstring>{});
}

TEST_F(ScriptFileWindows, OverwritingLeavesExactlyTheNewLines) {
  CreateDirectoryW(kFolder.c_str(), nullptr);
  // The old content is longer than the new, so a write over it without truncation would leave a
  // visible tail.
  writeFile(inFolder(L"s.ini"), "1、a much longer old line\r\n2、and another one\r\n3、and a third\r\n");
  script.replaceRows({"new"});
  drive(true, [&](HWND window) { EXPECT_FALSE(saveAs(window, L"s")); });
  EXPECT_EQ(messages.shown, Rows{kSaved});
  EXPECT_EQ(fileBytes(inFolder(L"s.ini")), "1、new\r\n");
  EXPECT_EQ(entries(kFolder), std::set<std::wstring>{L"s.ini"}) << "no temporary file is left behind";
}

TEST_F(ScriptFileWindows, AFailedSaveSaysSoAndLeavesTheOldFileAlone) {
  const std::string old = "1、old\r\n2、lines\r\n";
  // `prepare` runs with an empty script folder in place and builds the obstacle. In the second
  // case the folder "d.ini" holds a file, so it cannot simply be removed to make room, and that
  // inner file is the one whose bytes are compared.
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::wstring name;
    std::wstring kept;  // the path whose bytes must not change
  } cases[] = {
      {"read-only target",
       [&] { writeFile(inFolder(L"s.ini"), old, FILE_ATTRIBUTE_READONLY); }, L"s", inFolder(L"s.ini")},
      {"folder in the way", [&] { CreateDirectoryW(inFolder(L"d.ini").c_str(), nullptr); writeFile(inFolder(L"d.ini\\keep"), old); },
       L"d", inFolder(L"d.ini\\keep")},
      {"file where the folder belongs", [&] { RemoveDirectoryW(kFolder.c_str()); writeFile(kFolder, old); },
       L"s", kFolder},
  };
  script.replaceRows({"new"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    removeTree(kFolder);
    // Covers a plain file standing at the folder's path, as the last case makes one, so the cases
    // do not depend on their order.
    DeleteFileW(kFolder.c_str());
    CreateDirectoryW(kFolder.c_str(), nullptr);
    c.prepare();
    // Taken after `prepare`, so the obstacle itself is part of the expected listing and a leftover
    // temporary file would be the difference.
    const std::set<std::wstring> before = entries(kFolder);
    // The recorder lives as long as the test, so without this the second case would also see the
    // first one's message.
    messages.shown.clear();
    drive(true, [&](HWND window) {
      EXPECT_TRUE(saveAs(window, c.name)) << "the window stays open for another try";
      EXPECT_EQ(messages.shown, Rows{kSaveFailed});
    });
    EXPECT_EQ(fileBytes(c.kept), old);
    EXPECT_EQ(entries(kFolder), before) << "no temporary file is left behind";
  }
}

TEST_F(ScriptFileWindows, AFailedReplaceOfALockedFileLeavesItWhole) {
  CreateDirectoryW(kFolder.c_str(), nullptr);
  const std::string old = "1、old\r\n";
  writeFile(inFolder(L"s.ini"), old);
  // Another program holds the file open without letting it be deleted or renamed over.
  const HANDLE lock = CreateFileW(inFolder(L"s.ini").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  script.replaceRows({"new"});
  // The lock shares writing but not deletion, so replacing the file is refused while writing into
  // it would be allowed. The old bytes found afterwards therefore show that the save did not fall
  // back to writing in place.
  drive(true, [&](HWND window) { EXPECT_TRUE(saveAs(window, L"s")); });
  // Released before the fixture cleans up: a handle that does not share deletion would keep the
  // folder from being removed.
  CloseHandle(lock);
  EXPECT_EQ(messages.shown, Rows{kSaveFailed});
  EXPECT_EQ(fileBytes(inFolder(L"s.ini")), old);
  EXPECT_EQ(entries(kFolder), std::set<std::wstring>{L"s.ini"});
}

TEST_F(ScriptFileWindows, FileListShowsOnlyIniFilesSortedWithoutChangingTheDirectory) {
  CreateDirectoryW(kFolder.c_str(), nullptr);
  // "x.inix" is there because a Windows search for "*.ini" can also match such a file through its
  // short 8.3 name; the list must go by the real extension.
  for (const wchar_t* name : {L"b.ini", L"A.ini", L"2.ini", L"读.ini", L"notes.txt", L"x.inix", L"y.ini.bak"}) {
    writeFile(inFolder(name), "1、a\r\n");
  }
  writeFile(inFolder(L"hidden.ini"), "1、a\r\n", FILE_ATTRIBUTE_HIDDEN);
  writeFile(inFolder(L"locked.ini"), "1、a\r\n", FILE_ATTRIBUTE_READONLY);
  CreateDirectoryW(inFolder(L"folder.ini").c_str(), nullptr);
  // The script folder is a relative path, so a listing that moved the current directory would send
  // later saves and loads elsewhere. It is checked both while the window is open and after it
  // closes.
  const std::wstring before = currentDirectory();
  drive(false, [&](HWND window) {
    EXPECT_EQ(listedNames(window),
              (std::vector<std::wstring>{L"2.ini", L"A.ini", L"b.ini", L"hidden.ini", L"locked.ini", L"读.ini"}));
    EXPECT_EQ(currentDirectory(), before);
  });
  EXPECT_EQ(currentDirectory(), before);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ScriptFileWindows, LoadAsksForAChoiceUntilAFileCanBeRead) {
  CreateDirectoryW(kFolder.c_str(), nullptr);
  // This file must exist when the window opens in order to be listed; it is deleted further down,
  // between selection and click.
  writeFile(inFolder(L"gone.ini"), "1、x\r\n");
  {
    // 65 MiB of holes: cheap to make, never read.
    const HANDLE huge = CreateFileW(inFolder(L"huge.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(huge, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = 65LL << 20;
    // Moving the pointer past the end and setting the end of file there gives a size of 68,157,440
    // bytes without writing any data.
    SetFilePointerEx(huge, size, nullptr, FILE_BEGIN);
    SetEndOfFile(huge);
    CloseHandle(huge);
  }
  // Covers the parsing cases: "1、abc、" loses its number but keeps the trailing mark, "3、" becomes
  // an empty row, a line without a number is taken whole, and the blank last line gives no row.
  // Five lines thus become four rows.
  writeFile(inFolder(L"s.ini"), "1、abc、\r\n2、鼠标移动到屏幕坐标(100、200)\r\n3、\r\nhand written\r\n\r\n");
  script.replaceRows({"kept"});
  script.select(0);
  drive(false, [&](HWND window) {
    clickButton(window);
    EXPECT_EQ(messages.shown, Rows{kChooseScript});
    ASSERT_TRUE(IsWindow(window));
    selectName(window, L"huge.ini");
    clickButton(window);
    EXPECT_EQ(messages.shown, (Rows{kChooseScript, kChooseScript})) << "a file far beyond any script";
    selectName(window, L"gone.ini");
    DeleteFileW(inFolder(L"gone.ini").c_str());
    clickButton(window);
    EXPECT_EQ(messages.shown, (Rows{kChooseScript, kChooseScript, kChooseScript}));
    ASSERT_TRUE(IsWindow(window));
    // The three refused tries must leave the rows as they were; the script is replaced once a file
    // has been read.
    EXPECT_EQ(script.rows(), Rows{"kept"});
    selectName(window, L"s.ini");
    clickButton(window);
    EXPECT_FALSE(IsWindow(window));
  });
  // The successful load adds no message of its own, so the count stays at the three refusals.
  EXPECT_EQ(messages.shown.size(), 3u);
  EXPECT_EQ(script.rows(), (Rows{"abc、", "鼠标移动到屏幕坐标(100、200)", "", "hand written"}));
}

TEST_F(ScriptFileWindows, ScriptsThatCannotBeWrittenStillLoad) {
  CreateDirectoryW(kFolder.c_str(), nullptr);
  writeFile(inFolder(L"read-only.ini"), "1、延时1000毫秒\r\n", FILE_ATTRIBUTE_READONLY);
  writeFile(inFolder(L"held.ini"), "1、按键盘F1键一次\r\n");
  // Another program reads this one and lets nobody write it meanwhile.
  const HANDLE reader = CreateFileW(inFolder(L"held.ini").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const struct {
    std::wstring name;
    std::string row;
  } cases[] = {{L"read-only.ini", "延时1000毫秒"}, {L"held.ini", "按键盘F1键一次"}};
  for (const auto& c : cases) {
    // The first file refuses write access by its attribute, the second by the reader's share mode.
    // Both load only if the window opens them for reading alone.
    drive(false, [&](HWND window) {
      selectName(window, c.name);
      clickButton(window);
    });
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(script.rows(), Rows{c.row});
  }
  // Closed before the fixture removes the folder, which could not delete the file while this
  // handle is open.
  CloseHandle(reader);
}

// A missing folder is treated like an empty one: no error message on opening, and loading does not
// create it.
TEST_F(ScriptFileWindows, WithoutAFolderTheListIsEmptyAndLoadAsksForAChoice) {
  drive(false, [&](HWND window) {
    EXPECT_TRUE(listedNames(window).empty());
    clickButton(window);
    EXPECT_TRUE(IsWindow(window));
  });
  EXPECT_EQ(messages.shown, Rows{kChooseScript});
  EXPECT_FALSE(exists(kFolder));
}

TEST_F(ScriptFileWindows, WhatIsSavedLoadsBackTheSame) {
  // Rows that could confuse the number stripping: "、" is saved as "3、、" and "１２、３" as "4、１２、３", so
  // a load that removed more than one prefix would damage them.
  const Rows rows = {"按键盘回车键一次", "abc、", "、", "１２、３", "鼠标右键单击一次"};
  script.replaceRows(rows);
  EXPECT_TRUE(drive(true, [&](HWND window) { saveAs(window, L"往返"); }));
  // Different rows are put in between, so the originals can come back only from the file.
  script.replaceRows({"other"});
  EXPECT_TRUE(drive(false, [&](HWND window) {
    selectName(window, L"往返.ini");
    clickButton(window);
  }));
  EXPECT_FALSE(drive(false, [&](HWND) {})) << "closed without a choice";
  // Saving reports success, while loading and closing without a choice say nothing; the closed
  // window also leaves the loaded rows untouched.
  EXPECT_EQ(messages.shown, Rows{kSaved});
  EXPECT_EQ(script.rows(), rows);
}

// --- unsaved rows ----------------------------------------------------------

// Until `done` holds, or a generous ten seconds.
bool eventually(const std::function<bool()>& done) {
  // A thousand waits of 10 ms make the ten seconds. It returns as soon as the condition holds, so
  // a passing test does not wait the full time.
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    Sleep(10);
  }
  // One last look, as the condition may have come true during the final sleep.
  return done();
}

// Adds the recovery file's path and helpers to the fixture. A `RecoveryFile` is a local of the
// test body, so it is destroyed while `script` still exists and before the program folder is
// removed.
class Recovery : public ScriptFileWindows {
 protected:
  std::wstring path() const { return programFolder_ + L"\\" + std::wstring(RecoveryFile::kFileName); }
  void change(const Rows& rows, RecoveryFile& recovery) {
    // The model gets its rows first and the recovery file is told afterwards, so that it finds the
    // new rows when notified.
    script.replaceRows(rows);
    recovery.rowsChanged();
  }
  bool fileHolds(const Rows& rows) const {
    const std::optional<std::string> bytes = fileBytes(path());
    // A file that is missing or cannot be opened counts as not holding the rows, which lets
    // `eventually` poll before the first write. The comparison is on parsed rows, without their
    // line numbers.
    return bytes && parseScriptFile(*bytes) == rows;
  }
};

TEST_F(Recovery, KeepsChangedRowsUntilTheyAreSavedOrEmptied) {
  RecoveryFile recovery(script, path());
  change({"按键盘A键一次", "延时5毫秒"}, recovery);
  EXPECT_TRUE(eventually([&] { return fileHolds({"按键盘A键一次", "延时5毫秒"}); }));
  EXPECT_EQ(entries(programFolder_), std::set<std::wstring>{std::wstring(RecoveryFile::kFileName)})
      << "written whole: no other file is left beside it";
  recovery.rowsSaved();
  EXPECT_TRUE(eventually([&] { return !exists(path()); }));
  script.select(1);  // only the selection changes: the rows are still the saved ones
  recovery.rowsChanged();
  // A fixed wait, because `eventually` would succeed at once on a file that is already absent. The
  // pause gives an unwanted write time to show up.
  Sleep(1500);
  EXPECT_FALSE(exists(path()));
  change({"b"}, recovery);
  EXPECT_TRUE(eventually([&] { return fileHolds({"b"}); }));
  // An empty script leaves nothing worth recovering, so the file is removed instead of being
  // written empty.
  change({}, recovery);
  EXPECT_TRUE(eventually([&] { return !exists(path()); }));
  EXPECT_FALSE(recovery.hasEarlierRows()) << "nothing was there at start";
}

TEST_F(Recovery, AWriteRefusedWhileAReaderHoldsTheFileIsTriedAgain) {
  RecoveryFile recovery(script, path());
  change({"a"}, recovery);
  ASSERT_TRUE(eventually([&] { return fileHolds({"a"}); }));
  {
    // A reader that lets nobody replace the file for a while.
    const UniqueFileHandle reader(
        CreateFileW(path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader);
    change({"b"}, recovery);
    Sleep(2500);
  }
  // No further change is announced after the reader lets go, so "b" can reach the file only if the
  // refused write is repeated.
  EXPECT_TRUE(eventually([&] { return fileHolds({"b"}); }));
}

TEST_F(Recovery, AtTheWayOutWhatIsDueIsWrittenAtOnce) {
  {
    // The inner scope ends right after the change, leaving the destructor to write what is still
    // pending. The check afterwards does not poll, so the file must be complete when the
    // destructor returns.
    RecoveryFile recovery(script, path());
    change({"last"}, recovery);
  }
  EXPECT_TRUE(fileHolds({"last"}));
}

TEST_F(Recovery, TheRowsOfAnEarlierStartCanBeTakenBackAndStayUntilTheRowsChange) {
  // The file is laid down before the object is constructed, as rows left by an earlier start would
  // be. They are then waited for, since they need not be available as soon as the constructor
  // returns.
  writeFile(path(), "1、按键盘A键一次\r\n2、延时5毫秒\r\n");
  RecoveryFile recovery(script, path());
  ASSERT_TRUE(eventually([&] { return recovery.hasEarlierRows(); }));
  EXPECT_EQ(recovery.earlierRows(), (Rows{"按键盘A键一次", "延时5毫秒"}));
  recovery.rowsChanged();  // the list, still empty, told of a change
  Sleep(1500);
  EXPECT_TRUE(fileHolds({"按键盘A键一次", "延时5毫秒"})) << "a start with no rows of its own changes nothing";
  change({"new"}, recovery);
  EXPECT_TRUE(eventually([&] { return fileHolds({"new"}); }));
  // The file now holds "new", yet the earlier rows are still offered: they do not depend on the
  // file staying as it was found.
  EXPECT_EQ(recovery.earlierRows(), (Rows{"按键盘A键一次", "延时5毫秒"}));
}

TEST_F(Recovery, AFolderThatCannotBeWrittenMeansNoRecoveryAndNoFault) {
  // The folder "missing" does not exist and must not be created either: the listing after the
  // scope has to be empty, even once the destructor has had its turn to write.
  const std::wstring nowhere = programFolder_ + L"\\missing\\" + std::wstring(RecoveryFile::kFileName);
  {
    RecoveryFile recovery(script, nowhere);
    change({"a"}, recovery);
    Sleep(1500);
    EXPECT_FALSE(recovery.hasEarlierRows());
  }
  EXPECT_EQ(entries(programFolder_), std::set<std::wstring>{});
  RecoveryFile none(script, L"");
  change({"b"}, none);
  EXPECT_FALSE(none.hasEarlierRows());
}

}  // namespace
}  // namespace qelvo

/*
 * Checks how picture files named by script lines are read, judged, written and found on the
 * screen. Helpers make pixel patterns and put together BMP and PNG bytes by hand, so the reader
 * also meets files that the program's own writer did not make. The fixture moves the process into
 * a temporary folder, because picture paths are relative to the current directory, and moves it
 * back before deleting that folder. The last two tests paint a pattern in a real top-most window
 * and look for it on the real screen, pumping messages while they wait so that the window can
 * paint.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "base/gbk_text_win.h"
#include "base/unique_handle_win.h"
#include "platform/input_actions_win.h"
#include "platform/picture_files_win.h"
#include "script/runner.h"
#include "script/script_model.h"
#include "tests/support/no_window.h"
#include "tests/support/probe_window_win.h"
#include "tests/support/recording_messages.h"

namespace qelvo {
namespace {

using test::probeWindow;

// A picture no screen shows by chance: every pixel its own colour.
Picture pattern(int32_t width, int32_t height, uint32_t shift = 0) {
  // Red is x * 9 + 30 and green y * 13 + 20, so a pattern can be 26 wide and 19 high before a
  // colour overflows its byte. `shift` is added to the packed pixel and uses up some of that room:
  // at width 24 the largest red is 237, and a shift of 0x0A0000 makes it 247.
  Picture picture{width, height, {}};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      picture.pixels.push_back(((uint32_t(x) * 9 + 30) << 16 | (uint32_t(y) * 13 + 20) << 8 | 0x40u) + shift);
  return picture;
}

// Reads once, up to 64 KB, which is ample for the small pictures here. A file that cannot be read
// gives the same empty string as an empty one.
std::string fileBytes(const std::wstring& path) {
  const UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  std::string bytes(1 << 16, '\0');
  DWORD read = 0;
  if (!file || !ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &read, nullptr)) return {};
  bytes.resize(read);
  return bytes;
}

// A failed ASSERT in a helper leaves just the helper; the test that called it goes on, already
// marked as failed.
void putFile(const std::wstring& path, const std::string& bytes) {
  const UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  ASSERT_TRUE(file && WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr));
}

// The cast to char keeps the low byte of each shift. 54 in little-endian order, as BMP wants, is
// 36 00 00 00; 13 in big-endian order, as PNG wants, is 00 00 00 0D.
void putUint32(std::string& out, uint32_t value, bool bigEndian) {
  for (int i = 0; i < 4; ++i) out += char(bigEndian ? value >> (24 - 8 * i) : value >> (8 * i));
}

// A 24-bit BMP as other programs write it: rows bottom-up, each padded to 4 bytes.
std::string bmpOf(const Picture& picture) {
  // Rounds up to a multiple of 4: 23 pixels take 69 bytes and become 72, one pixel takes 3 and
  // becomes 4.
  const uint32_t rowBytes = (uint32_t(picture.width) * 3 + 3) & ~3u;
  std::string bmp = "BM";
  // The pixels start at byte 54, after a file header of 14 bytes and an info header of 40. The two
  // headers are written field by field, so no struct packing comes into it.
  putUint32(bmp, 54 + rowBytes * uint32_t(picture.height), false);
  putUint32(bmp, 0, false);
  putUint32(bmp, 54, false);
  // Planes and bits per pixel are 16-bit fields; 1 | 24 << 16 writes both at once, the low half
  // first. The positive height is what marks the rows as bottom-up.
  for (uint32_t v : {40u, uint32_t(picture.width), uint32_t(picture.height), 1u | 24u << 16, 0u,
                     rowBytes * uint32_t(picture.height), 2835u, 2835u, 0u, 0u})
    putUint32(bmp, v, false);
  for (int32_t y = picture.height - 1; y >= 0; --y) {
    std::string row;
    for (int32_t x = 0; x < picture.width; ++x) {
      const uint32_t p = picture.view().at(x, y);
      // BMP stores blue, green, red, which is the packed pixel from its low byte up.
      row += {char(p), char(p >> 8), char(p >> 16)};
    }
    row.resize(rowBytes, '\0');
    bmp += row;
  }
  return bmp;
}

// The CRC that PNG puts after each chunk, worked out bit by bit from the low end, with the
// register starting as all ones and inverted at the end. The cast to uint8_t matters: a negative
// char would otherwise be sign-extended and spoil the upper bits.
uint32_t crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char c : bytes) {
    crc ^= uint8_t(c);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// A PNG whose header claims a size and whose data is a few bytes: a reader that
// believed it would need 1.6 GB for 20000 x 20000.
std::string pngClaiming(uint32_t width, uint32_t height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr = "IHDR";
  putUint32(ihdr, width, true);
  putUint32(ihdr, height, true);
  // The length is given because the literal contains zero bytes, at which a plain conversion to
  // std::string would stop. With the two sizes this makes 4 + 4 + 5 = 13 bytes of data, the length
  // written next.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  putUint32(png, 13, true);
  png += ihdr;
  // The CRC covers the chunk's type and data but not its length. It has to be right, or the file
  // could be refused as damaged before its claimed size is looked at.
  putUint32(png, crc32(ihdr), true);
  const std::string idat = std::string("IDAT") + std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
  putUint32(png, 8, true);
  png += idat;
  putUint32(png, crc32(idat), true);
  putUint32(png, 0, true);
  png += "IEND";
  putUint32(png, crc32("IEND"), true);
  return png;
}

// Every test in a folder of its own, with the pictures' folder in it.
class Pictures : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    GetCurrentDirectoryW(MAX_PATH, previous_);
    // The process id keeps test processes running at the same time out of each other's folders.
    folder_ = std::wstring(temp) + L"qelvo-pictures-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
    // CreateDirectoryW makes one level at a time, so the parent comes first.
    CreateDirectoryW(L"脚本", nullptr);
    CreateDirectoryW(kPictureFolder, nullptr);
  }
  void TearDown() override {
    // Windows does not delete a folder that is a process's current directory, so the test leaves
    // it first.
    SetCurrentDirectoryW(previous_);
    // The shell takes a list of paths that ends with an empty one, so the string needs a second
    // terminating zero after the one c_str() supplies.
    std::wstring remove = folder_ + L'\0';
    SHFILEOPSTRUCTW op{nullptr, FO_DELETE, remove.c_str(), nullptr, FOF_NO_UI, FALSE, nullptr, nullptr};
    SHFileOperationW(&op);
  }
  // Does not overwrite, so using a name twice in one test fails here instead of quietly replacing
  // the first picture.
  void save(std::string_view gbkName, const Picture& picture) {
    ASSERT_EQ(writePngFile(picturePath(gbkName), picture.view(), false), PictureWrite::Written);
  }

  std::wstring folder_;
  wchar_t previous_[MAX_PATH]{};
};

TEST_F(Pictures, FilesAreReadWholeOrNamedForWhatTheyAre) {
  const Picture odd = pattern(23, 7);  // 69 bytes a row: a BMP pads each
  save("按钮.png", odd);
  putFile(picturePath("按钮.bmp"), bmpOf(odd));
  save("点.png", pattern(1, 1));
  putFile(picturePath("说明.png"), "not a picture at all");
  putFile(picturePath("巨大.png"), pngClaiming(20000, 20000));
  putFile(picturePath("宽.png"), pngClaiming(kMostPictureSide + 1, 1));
  CreateDirectoryW(picturePath("文件夹.png").c_str(), nullptr);
  struct Case {
    const char* name;
    PictureFileStatus status;
    const Picture* pixels;
  };
  const Picture dot = pattern(1, 1);
  // A folder with a picture's name counts as missing, while "NUL", which Windows opens as a
  // device, counts as something that is not a picture. The entries point at `odd` and `dot`, which
  // therefore have to outlive the list.
  const std::vector<Case> cases = {
      {"按钮.png", PictureFileStatus::Read, &odd},      {"按钮.bmp", PictureFileStatus::Read, &odd},
      {"点.png", PictureFileStatus::Read, &dot},        {"没有.png", PictureFileStatus::Missing, nullptr},
      {"文件夹.png", PictureFileStatus::Missing, nullptr}, {"说明.png", PictureFileStatus::NotAPicture, nullptr},
      {"巨大.png", PictureFileStatus::TooLarge, nullptr}, {"宽.png", PictureFileStatus::TooLarge, nullptr},
      {"NUL", PictureFileStatus::NotAPicture, nullptr},
  };
  for (const Case& c : cases) {
    // The check and the full read have to give the same verdict, since they are separate calls on
    // the same path.
    EXPECT_EQ(checkPictureFile(picturePath(c.name)), c.status) << c.name;
    const PictureFile file = readPictureFile(picturePath(c.name));
    EXPECT_EQ(file.status, c.status) << c.name;
    if (c.pixels) {
      EXPECT_EQ(file.picture.width, c.pixels->width) << c.name;
      EXPECT_EQ(file.picture.height, c.pixels->height) << c.name;
      EXPECT_EQ(file.picture.pixels, c.pixels->pixels) << c.name;
    }
  }
}

TEST_F(Pictures, TheLineEditorSaysWhatIsWrongWithTheFileALineNames) {
  save("好.png", pattern(3, 3));
  putFile(picturePath("文字.png"), "text");
  putFile(picturePath("巨大.bmp"), bmpOf(pattern(1, 1)).replace(18, 4, "\x01\x50\x00\x00"));  // 20481 wide
  const std::string click = "把鼠标移到屏幕上图片“好.png”的中心并单击左键（颜色须完全相同）；找不到时不移动、不单击";
  // A sound picture gets the plain description; otherwise a note with the file's path is added
  // after it. The last line names no picture and so gets no note.
  const struct {
    std::string line;
    std::string text;
  } cases[] = {
      {"点击图片(好.png)", click},
      {"点击图片(没有.png)", "把鼠标移到屏幕上图片“没有.png”的中心并单击左键（颜色须完全相同）；找不到时不移动、不单击"
                            "；注意：找不到图片“脚本\\图片\\没有.png”。"},
      {"如果屏幕出现图片(文字.png)", "屏幕上出现图片“文字.png”（颜色须完全相同）时执行下面各行，否则跳到对应的“否则”或"
                                   "“结束如果”；注意：“脚本\\图片\\文字.png”不是能读取的图片（应为 BMP 或 PNG 文件）。"},
      {"移动鼠标到图片(巨大.bmp)", "把鼠标移到屏幕上图片“巨大.bmp”的中心（颜色须完全相同）；找不到时不移动"
                                 "；注意：图片“脚本\\图片\\巨大.bmp”太大：宽和高最多 4096 像素。"},
      {"按键盘A键一次", "按下并松开 A"},
  };
  for (const auto& c : cases) EXPECT_EQ(readLineAndItsPicture(c.line).text, c.text) << c.line;
}

TEST_F(Pictures, ASavedPictureIsNeverOverwrittenUnlessAsked) {
  save("按钮.png", pattern(4, 4));
  // Raw bytes are compared, so even a rewrite that left the pixels the same but changed the file
  // would show.
  const std::string first = fileBytes(picturePath("按钮.png"));
  EXPECT_EQ(writePngFile(picturePath("按钮.png"), pattern(5, 5).view(), false), PictureWrite::Exists);
  EXPECT_EQ(fileBytes(picturePath("按钮.png")), first);
  EXPECT_EQ(writePngFile(picturePath("按钮.png"), pattern(5, 5).view(), true), PictureWrite::Written);
  EXPECT_EQ(readPictureFile(picturePath("按钮.png")).picture.pixels, pattern(5, 5).pixels);
}

// The picture, painted by a top-most window at a place the test chooses.
struct Shown {
  // Static because a window procedure is given no object. The latest Shown sets it for the whole
  // class, so one window at a time can be painted correctly, and the picture must outlive its
  // window.
  static inline const Picture* picture = nullptr;
  static LRESULT CALLBACK paint(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // For this message wParam is the device context. Returning 1 says the background is done, so
    // the default erase does not paint over the picture.
    if (message == WM_ERASEBKGND && picture) {
      BITMAPINFO info{};
      info.bmiHeader = {sizeof info.bmiHeader, picture->width, -picture->height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
      SetDIBitsToDevice(reinterpret_cast<HDC>(wParam), 0, 0, DWORD(picture->width), DWORD(picture->height), 0, 0, 0,
                        UINT(picture->height), picture->pixels.data(), &info, DIB_RGB_COLORS);
      return 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  UniqueWindow window;
  Shown(const Picture& shown, POINT at) {
    // Set before the window is made: it is created visible and may be asked to erase its
    // background during creation.
    picture = &shown;
    window = probeWindow(L"QelvoPictureProbe", paint, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE,
                         {at.x, at.y, at.x + shown.width, at.y + shown.height});
    UpdateWindow(window.get());
  }
};

// Looks until the screen shows what is asked, for a window only just shown.
PictureLook lookFor(WindowsInputActions& input, std::string_view name, int32_t tolerance, PictureState expected) {
  PictureLook look;
  // Tries for about a second, 50 times 20 ms plus the looks themselves. The last look is returned
  // even if it is not the expected one, so callers have to check it.
  for (int tries = 0; tries < 50; ++tries) {
    look = input.findPicture(name, tolerance);
    if (look.state == expected) break;
    waitPumping(20);
  }
  return look;
}

TEST_F(Pictures, ALookFindsTheCentreOfThePictureWhereTheScreenShowsIt) {
  const Picture button = pattern(24, 16);
  save("按钮.png", button);
  // One pixel wider than the whole virtual screen, so it cannot fit anywhere whatever the monitors
  // are.
  save("宽.png", Picture{GetSystemMetrics(SM_CXVIRTUALSCREEN) + 1, 1,
                         std::vector<uint32_t>(size_t(GetSystemMetrics(SM_CXVIRTUALSCREEN) + 1), 0)});
  WindowsInputActions input;
  {
    // The centre is the corner plus half the size: 300 + 24 / 2 = 312 and 200 + 16 / 2 = 208. The
    // window closes with this block, so the exact copy is gone before the shifted one is looked
    // for.
    const Shown shown(button, {300, 200});
    const PictureLook look = lookFor(input, "按钮.png", 0, PictureState::Found);
    ASSERT_EQ(look.state, PictureState::Found);
    EXPECT_EQ(look.centre.x, 312);
    EXPECT_EQ(look.centre.y, 208);
    EXPECT_EQ(input.findPicture("没有.png", 0).state, PictureState::Missing);
    EXPECT_EQ(input.findPicture("宽.png", 0).state, PictureState::LargerThanScreen);
  }
  // Only a copy with each red 10 off left: found within 10, not within 9.
  const Picture off = pattern(24, 16, 0x0A0000);
  const Shown shownOff(off, {500, 100});
  ASSERT_EQ(lookFor(input, "按钮.png", 10, PictureState::Found).centre.x, 512);
  // One look is enough for an absence here, because the line above has just shown that the window
  // is painted.
  EXPECT_EQ(input.findPicture("按钮.png", 9).state, PictureState::Absent);
}

TEST_F(Pictures, ARunWaitsForThePictureThenBranchesOnItAndMovesToIt) {
  const Picture button = pattern(20, 12);
  save("按钮.png", button);
  putFile(picturePath("按钮.bmp"), bmpOf(button));
  ScriptModel script;
  // The wait and the move name the PNG and the condition names the BMP of the same pixels, so both
  // formats have to match the screen. The other branch goes to (1, 1), which would give a wrong
  // turn away.
  script.replaceRows({"等待屏幕出现图片(按钮.png)最多20000毫秒", "如果屏幕出现图片(按钮.bmp)", "移动鼠标到图片(按钮.png)",
                      "否则", "鼠标移动到屏幕坐标(1,1)", "结束如果"});
  test::NoWindow view;
  test::RecordingMessages messages;
  WindowsInputActions input;
  // Starts the pointer away from both possible ends, so its final place can only come from the
  // run.
  input.moveCursor(700, 600);
  ScriptRunner runner(script, view, input, messages);
  runner.startRun();
  waitPumping(300);  // the run is waiting: the picture comes only now
  const Shown shown(button, {240, 320});
  // Gives the run about 20 seconds, 1000 times 20 ms, as long as the script's own wait. Pumping
  // lets the picture's window, which belongs to this thread, paint itself.
  for (int tries = 0; tries < 1000 && runner.running(); ++tries) waitPumping(20);
  ASSERT_TRUE(runner.waitUntilIdle());
  const ScreenPoint pointer = input.cursorPosition();
  // 240 + 20 / 2 = 250, and below it 320 + 12 / 2 = 326.
  EXPECT_EQ(pointer.x, 250);
  EXPECT_EQ(pointer.y, 326);
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace qelvo

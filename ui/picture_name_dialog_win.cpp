#include "ui/picture_name_dialog_win.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/control_text_win.h"
#include "base/gbk_text_win.h"
#include "base/text_bytes.h"
#include "platform/message_box_win.h"
#include "platform/picture_files_win.h"
#include "script/script_lines.h"
#include "script/text.h"
#include "ui/modal_table_window_win.h"

namespace qelvo {
namespace {

constexpr std::string_view kEnterNameMessage = "请输入图片名称。";
constexpr std::string_view kBlankEndsMessage = "图片名称的开头和结尾不能是空格。";
constexpr std::string_view kBracketMessage = "图片名称不能包含“)”：脚本行里的图片名称到第一个“)”为止。";
constexpr std::string_view kBadCharacterMessage = "图片名称不能包含下列字符：\\ / : * ? \" < > |";
constexpr std::string_view kDotsMessage = "图片名称不能是“.”或“..”，也不能包含“..”。";
constexpr std::string_view kDeviceNameMessage =
    "图片名称不能是系统保留的设备名（CON、PRN、AUX、NUL、COM1～COM9、LPT1～LPT9）。";
constexpr std::string_view kSaveFailedMessage = "图片保存失败，请检查图片名称，以及“脚本\\图片”文件夹是否可写。";

using K = ControlKind;
using ControlSpec = ControlSpecFor<int>;

constexpr ControlSpec kPictureNameControls[] = {
    {kPictureNameLabel, L"", K::TransparentLabel, Parent::Window, 12, 10, 340, 36, ""},
    {kPictureNameBox, L"", K::EditBox, Parent::Window, 12, 50, 340, 24, ""},
    {kPictureNameOk, L"", K::Button, Parent::Window, 180, 86, 80, 28, "确定"},
    {kPictureNameCancel, L"", K::Button, Parent::Window, 272, 86, 80, 28, "取消"},
};
constexpr ModalTableWindowFrame kPictureNameFrame = {L"QelvoPictureNameWindow", kPictureNameTitle, 380, 160,
                                                     kPictureNameOk};

bool endsWithPng(std::wstring_view name) {
  return name.size() >= 4 && asciiLowered(std::wstring(name.substr(name.size() - 4))) == L".png";
}

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\x3000'; }

// Names the system keeps for devices, whatever follows their first dot.
bool isDeviceName(std::wstring_view fileName) {
  const std::wstring stem = asciiLowered(std::wstring(fileName.substr(0, fileName.find(L'.'))));
  for (const wchar_t* device : {L"con", L"prn", L"aux", L"nul"})
    if (stem == device) return true;
  return stem.size() == 4 && (stem.starts_with(L"com") || stem.starts_with(L"lpt")) && stem[3] >= L'1' &&
         stem[3] <= L'9';
}

// The characters as code points ("U+1F600"): a message is GBK, so it cannot
// show them themselves.
std::string codePoints(std::wstring_view characters) {
  std::string out;
  for (size_t i = 0; i < characters.size(); ++i) {
    if (characters[i] == L'\u2026') return out + "等";  // more than were named
    char32_t c = characters[i];
    if (IS_HIGH_SURROGATE(characters[i]) && i + 1 < characters.size() && IS_LOW_SURROGATE(characters[i + 1]))
      c = 0x10000 + ((c - 0xD800) << 10) + (characters[++i] - 0xDC00);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    out += (out.empty() ? "" : " ") + std::string(code);
  }
  return out;
}

// What is wrong with a typed name, as a message; nothing when a line can name
// the picture and the folder can hold it.
std::optional<std::string> nameFault(std::wstring_view typed, std::wstring_view fileName) {
  if (typed.empty()) return std::string(kEnterNameMessage);
  if (isBlank(typed.front()) || isBlank(typed.back())) return std::string(kBlankEndsMessage);
  if (typed.find(L')') != std::wstring_view::npos) return std::string(kBracketMessage);
  if (!std::ranges::all_of(typed, isFileNameCharacter)) return std::string(kBadCharacterMessage);
  const std::wstring lost = charactersWithoutGbkForm(typed);
  if (!lost.empty()) {
    return "图片名称中的字符 " + codePoints(lost) + " 无法写成 GBK 文字，脚本行里写不出这个名称，请换一个名称。";
  }
  // The lines' own rule: a name that could reach outside the pictures' folder.
  if (pictureNameFault(narrowRowText(fileName)) != LineFault::None) return std::string(kDotsMessage);
  if (isDeviceName(fileName)) return std::string(kDeviceNameMessage);
  return std::nullopt;
}

// The folder and those above it; the ones that exist are fine.
void makeFolders(const std::wstring& folder) {
  for (size_t at = folder.find(L'\\'); at != std::wstring::npos; at = folder.find(L'\\', at + 1))
    CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
}

class PictureNameWindow final : public ModalTableWindow {
 public:
  PictureNameWindow(HWND owner, const PixelView& picture, const std::wstring& folder, MessageSink& messages)
      : ModalTableWindow(kPictureNameFrame, owner), picture_(picture), folder_(folder), messages_(messages) {}

  std::optional<std::wstring> saved() const { return saved_; }

 private:
  std::vector<ControlPlacement> controls() const override {
    return placementsOf(kPictureNameControls, kPictureNameOk);
  }
  int firstFocus() const override { return kPictureNameBox; }

  void onCreated() override {
    const std::string text = "已截取 " + decimalText(picture_.width) + "×" + decimalText(picture_.height) +
                             " 像素的图片。\r\n图片名称（存入“脚本\\图片”，不写 .png 时自动加上）：";
    SetWindowTextW(control(kPictureNameLabel), widen(text).c_str());
  }

  void onCommand(int id, int code) override {
    if (id == kPictureNameOk && code == BN_CLICKED) save();
  }

  void save() {
    const HWND box = control(kPictureNameBox);
    const std::wstring typed = windowText(box);
    const std::wstring fileName = endsWithPng(typed) ? typed : typed + L".png";
    if (const std::optional<std::string> fault = nameFault(typed, fileName)) {
      messages_.show(*fault);
      SetFocus(box);
      SendMessageW(box, EM_SETSEL, 0, -1);
      return;
    }
    makeFolders(folder_);
    const std::wstring path = folder_ + L"\\" + fileName;
    PictureWrite written = writePngFile(path, picture_, false);
    if (written == PictureWrite::Exists) {
      if (!askYesNo(window(), L"图片「" + fileName + L"」已经存在，要替换它吗？")) return;
      written = writePngFile(path, picture_, true);
    }
    if (written != PictureWrite::Written) {
      messages_.show(kSaveFailedMessage);
      return;
    }
    saved_ = fileName;
    close();
  }

  PixelView picture_;
  const std::wstring& folder_;
  MessageSink& messages_;
  std::optional<std::wstring> saved_;
};

}  // namespace

std::optional<std::wstring> savePictureAs(HWND owner, const PixelView& picture, const std::wstring& folder,
                                          MessageSink& messages) {
  PictureNameWindow window(owner, picture, folder, messages);
  window.runModal();
  return window.saved();
}

}  // namespace qelvo

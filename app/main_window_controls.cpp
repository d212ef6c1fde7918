/*
 * Holds the main window's fixed data: the table of its controls, the order in which Tab visits
 * them, and its title, menu and message texts. Rows are tied to the rest of the program by control
 * id, and controlSpec() finds a row by it. The table's order and the Tab order are separate, so a
 * new control that Tab should reach needs an entry in both.
 */
#include "app/main_window_controls.h"

namespace qelvo {

namespace {
using K = ControlKind;
using C = Control;

constexpr std::string_view kHint =
    "提示：如果您不知道鼠标想要点击的位置坐标，可以按一下方法操作。\r\n"
    "      1.将鼠标移动到欲点击的位置上。\r\n"
    "      2.按下键盘上的HOME键。\r\n"
    "执行完以上两步就已经取到坐标了,坐标值在坐标编辑框里。直接插入\r\n"
    "脚本就可以使用。";
}  // namespace

// After the parent come left, top, width and height: StopButton starts at 332 and is 62 wide, so
// it ends at 394. Order matters where controls overlap: RepeatBox (447 to 519) lies in the gap of
// RepeatLabel's text (415 to 605) and must follow it to stay on top, as CoordinateBox must follow
// MoveLabel. The hold row has negative lefts and ends at -88 + 72 = -16, outside the visible area.
// The size 36 is repeated in the header and has to change with the rows.
const std::array<ControlSpec, 36> kMainWindowControls = {{
    {C::EditorGroup, L"分组框1", K::GroupBox, Parent::Window, 9, 6, 390, 293, "脚本编辑区"},
    {C::ScriptAreaLabel, L"透明标签11", K::TransparentLabel, Parent::Window, 407, 9, 100, 12, "脚本任务区"},
    {C::ScriptList, L"超级列表框1", K::ListView, Parent::Window, 405, 24, 248, 248, ""},
    {C::RepeatLabel, L"透明标签6", K::TransparentLabel, Parent::Window, 415, 280, 190, 24,
     "运行               次"},
    {C::RepeatBox, L"编辑框3", K::EditBox, Parent::Window, 447, 282, 72, 20, "999999"},
    {C::TrayButton, L"按钮8", K::Button, Parent::Window, 572, 281, 80, 24, "最小化到托盘"},
    {C::StopButton, L"按钮7", K::Button, Parent::Window, 332, 314, 62, 32, "停止脚本"},
    {C::RunButton, L"按钮6", K::Button, Parent::Window, 408, 314, 62, 32, "运行脚本"},
    {C::DeleteButton, L"按钮5", K::Button, Parent::Window, 466, 314, 62, 32, "删除脚本"},
    {C::SaveButton, L"按钮9", K::Button, Parent::Window, 528, 314, 62, 32, "保存脚本"},
    {C::LoadButton, L"按钮10", K::Button, Parent::Window, 591, 314, 62, 32, "读取脚本"},
    {C::BannerBox, L"简单超文本框1", K::HypertextBox, Parent::Window, 8, 306, 390, 42, ""},

    {C::TapLabel, L"透明标签1", K::TransparentLabel, Parent::GroupBox, 17, 29, 24, 24, "按键"},
    {C::KeyBox, L"组合框1", K::DropDownList, Parent::GroupBox, 48, 33, 72, 20, ""},
    {C::TapOnceLabel, L"透明标签7", K::TransparentLabel, Parent::GroupBox, 142, 31, 32, 24, "一次"},
    {C::InsertTapButton, L"按钮1", K::Button, Parent::GroupBox, 275, 30, 72, 24, "插入脚本"},
    {C::ClickLabel, L"透明标签2", K::TransparentLabel, Parent::GroupBox, 16, 60, 24, 32, "单击"},
    {C::MouseButtonBox, L"组合框2", K::DropDownList, Parent::GroupBox, 48, 66, 72, 20, ""},
    {C::ClickOnceLabel, L"透明标签8", K::TransparentLabel, Parent::GroupBox, 134, 65, 100, 24, "鼠标一次"},
    {C::InsertClickButton, L"按钮2", K::Button, Parent::GroupBox, 275, 63, 72, 24, "插入脚本"},
    {C::DelayLabel, L"透明标签3", K::TransparentLabel, Parent::GroupBox, 17, 102, 23, 16, "延时"},
    {C::DelayBox, L"编辑框1", K::EditBox, Parent::GroupBox, 48, 100, 72, 20, "1000"},
    {C::MillisecondsLabel, L"透明标签9", K::TransparentLabel, Parent::GroupBox, 134, 97, 40, 24, "毫秒"},
    {C::DelayHintLabel, L"标签1", K::Label, Parent::GroupBox, 160, 97, 88, 24, "(1秒=1000毫秒)"},
    {C::InsertDelayButton, L"按钮3", K::Button, Parent::GroupBox, 275, 97, 72, 24, "插入脚本"},
    {C::MoveLabel, L"透明标签4", K::TransparentLabel, Parent::GroupBox, 16, 132, 242, 24,
     "鼠标移动到                       坐标"},
    {C::CoordinateBox, L"编辑框2", K::EditBox, Parent::GroupBox, 87, 133, 120, 20, "坐标编辑框"},
    {C::InsertMoveButton, L"按钮4", K::Button, Parent::GroupBox, 275, 131, 72, 24, "插入脚本"},
    {C::CaptureHintLabel, L"透明标签5", K::TransparentLabel, Parent::GroupBox, 11, 177, 395, 63, kHint},
    {C::EndKeyHintLabel, L"标签4", K::Label, Parent::GroupBox, 11, 248, 363, 13,
     "运行状态中按下end键停止，停止状态中按下end键开始。"},
    // Ends with the build's contact address, or is hidden without one.
    {C::ContactLabel, L"透明标签12", K::TransparentLabel, Parent::GroupBox, 12, 268, 284, 14,
     "有好的建议或者意见请发送邮件到"},

    {C::HoldLabel, L"标签2", K::Label, Parent::GroupBox, -349, 166, 32, 24, "按下"},
    {C::HoldKeyBox, L"组合框3", K::DropDownList, Parent::GroupBox, -311, 168, 72, 20, ""},
    {C::HoldSecondsBox, L"编辑框4", K::EditBox, Parent::GroupBox, -226, 167, 80, 20, "1"},
    {C::SecondsLabel, L"标签3", K::Label, Parent::GroupBox, -136, 167, 16, 20, "秒"},
    {C::InsertHoldButton, L"按钮11", K::Button, Parent::GroupBox, -88, 165, 72, 24, "插入脚本"},
}};

// Follows the screen, not the table: the bottom buttons go from left to right, Stop at 332 to Load
// at 591. Labels, the banner and the hold row are left out, so Tab does not land on a control
// placed out of sight.
const std::array<Control, 16> kTabOrder = {
    C::KeyBox,      C::InsertTapButton, C::MouseButtonBox, C::InsertClickButton, C::DelayBox, C::InsertDelayButton,
    C::CoordinateBox, C::InsertMoveButton, C::ScriptList,   C::RepeatBox,         C::TrayButton, C::StopButton,
    C::RunButton,   C::DeleteButton,    C::SaveButton,     C::LoadButton,
};

// A linear search, short enough for 36 rows. The reference points into the constant table, so it
// stays valid as long as the program runs.
const ControlSpec& controlSpec(Control id) {
  for (const ControlSpec& c : kMainWindowControls) {
    if (c.id == id) return c;
  }
  // A reference has to refer to something, so an id without a row would get the first one,
  // EditorGroup's.
  return kMainWindowControls.front();  // every id is in the table
}

// A const at namespace scope is private to its source file unless declared extern first, so these
// definitions rely on the header's declarations to be visible elsewhere.
const std::string_view kMainWindowTitle = "Qelvo—自动点击鼠标键盘，解放您的双手";
const std::string_view kMenuShowText = "显示   ";
const std::string_view kMenuExitText = "退出   ";
const std::string_view kCaptureMessage = "取当前坐标成功，已复制到坐标编辑框。";

}  // namespace qelvo

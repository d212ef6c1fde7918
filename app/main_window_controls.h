#pragma once
// The main window's controls as the window design lays them out: one row per
// control, created in this order (later rows lie above earlier ones); and the
// ids of everything else that comes to the window as a command, its menus' items.
#include <array>
#include <string_view>

#include "ui/control_table_win.h"

namespace qelvo {

// Control ids, named by role; the design's names (按钮6...) are the table's name column.
enum class Control : int {
  EditorGroup = 1001,  // 分组框1
  ScriptAreaLabel,     // 透明标签11
  ScriptList,          // 超级列表框1
  RepeatLabel,         // 透明标签6
  RepeatBox,           // 编辑框3
  TrayButton,          // 按钮8
  StopButton,          // 按钮7
  RunButton,           // 按钮6
  DeleteButton,        // 按钮5
  SaveButton,          // 按钮9
  LoadButton,          // 按钮10
  BannerBox,           // 简单超文本框1
  // Inside the group box.
  TapLabel,            // 透明标签1
  KeyBox,              // 组合框1
  TapOnceLabel,        // 透明标签7
  InsertTapButton,     // 按钮1
  ClickLabel,          // 透明标签2
  MouseButtonBox,      // 组合框2
  ClickOnceLabel,      // 透明标签8
  InsertClickButton,   // 按钮2
  DelayLabel,          // 透明标签3
  DelayBox,            // 编辑框1
  MillisecondsLabel,   // 透明标签9
  DelayHintLabel,      // 标签1
  InsertDelayButton,   // 按钮3
  MoveLabel,           // 透明标签4
  CoordinateBox,       // 编辑框2
  InsertMoveButton,    // 按钮4
  CaptureHintLabel,    // 透明标签5
  EndKeyHintLabel,     // 标签4
  ContactLabel,        // 透明标签12
  // The hold row, left of the group box's visible area.
  HoldLabel,           // 标签2
  HoldKeyBox,          // 组合框3
  HoldSecondsBox,      // 编辑框4
  SecondsLabel,        // 标签3
  InsertHoldButton,    // 按钮11
};

using ControlSpec = ControlSpecFor<Control>;

extern const std::array<ControlSpec, 36> kMainWindowControls;

// The controls that Tab visits, in reading order: the editor's rows, then the
// script list and what lies under it. Hidden and disabled ones are skipped.
extern const std::array<Control, 16> kTabOrder;

const ControlSpec& controlSpec(Control id);

// The window itself.
extern const std::string_view kMainWindowTitle;
inline constexpr int kMainWindowWidth = 670;
inline constexpr int kMainWindowHeight = 384;

// A menu's item comes as WM_COMMAND like a click on a button: the menus' ids
// keep clear of the controls'.
// The two items of the notification-area menu 菜单.
inline constexpr int kMenuShowId = 2001;
inline constexpr int kMenuExitId = 2002;
extern const std::string_view kMenuShowText;
extern const std::string_view kMenuExitText;

// The script list's commands, from its context menu and its keys. The value is
// the menu item's command id.
enum class ListCommand : int {
  Edit = 2101,
  Insert,
  MoveUp,
  MoveDown,
  Cut,
  Copy,
  Paste,
  Delete,
  Undo,
  Redo,
  Record,
  Recover,
  Clear,
  CapturePicture,
};

extern const std::string_view kCaptureMessage;

}  // namespace qelvo

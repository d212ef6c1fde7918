#pragma once
// The line editor "编辑脚本行": one script line in an edit box, what it will do
// read live as it is typed, and every line form with an example.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "script/line_reading.h"

namespace qelvo {

// Modal over `owner`. The confirmed text (GBK; any text is accepted), or
// nothing when the user cancelled.
std::optional<std::string> editScriptLine(HWND owner, std::string_view line, const LineReader& reader);

// The dialog's controls, for those who drive it.
enum LineEditorControl : int {
  kLineEditorTextLabel = 301,
  kLineEditorTextBox,
  kLineEditorReadingLabel,
  kLineEditorReading,
  kLineEditorFormsLabel,
  kLineEditorForms,
  kLineEditorOk,
  kLineEditorCancel = IDCANCEL,  // the window's own cancel: Esc and the close box
};

}  // namespace qelvo

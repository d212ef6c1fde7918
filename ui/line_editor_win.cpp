#include "ui/line_editor_win.h"

#include <vector>

#include "base/control_text_win.h"
#include "base/gbk_text_win.h"
#include "ui/line_form_examples.h"
#include "ui/modal_table_window_win.h"
#include "ui/text_keys_win.h"
#include "ui/text_loss_win.h"

namespace qelvo {
namespace {

using K = ControlKind;
using ControlSpec = ControlSpecFor<int>;

constexpr ControlSpec kLineEditorControls[] = {
    {kLineEditorTextLabel, L"", K::TransparentLabel, Parent::Window, 12, 10, 420, 18, "脚本行："},
    {kLineEditorTextBox, L"", K::EditBox, Parent::Window, 12, 30, 420, 24, ""},
    {kLineEditorReadingLabel, L"", K::TransparentLabel, Parent::Window, 12, 64, 420, 18, "运行时这一行将会："},
    {kLineEditorReading, L"", K::ScrolledText, Parent::Window, 12, 84, 420, 52, ""},
    {kLineEditorFormsLabel, L"", K::TransparentLabel, Parent::Window, 12, 144, 420, 18,
     "各种格式（双击一行，把它的例子放进上面的框）："},
    {kLineEditorForms, L"", K::ItemList, Parent::Window, 12, 164, 420, 124, ""},
    {kLineEditorOk, L"", K::Button, Parent::Window, 260, 298, 80, 28, "确定"},
    {kLineEditorCancel, L"", K::Button, Parent::Window, 352, 298, 80, 28, "取消"},
};
constexpr ModalTableWindowFrame kLineEditorFrame = {L"QelvoLineEditorWindow", L"编辑脚本行", 460, 372,
                                                    kLineEditorOk};

class LineEditorWindow final : public ModalTableWindow {
 public:
  LineEditorWindow(HWND owner, std::string_view line, const LineReader& reader)
      : ModalTableWindow(kLineEditorFrame, owner), line_(line), reader_(reader) {}

  std::optional<std::string> result() const { return result_; }

 private:
  std::vector<ControlPlacement> controls() const override {
    return placementsOf(kLineEditorControls, kLineEditorOk);
  }
  int firstFocus() const override { return kLineEditorTextBox; }

  void onCreated() override {
    const HWND forms = control(kLineEditorForms);
    for (const LineFormExample& f : kLineFormExamples) {
      const std::wstring item = widen(f.form) + L"：" + widen(f.example);
      SendMessageW(forms, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    takeHomeAndEndAsTextKeys(control(kLineEditorTextBox));
    // Setting the text notifies EN_CHANGE, which reads it.
    SetWindowTextW(control(kLineEditorTextBox), widen(line_).c_str());
    showReading();
    SendMessageW(control(kLineEditorTextBox), EM_SETSEL, 0, -1);
  }

  void onCommand(int id, int code) override {
    if (id == kLineEditorTextBox && code == EN_CHANGE) {
      showReading();
    } else if (id == kLineEditorForms && code == LBN_DBLCLK) {
      const auto chosen = SendMessageW(control(kLineEditorForms), LB_GETCURSEL, 0, 0);
      if (chosen < 0 || static_cast<size_t>(chosen) >= kLineFormExamples.size()) return;
      const HWND box = control(kLineEditorTextBox);
      SetWindowTextW(box, widen(kLineFormExamples[static_cast<size_t>(chosen)].example).c_str());
      SetFocus(box);
      SendMessageW(box, EM_SETSEL, 0, -1);
    } else if (id == kLineEditorOk && code == BN_CLICKED) {
      const std::wstring text = windowText(control(kLineEditorTextBox));
      const std::wstring lost = charactersWithoutGbkForm(text);
      if (!lost.empty() && !confirmTextLoss(window(), L"这一行中的", lost, L"仍要确定吗？")) return;
      result_ = narrowRowText(text);
      close();
    }
  }

  void showReading() {
    const std::wstring text = windowText(control(kLineEditorTextBox));
    std::wstring shown = widen(reader_(narrowRowText(text)).text);
    const std::wstring lost = charactersWithoutGbkForm(text);
    if (!lost.empty()) shown = lostCharactersNote(lost) + L"\r\n" + shown;
    SetWindowTextW(control(kLineEditorReading), shown.c_str());
  }

  std::string line_;
  const LineReader& reader_;
  std::optional<std::string> result_;
};

}  // namespace

std::optional<std::string> editScriptLine(HWND owner, std::string_view line, const LineReader& reader) {
  LineEditorWindow window(owner, line, reader);
  window.runModal();
  return window.result();
}

}  // namespace qelvo

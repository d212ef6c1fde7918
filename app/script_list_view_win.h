#pragma once
// The script list: an owner-data list view of the script model. It shows the
// rows and the model's selection, gives the model the user's selection, and
// marks the row a run performs. Rows inside blocks are drawn indented and rows
// that break the block structure in red; the rows' text stays as it is. UI
// thread only.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>

#include "script/blocks.h"
#include "script/script_model.h"

namespace qelvo {

class ScriptListView {
 public:
  explicit ScriptListView(ScriptModel& script) : script_(script) {}
  ScriptListView(const ScriptListView&) = delete;
  ScriptListView& operator=(const ScriptListView&) = delete;

  // `list` is the window's list view, made and placed at `dpi`: it takes its one
  // column and selects whole rows.
  void attach(HWND list, int dpi);
  // The window came to a monitor of another DPI and the list with it.
  void fitColumn(int dpi);
  // The script changed: its row count and its selection as they are now.
  void showScript();
  // The row a run performs, drawn apart from the selection; -1: none.
  void showRunMark(int row);
  // The list's notifications to the window, but for the double click.
  LRESULT onNotify(const NMHDR& header);

 private:
  int columnWidth(int dpi) const;
  // A row as it is drawn: its text behind its block's indentation.
  std::wstring shownText(int row) const;
  void onDisplayInfo(LVITEMW& item) const;
  void onItemChanged(const NMLISTVIEW& change);
  LRESULT onCustomDraw(NMLVCUSTOMDRAW& draw) const;

  ScriptModel& script_;
  HWND list_ = nullptr;
  // The selection as the list shows it, and a guard while it is set from the
  // script's.
  int shownSelection_ = -1;
  bool mirroringSelection_ = false;
  // The row a run performs as last shown.
  int markedRow_ = -1;
  // The structure of the rows as last shown, read again when they change.
  BlockStructure blocks_;
  uint64_t blocksRevision_ = 0;
};

}  // namespace qelvo

#pragma once
// The script in memory: its rows (GBK bytes, kept exactly as loaded or built)
// and the selected row, behind one small lock. Any thread may read or change it;
// the list view is only a picture of it.
//
// Every change to the rows is a command kept in an undo history, bounded in
// steps and in the bytes of row text it holds; a new change drops what could
// have been redone.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_lines.h"

namespace qelvo {

class ScriptModel final : public ScriptList {
 public:
  // The history keeps at most this many changes and this much row text; the
  // oldest go first. A change bigger than the whole budget empties it: that
  // change and those before it cannot be undone.
  static constexpr size_t kHistorySteps = 1000;
  static constexpr size_t kHistoryBytes = size_t{64} << 20;

  int rowCount() const override;
  std::string rowText(int row) const override;
  int selectedRow() const override;
  void insertRow(int index, std::string_view text) override;
  void removeRow(int index) override;
  void replaceRows(std::vector<std::string> rows) override;

  // A row put in by insertRow, insertRows or replaceRow keeps no NUL, 0x1A, CR
  // or LF byte: any of them would cut the saved file or the row. A whole
  // replacement (a load) keeps its rows as they are.

  // Rows inserted before `index` (past the end: appended); the selection moves
  // down with its row, as for one inserted row. Nothing for no rows.
  void insertRows(int index, std::vector<std::string> rows);
  // One row's text; nothing for a missing row or the same text.
  void replaceRow(int index, std::string_view text);
  // The row at `from` goes to `to` (both rows that exist) and is selected.
  void moveRow(int from, int to);

  // Both return false, changing nothing, when there is nothing to take back or
  // do again. Afterwards the first row the step put in is selected (a moved
  // row at its place); after a step that only took rows out, or a whole
  // replacement, nothing is.
  bool undo();
  bool redo();
  bool canUndo() const;
  bool canRedo() const;

  // -1, or a row past the end, selects nothing.
  void select(int row);
  std::vector<std::string> rows() const;

  // Called after every change, on the changing thread and outside the lock.
  // Set it before other threads use the model.
  void setChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

 private:
  // One change, kept so that applying it again takes it back: at `at`, the
  // `countIn` rows the script holds give way to `rowsOut`, which then hold
  // those. A move takes the row at `at` to `movedTo` and swaps the two.
  struct Step {
    int at = 0;
    int countIn = 0;
    std::vector<std::string> rowsOut;
    bool wholeScript = false;  // a load: afterwards nothing is selected
    bool move = false;
    int movedTo = 0;
  };

  // Under the lock.
  void apply(Step& step);
  void record(Step step, std::vector<Step>& dropped);
  bool takeBack(bool undoing);

  void changed() const;

  mutable std::mutex mutex_;
  std::vector<std::string> rows_;
  int selected_ = -1;
  std::deque<Step> undoSteps_;
  std::vector<Step> redoSteps_;
  size_t historyBytes_ = 0;  // the rowsOut of both
  std::function<void()> listener_;
};

}  // namespace qelvo

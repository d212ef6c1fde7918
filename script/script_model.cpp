/*
 * Keeps the rows, the selection and the undo history in step under one mutex. An edit changes the
 * rows, then hands a Step to record, which empties the redo list and trims the oldest undo steps.
 * undo and redo both run takeBack, where apply exchanges the script's rows with those in the step,
 * so the same step then serves the opposite direction. Steps that fall out of the history gather
 * in a local vector and are freed outside the lock.
 */
#include "script/script_model.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace qelvo {

namespace {

// What a kept row costs: its text and the string that holds it.
size_t bytesOf(const std::vector<std::string>& rows) {
  size_t n = 0;
  for (const std::string& r : rows) n += r.size() + sizeof(std::string);
  return n;
}

// A NUL or 0x1A byte would end the saved file there, and a CR or LF would cut
// the row in two when it is loaded again. None of them is ever the second byte
// of a GBK character.
std::string withoutRowBreaks(std::string text) {
  std::erase_if(text, [](char c) { return c == '\0' || c == '\x1A' || c == '\r' || c == '\n'; });
  return text;
}

}  // namespace

int ScriptModel::rowCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(rows_.size());
}

std::string ScriptModel::rowText(int row) const {
  std::lock_guard lock(mutex_);
  // A missing row reads as an empty string: another thread may remove rows between a caller's
  // rowCount and rowText.
  return row >= 0 && static_cast<size_t>(row) < rows_.size() ? rows_[static_cast<size_t>(row)] : std::string();
}

int ScriptModel::selectedRow() const {
  std::lock_guard lock(mutex_);
  return selected_;
}

void ScriptModel::insertRow(int index, std::string_view text) { insertRows(index, {std::string(text)}); }

void ScriptModel::insertRows(int index, std::vector<std::string> rows) {
  if (rows.empty()) return;
  for (std::string& row : rows) row = withoutRowBreaks(std::move(row));
  std::vector<Step> dropped;  // freed after the lock
  {
    std::lock_guard lock(mutex_);
    const int count = static_cast<int>(rows_.size());
    // A negative index appends too: with 3 rows, -1 and 9 both become 3.
    if (index < 0 || index > count) index = count;
    const int added = static_cast<int>(rows.size());
    rows_.insert(rows_.begin() + index, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    // The row at index itself moves down: with row 2 selected, 3 rows put in at 2 make it 5. No
    // selection (-1) stays, as index is at least 0 here.
    if (selected_ >= index) selected_ += added;
    Step step;
    step.at = index;
    step.countIn = added;
    record(std::move(step), dropped);
  }
  changed();
}

void ScriptModel::removeRow(int index) {
  std::vector<Step> dropped;
  {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<size_t>(index) >= rows_.size()) return;
    std::vector<std::string> out;
    // The text moves into the step and countIn stays 0, so undoing puts the row back without
    // taking any out.
    out.push_back(std::move(rows_[static_cast<size_t>(index)]));
    rows_.erase(rows_.begin() + index);
    if (selected_ == index) {
      selected_ = -1;
    } else if (selected_ > index) {
      --selected_;
    }
    Step step;
    step.at = index;
    step.rowsOut = std::move(out);
    record(std::move(step), dropped);
  }
  changed();
}

void ScriptModel::replaceRows(std::vector<std::string> rows) {
  std::vector<Step> dropped;
  {
    std::lock_guard lock(mutex_);
    const bool nothingChanges = rows.empty() && rows_.empty();
    // After the swap rows_ has the new rows and rows the old ones, which the step below relies on.
    rows_.swap(rows);
    selected_ = -1;
    if (!nothingChanges) {
      Step step;
      step.countIn = static_cast<int>(rows_.size());
      step.rowsOut = std::move(rows);
      step.wholeScript = true;
      record(std::move(step), dropped);
    }
  }
  changed();
}

void ScriptModel::replaceRow(int index, std::string_view newText) {
  // Stripped before the comparison, so "abc\r\n" over a row "abc" counts as no change.
  std::string text = withoutRowBreaks(std::string(newText));
  std::vector<Step> dropped;
  {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<size_t>(index) >= rows_.size() || rows_[static_cast<size_t>(index)] == text) return;
    std::vector<std::string> out(1, std::move(text));
    out[0].swap(rows_[static_cast<size_t>(index)]);
    Step step;
    step.at = index;
    step.countIn = 1;
    step.rowsOut = std::move(out);
    record(std::move(step), dropped);
  }
  changed();
}

void ScriptModel::moveRow(int from, int to) {
  std::vector<Step> dropped;
  {
    std::lock_guard lock(mutex_);
    const int count = static_cast<int>(rows_.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
    Step step;
    step.at = from;
    step.move = true;
    step.movedTo = to;
    // apply also turns the step round: a move from 1 to 4 is recorded as at 4, movedTo 1, ready to
    // be undone.
    apply(step);
    record(std::move(step), dropped);
  }
  changed();
}

bool ScriptModel::undo() { return takeBack(true); }
bool ScriptModel::redo() { return takeBack(false); }

bool ScriptModel::canUndo() const {
  std::lock_guard lock(mutex_);
  return !undoSteps_.empty();
}

bool ScriptModel::canRedo() const {
  std::lock_guard lock(mutex_);
  return !redoSteps_.empty();
}

bool ScriptModel::takeBack(bool undoing) {
  std::vector<Step> dropped;
  {
    std::lock_guard lock(mutex_);
    Step step;
    if (undoing) {
      if (undoSteps_.empty()) return false;
      step = std::move(undoSteps_.back());
      undoSteps_.pop_back();
    } else {
      if (redoSteps_.empty()) return false;
      step = std::move(redoSteps_.back());
      redoSteps_.pop_back();
    }
    // apply changes what rowsOut holds, so its old size leaves the total before and its new size
    // joins after. Undoing an insert starts with no bytes and ends with the inserted rows.
    historyBytes_ -= bytesOf(step.rowsOut);
    apply(step);
    historyBytes_ += bytesOf(step.rowsOut);
    if (undoing) {
      redoSteps_.push_back(std::move(step));
    } else {
      undoSteps_.push_back(std::move(step));
    }
    // Taking back a load moves the whole script into the history: the oldest
    // steps give way first, then what could be redone.
    while (historyBytes_ > kHistoryBytes && !undoSteps_.empty()) {
      historyBytes_ -= bytesOf(undoSteps_.front().rowsOut);
      dropped.push_back(std::move(undoSteps_.front()));
      undoSteps_.pop_front();
    }
    // Still over budget only once undoSteps_ is empty, so clearing the redo steps empties the
    // history and the total is 0. After an undo, the step just taken back goes as well.
    if (historyBytes_ > kHistoryBytes) {
      for (Step& s : redoSteps_) dropped.push_back(std::move(s));
      redoSteps_.clear();
      historyBytes_ = 0;
    }
  }
  changed();
  return true;
}

void ScriptModel::apply(Step& step) {
  if (step.move) {
    const auto from = rows_.begin() + step.at;
    const auto to = rows_.begin() + step.movedTo;
    if (step.at < step.movedTo) {
      // With rows A B C D, moving 1 to 3 gives A C D B; the other branch, moving 3 to 1, gives A D
      // B C.
      std::rotate(from, from + 1, to + 1);
    } else {
      std::rotate(to, from, from + 1);
    }
    std::swap(step.at, step.movedTo);
    selected_ = step.at;
    return;
  }
  const int outCount = static_cast<int>(step.rowsOut.size());
  if (step.at == 0 && static_cast<size_t>(step.countIn) == rows_.size()) {
    rows_.swap(step.rowsOut);  // the whole script: a load and its undo cost no copy
  } else {
    const auto first = rows_.begin() + step.at;
    // The outgoing rows are saved before the erase, and rowsOut is overwritten only after its rows
    // are in. With A X Y B, at 1, countIn 2 and rowsOut C, the script becomes A C B and the step
    // holds X Y.
    std::vector<std::string> in(std::make_move_iterator(first), std::make_move_iterator(first + step.countIn));
    const auto at = rows_.erase(first, first + step.countIn);
    rows_.insert(at, std::make_move_iterator(step.rowsOut.begin()), std::make_move_iterator(step.rowsOut.end()));
    step.rowsOut = std::move(in);
  }
  step.countIn = outCount;
  // countIn is already the new count here, so 0 means that this step only took rows out.
  selected_ = step.wholeScript || step.countIn == 0 ? -1 : step.at;
}

void ScriptModel::record(Step step, std::vector<Step>& dropped) {
  // Redo steps hold positions in the rows as they were before this change, so they cannot be
  // applied any more.
  for (Step& s : redoSteps_) {
    historyBytes_ -= bytesOf(s.rowsOut);
    dropped.push_back(std::move(s));
  }
  redoSteps_.clear();
  historyBytes_ += bytesOf(step.rowsOut);
  undoSteps_.push_back(std::move(step));
  // The new step is at the back and goes last, but it goes too when its own rowsOut exceeds the
  // byte budget.
  while (!undoSteps_.empty() && (undoSteps_.size() > kHistorySteps || historyBytes_ > kHistoryBytes)) {
    historyBytes_ -= bytesOf(undoSteps_.front().rowsOut);
    dropped.push_back(std::move(undoSteps_.front()));
    undoSteps_.pop_front();
  }
}

void ScriptModel::select(int row) {
  {
    std::lock_guard lock(mutex_);
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) row = -1;
    // Selecting the same row again does not call the listener, so a listener that does so cannot
    // call itself without end.
    if (row == selected_) return;
    selected_ = row;
  }
  changed();
}

std::vector<std::string> ScriptModel::rows() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

// Callers release mutex_ first: it is not recursive, and a listener that reads the rows locks it
// again.
void ScriptModel::changed() const {
  if (listener_) listener_();
}

}  // namespace qelvo

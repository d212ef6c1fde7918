#include "script/script_model.h"

namespace qelvo {

int ScriptModel::rowCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(rows_.size());
}

std::string ScriptModel::rowText(int row) const {
  std::lock_guard lock(mutex_);
  return row >= 0 && static_cast<size_t>(row) < rows_.size() ? rows_[static_cast<size_t>(row)] : std::string();
}

int ScriptModel::selectedRow() const {
  std::lock_guard lock(mutex_);
  return selected_;
}

void ScriptModel::insertRow(int index, std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    const int count = static_cast<int>(rows_.size());
    if (index < 0 || index > count) index = count;
    rows_.insert(rows_.begin() + index, std::string(text));
    if (selected_ >= index) ++selected_;
  }
  changed();
}

void ScriptModel::removeRow(int index) {
  {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<size_t>(index) >= rows_.size()) return;
    rows_.erase(rows_.begin() + index);
    if (selected_ == index) {
      selected_ = -1;
    } else if (selected_ > index) {
      --selected_;
    }
  }
  changed();
}

void ScriptModel::replaceRows(std::vector<std::string> rows) {
  {
    std::lock_guard lock(mutex_);
    rows_.swap(rows);
    selected_ = -1;
  }
  changed();  // the old rows are freed after the lock, at the end of this call
}

void ScriptModel::select(int row) {
  {
    std::lock_guard lock(mutex_);
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) row = -1;
    if (row == selected_) return;
    selected_ = row;
  }
  changed();
}

std::vector<std::string> ScriptModel::rows() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

void ScriptModel::changed() const {
  if (listener_) listener_();
}

}  // namespace qelvo

#pragma once
// The script in memory: its rows (GBK bytes, kept exactly as loaded or built)
// and the selected row, behind one small lock. Any thread may read or change it;
// the list view is only a picture of it.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_lines.h"

namespace qelvo {

class ScriptModel final : public ScriptList {
 public:
  int rowCount() const override;
  std::string rowText(int row) const override;
  int selectedRow() const override;
  void insertRow(int index, std::string_view text) override;
  void removeRow(int index) override;
  void replaceRows(std::vector<std::string> rows) override;

  // -1, or a row past the end, selects nothing.
  void select(int row);
  std::vector<std::string> rows() const;

  // Called after every change, on the changing thread and outside the lock.
  // Set it before other threads use the model.
  void setChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

 private:
  void changed() const;

  mutable std::mutex mutex_;
  std::vector<std::string> rows_;
  int selected_ = -1;
  std::function<void()> listener_;
};

}  // namespace qelvo

#pragma once
// A script's block structure: which rows open, divide and close loops and
// conditions, where each leads, how deep every row stands, and the first fault
// that keeps the script from running. Rows stay plain text; this is read from
// them whenever it is needed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "script/script_lines.h"

namespace qelvo {

struct BlockRow {
  LineKind kind = LineKind::None;  // of the block kinds, or None for any other row
  // Repeat: its EndRepeat. A condition: its Else, or its EndIf without one.
  // Else: its EndIf. EndRepeat, EndIf: the row that opened the block.
  // BreakLoop: the Repeat it leaves. -1 where there is none.
  int32_t partner = -1;
  int32_t depth = 0;    // the blocks the row stands in; a block's own lines at its opener's depth
  bool faulty = false;  // the row is part of a fault below
};

class BlockStructure {
 public:
  // Reads every row; rows that cannot be of a block kind are not recognised.
  static BlockStructure read(int rowCount, const std::function<std::string(int row)>& rowText);
  static BlockStructure read(const ScriptList& script);

  // Whether any row is of a block kind: without one the script is a straight list.
  bool hasBlocks() const { return !rows_.empty(); }
  bool sound() const { return faultRow_ < 0; }
  // The first faulty row and what is wrong there, in a sentence that names it (GBK).
  int32_t faultRow() const { return faultRow_; }
  const std::string& faultMessage() const { return faultMessage_; }

  // For rows beyond the script, and for every row of a straight list: a row of no block.
  BlockRow row(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < rows_.size() ? rows_[static_cast<size_t>(index)] : BlockRow{};
  }

 private:
  std::vector<BlockRow> rows_;
  int32_t faultRow_ = -1;
  std::string faultMessage_;
};

}  // namespace qelvo

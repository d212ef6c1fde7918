/*
 * Matches the rows that open, divide and close blocks in one pass over the script, using a stack
 * of the blocks still open. An opening row is pushed, an Else marks the top condition, and an end
 * row pops its block and links the rows both ways through `partner`. Faults do not stop the pass:
 * each marks its row, and the message kept is that of the lowest row. Blocks left on the stack
 * after the last row are faults as well.
 */
#include "script/blocks.h"

#include "script/line_reading.h"
#include "script/text.h"

namespace qelvo {

namespace {

std::string_view wordOf(LineKind kind) {
  switch (kind) {
    case LineKind::Repeat:
      return "重复";
    case LineKind::EndRepeat:
      return "结束重复";
    case LineKind::IfColour:
    case LineKind::IfPicture:
      return "如果";
    case LineKind::Else:
      return "否则";
    case LineKind::EndIf:
      return "结束如果";
    case LineKind::BreakLoop:
      return "跳出重复";
    default:
      return "";
  }
}

// Rows count from 0 in the code and from 1 in messages: row 0 is named as 1.
std::string rowWord(int32_t row, LineKind kind) {
  return "第 " + decimalText(row + 1) + " 行的「" + std::string(wordOf(kind)) + "」";
}

std::string quotedWord(LineKind kind) { return "「" + std::string(wordOf(kind)) + "」"; }

// A block not yet closed while the rows are read.
struct OpenBlock {
  int32_t row = 0;
  LineKind kind = LineKind::None;
  // -1 until the block's Else is read; then it exposes a second Else and takes the link to the
  // EndIf.
  int32_t elseRow = -1;
};

std::string withoutEnd(const OpenBlock& block) {
  return rowWord(block.row, block.kind) + "没有对应的" +
         quotedWord(block.kind == LineKind::Repeat ? LineKind::EndRepeat : LineKind::EndIf);
}

}  // namespace

BlockStructure BlockStructure::read(const ScriptList& script) {
  return read(script.rowCount(), [&](int row) { return script.rowText(row); });
}

BlockStructure BlockStructure::read(int rowCount, const std::function<std::string(int row)>& rowText) {
  BlockStructure s;
  std::vector<OpenBlock> open;
  // Faults are not found in row order: an unclosed block shows only at a later end row. A lower
  // row therefore replaces the message held, while a second fault on the same row does not.
  const auto fault = [&](int32_t row, std::string message) {
    s.rows_[static_cast<size_t>(row)].faulty = true;
    if (s.faultRow_ >= 0 && s.faultRow_ <= row) return;  // the first fault found of the first row
    s.faultRow_ = row;
    s.faultMessage_ = std::move(message) + "。";
  };
  for (int32_t row = 0; row < rowCount; ++row) {
    // Taken before this row changes the stack, so an opener gets the depth outside its own block.
    const auto depth = static_cast<int32_t>(open.size());
    const std::string text = rowText(row);
    const RecognisedLine step = mayBeBlockLine(text) ? recogniseLine(text) : RecognisedLine{};
    const bool malformed = step.fault != LineFault::None;
    // A way out that is malformed does nothing, like any row of no block.
    if (!isBlockKind(step.kind) && !(isWayOutKind(step.kind) && !malformed)) {
      if (!s.rows_.empty()) s.rows_[static_cast<size_t>(row)].depth = depth;
      continue;
    }
    // Taken at the first block row: every row before it stands in no block.
    if (s.rows_.empty()) s.rows_.resize(static_cast<size_t>(rowCount));
    BlockRow& b = s.rows_[static_cast<size_t>(row)];
    b.kind = step.kind;
    b.depth = depth;
    // A malformed block row still opens or closes its block below, so its counterpart is not
    // reported as unmatched too.
    if (malformed) fault(row, rowWord(row, step.kind) + "写得不对：" + faultText(step));
    switch (step.kind) {
      case LineKind::Repeat:
      case LineKind::IfColour:
      case LineKind::IfPicture:
        open.push_back({row, step.kind});
        break;
      case LineKind::Else:
        // Only the innermost open block counts: an Else inside an unclosed Repeat is a fault even
        // if a condition lies further out.
        if (open.empty() || !isConditionKind(open.back().kind)) {
          fault(row, rowWord(row, step.kind) + "没有对应的「如果」");
          break;
        }
        b.depth = depth - 1;
        if (open.back().elseRow >= 0) {
          fault(row, rowWord(row, step.kind) + "是同一个「如果」的第二个「否则」");
          break;
        }
        open.back().elseRow = row;
        // With If at row 1, Else at 3 and EndIf at 5, row 1 leads to 3, row 3 to 5, and row 5 back
        // to 1.
        s.rows_[static_cast<size_t>(open.back().row)].partner = row;
        break;
      case LineKind::EndRepeat:
      case LineKind::EndIf: {
        // Serves only to word the message; both condition kinds share one word.
        const LineKind opener = step.kind == LineKind::EndRepeat ? LineKind::Repeat : LineKind::IfColour;
        // Ends one past the nearest block this row can close, or at 0 if there is none. For Repeat
        // at row 0, If at 1 and EndRepeat at 2 it stops at 1: row 1 is faulted as unclosed, and
        // rows 0 and 2 are linked.
        size_t at = open.size();
        const auto opens = [&](LineKind kind) {
          return step.kind == LineKind::EndRepeat ? kind == LineKind::Repeat : isConditionKind(kind);
        };
        while (at > 0 && !opens(open[at - 1].kind)) --at;
        if (at == 0) {
          fault(row, rowWord(row, step.kind) + "没有对应的" + quotedWord(opener));
          break;
        }
        // Blocks opened inside this one and not closed before its end.
        for (size_t inner = at; inner < open.size(); ++inner) fault(open[inner].row, withoutEnd(open[inner]));
        const OpenBlock block = open[at - 1];
        open.resize(at - 1);
        b.depth = static_cast<int32_t>(open.size());
        b.partner = block.row;
        s.rows_[static_cast<size_t>(block.elseRow >= 0 ? block.elseRow : block.row)].partner = row;
        break;
      }
      case LineKind::BreakLoop: {
        // Conditions in between are passed over, so the way out leads to the innermost Repeat; the
        // stack stays as it is, since the block continues on the next row.
        size_t at = open.size();
        while (at > 0 && open[at - 1].kind != LineKind::Repeat) --at;
        if (at == 0) {
          fault(row, rowWord(row, step.kind) + "不在任何「重复」之中");
        } else {
          b.partner = open[at - 1].row;
        }
        break;
      }
      default:
        break;
    }
  }
  for (const OpenBlock& unclosed : open) fault(unclosed.row, withoutEnd(unclosed));
  return s;
}

}  // namespace qelvo

/*
 * Pins down how ScriptModel keeps its rows, selected index, change listener and undo history in
 * step. The table-driven tests load rows, run edits and compare the outcome, with the selection
 * set after the load because a load clears it. That load is itself a step that can be undone. The
 * selection is an index, -1 for none, and edits shift it so that it stays on its row. One test has
 * a writer and a reader on two threads, with no lock of its own around the model.
 */
#include "script/script_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qelvo {
namespace {

using Rows = std::vector<std::string>;

// B is selected at index 1 each time, so edits above, at and below it show how the index moves.
// Inserting at 1 pushes B down to 2, while inserting at 2 leaves it at 1. Removing row 0 gives 0,
// and removing B gives -1 rather than passing the selection to C.
TEST(ScriptModel, EditsMoveTheSelectionWithItsRow) {
  const struct {
    const char* what;
    void (*edit)(ScriptModel&);
    Rows rows;
    int selected;
  } cases[] = {
      {"insert before", [](ScriptModel& m) { m.insertRow(0, "N"); }, {"N", "A", "B", "C"}, 2},
      {"insert at", [](ScriptModel& m) { m.insertRow(1, "N"); }, {"A", "N", "B", "C"}, 2},
      {"insert after", [](ScriptModel& m) { m.insertRow(2, "N"); }, {"A", "B", "N", "C"}, 1},
      {"insert past the end appends", [](ScriptModel& m) { m.insertRow(9, "N"); }, {"A", "B", "C", "N"}, 1},
      {"remove before", [](ScriptModel& m) { m.removeRow(0); }, {"B", "C"}, 0},
      {"remove the selected", [](ScriptModel& m) { m.removeRow(1); }, {"A", "C"}, -1},
      {"remove after", [](ScriptModel& m) { m.removeRow(2); }, {"A", "B"}, 1},
      {"remove a missing row", [](ScriptModel& m) { m.removeRow(3); }, {"A", "B", "C"}, 1},
      {"replace", [](ScriptModel& m) { m.replaceRows({"X"}); }, {"X"}, -1},
      {"select past the end", [](ScriptModel& m) { m.select(3); }, {"A", "B", "C"}, -1},
  };
  for (const auto& c : cases) {
    ScriptModel m;
    m.replaceRows({"A", "B", "C"});
    m.select(1);
    c.edit(m);
    EXPECT_EQ(m.rows(), c.rows) << c.what;
    EXPECT_EQ(m.selectedRow(), c.selected) << c.what;
  }
}

// NUL and 0x1A end a saved file, CR and LF split a row when it is loaded again.
TEST(ScriptModel, ARowPutInKeepsNoByteThatWouldCutTheFile) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL and the text after it, which a plain C string would lose. The
  // literal is split after the 0x1A escape because a hex escape takes in all the hex digits that
  // follow, and c is one.
  const std::string typed = "输入文字a\0b\x1A" "c\rd\ne"s;
  const struct {
    const char* what;
    // The text is a parameter because a lambda that captured it could not convert to a function
    // pointer.
    void (*edit)(ScriptModel&, const std::string&);
    Rows rows;
  } cases[] = {
      {"insert", [](ScriptModel& m, const std::string& t) { m.insertRow(0, t); }, {"输入文字abcde", "A"}},
      {"insert several", [](ScriptModel& m, const std::string& t) { m.insertRows(1, {t, "\n"}); }, {"A", "输入文字abcde", ""}},
      {"replace one", [](ScriptModel& m, const std::string& t) { m.replaceRow(0, t); }, {"输入文字abcde"}},
      {"a load keeps its rows", [](ScriptModel& m, const std::string& t) { m.replaceRows({t}); }, {typed}},
  };
  for (const auto& c : cases) {
    ScriptModel m;
    m.replaceRows({"A"});
    c.edit(m, typed);
    // Rows put in by an edit lose those bytes, but a load keeps them. A row made of nothing else,
    // such as the single line feed, stays as an empty row, so the number of rows does not depend
    // on their content.
    EXPECT_EQ(m.rows(), c.rows) << c.what;
  }
}

TEST(ScriptModel, RowsPastTheEndReadEmpty) {
  ScriptModel m;
  m.replaceRows({"A"});
  EXPECT_EQ(m.rowText(0), "A");
  // A missing row reads the same as one that is really empty, so a caller that must tell them
  // apart needs rowCount.
  EXPECT_EQ(m.rowText(1), "");
  EXPECT_EQ(m.rowText(-1), "");
}

TEST(ScriptModel, EveryChangeIsAnnouncedOnceAndARepeatedSelectionNot) {
  ScriptModel m;
  int changes = 0;
  m.setChangeListener([&] { ++changes; });
  m.replaceRows(Rows(20000, "按键盘A键一次"));
  EXPECT_EQ(changes, 1);  // a whole load is one change
  m.insertRow(0, "x");
  m.removeRow(0);
  m.select(5);
  m.select(5);
  m.removeRow(20000);  // no such row
  // The four are the load, the insert, the removal and the first select. After the removal the
  // rows are again 0 to 19999, so index 20000 is one past the end and nothing is announced.
  EXPECT_EQ(changes, 4);
}

TEST(ScriptModel, ListenerMayReadTheModel) {
  // The listener runs outside the lock: reading back must not deadlock.
  ScriptModel m;
  std::vector<int> counts;
  // Packs the row count and the selection into one number, adding 1 so that no selection counts as
  // 0. One unselected row gives 10, selecting it gives 11 and the empty load gives 0. The values
  // also show that the listener runs after the change is in place.
  m.setChangeListener([&] { counts.push_back(m.rowCount() * 10 + m.selectedRow() + 1); });
  m.insertRow(0, "a");
  m.select(0);
  m.replaceRows({});
  EXPECT_EQ(counts, (std::vector<int>{10, 11, 0}));
}

TEST(ScriptModel, AReaderNeverSeesAHalfMadeChange) {
  // A writer loads two scripts in turn and edits them; a reader on another
  // thread sees only whole rows of one script or the other.
  const std::string rowA(64, 'a');
  const std::string rowB(48, 'b');
  ScriptModel m;
  m.replaceRows(Rows(500, rowA));
  std::atomic<bool> done{false};
  // The reader only counts what it finds wrong; the assertion waits until the thread has been
  // joined.
  std::atomic<long> badReads{0};
  std::thread reader([&] {
    while (!done.load()) {
      const int n = m.rowCount();
      // Loads leave 400 or 500 rows, and the extra one exists between the insert and the removal.
      // Another count would be a change seen halfway.
      if (n != 400 && n != 401 && n != 500 && n != 501) ++badReads;
      for (int r = 0; r < 500; r += 37) {
        const std::string t = m.rowText(r);
        // Empty text is allowed because the reader asks for fixed indexes whatever the current
        // count is. Row 481 exists in the script of 500 rows but reads empty in the one of 400.
        if (t != rowA && t != rowB && t != "new" && !t.empty()) ++badReads;
      }
      (void)m.selectedRow();
    }
  });
  for (int i = 0; i < 600; ++i) {
    m.replaceRows(Rows(i % 2 ? 500 : 400, i % 2 ? rowA : rowB));
    // The index is below 300 and so lies inside both scripts. The removal uses the same index,
    // which takes out the row just added and brings the count back to 400 or 500.
    m.insertRow(i % 300, "new");
    m.select(i % 350);
    m.removeRow(i % 300);
  }
  // The flag ends the reader's loop and join waits for it, before the count is read and before the
  // locals it captured by reference go away.
  done.store(true);
  reader.join();
  EXPECT_EQ(badReads.load(), 0);
}

}  // namespace
}  // namespace qelvo

namespace qelvo {
namespace {

// One command and what the script shows after it: its rows and selected row.
struct Command {
  const char* what;
  // This is a std::function and not a function pointer because the insert commands capture their
  // index and text.
  std::function<bool(ScriptModel&)> run;  // false: the command found nothing to do
  Rows rows;
  int selected;
  bool did = true;
};

TEST(ScriptModelHistory, CommandSequencesAndTheirUndoAndRedo) {
  // The index and the text pointer are copied into the returned lambda, which runs after this call
  // has ended. The texts passed are string literals, so the pointers are still valid then.
  const auto insert = [](int at, const char* text) {
    return [=](ScriptModel& m) { m.insertRow(at, text); return true; };
  };
  const auto undo = [](ScriptModel& m) { return m.undo(); };
  const auto redo = [](ScriptModel& m) { return m.redo(); };
  // Undo and redo take the selection from the step, not from what was selected before. They select
  // a row they put back, change or move, and leave -1 when they only take rows out or exchange a
  // whole load. Inserting N at 1 left B selected at 2, but redoing it selects N at 1.
  const struct {
    const char* what;
    Rows start;
    int selected;
    // The commands run in order on one model, so each expected state builds on the one before it.
    std::vector<Command> commands;
  } sequences[] = {
      {"inserts, both taken back and done again",
       {"A", "B"},
       1,
       {
           {"insert before the selection", insert(1, "N"), {"A", "N", "B"}, 2},
           {"append", insert(9, "E"), {"A", "N", "B", "E"}, 2},
           {"undo the append", undo, {"A", "N", "B"}, -1},
           {"undo the insert: nothing put in, nothing selected", undo, {"A", "B"}, -1},
           {"undo the starting load", undo, {}, -1},
           {"nothing more to undo", undo, {}, -1, false},
           {"redo the load", redo, {"A", "B"}, -1},
           {"redo the insert", redo, {"A", "N", "B"}, 1},
           {"redo the append", redo, {"A", "N", "B", "E"}, 3},
           {"nothing more to redo", redo, {"A", "N", "B", "E"}, 3, false},
       }},
      {"a delete comes back selected",
       {"A", "B", "C"},
       1,
       {
           {"delete the selected row", [](ScriptModel& m) { deleteSelectedLine(m); return true; }, {"A", "C"}, -1},
           {"undo", undo, {"A", "B", "C"}, 1},
           {"redo", redo, {"A", "C"}, -1},
           {"undo again", undo, {"A", "B", "C"}, 1},
       }},
      {"a row's text replaced",
       {"A", "B"},
       0,
       {
           {"replace", [](ScriptModel& m) { m.replaceRow(1, "X"); return true; }, {"A", "X"}, 0},
           {"the same text is no change", [](ScriptModel& m) { m.replaceRow(1, "X"); return true; }, {"A", "X"}, 0},
           {"a missing row is no change", [](ScriptModel& m) { m.replaceRow(2, "Y"); return true; }, {"A", "X"}, 0},
           {"undo: the unchanged tries were no steps", undo, {"A", "B"}, 1},
           {"redo", redo, {"A", "X"}, 1},
       }},
      {"moves keep the row selected",
       {"A", "B", "C", "D"},
       1,
       {
           {"down", [](ScriptModel& m) { m.moveRow(1, 2); return true; }, {"A", "C", "B", "D"}, 2},
           {"down to the end", [](ScriptModel& m) { m.moveRow(2, 3); return true; }, {"A", "C", "D", "B"}, 3},
           {"from the end to the top", [](ScriptModel& m) { m.moveRow(3, 0); return true; }, {"B", "A", "C", "D"}, 0},
           {"past the end is no move", [](ScriptModel& m) { m.moveRow(0, 4); return true; }, {"B", "A", "C", "D"}, 0},
           {"undo the long move", undo, {"A", "C", "D", "B"}, 3},
           {"undo", undo, {"A", "C", "B", "D"}, 2},
           {"undo the first", undo, {"A", "B", "C", "D"}, 1},
           {"redo", redo, {"A", "C", "B", "D"}, 2},
       }},
      {"a paste of many rows is one step",
       {"A", "B"},
       1,
       {
           {"paste before the selection", [](ScriptModel& m) { m.insertRows(1, {"P", "Q", "R"}); return true; },
            {"A", "P", "Q", "R", "B"}, 4},
           {"an empty paste is no step", [](ScriptModel& m) { m.insertRows(0, {}); return true; },
            {"A", "P", "Q", "R", "B"}, 4},
           {"undo", undo, {"A", "B"}, -1},
           {"redo selects the first pasted row", redo, {"A", "P", "Q", "R", "B"}, 1},
       }},
      {"a load taken back",
       {"A", "B"},
       0,
       {
           {"load", [](ScriptModel& m) { m.replaceRows({"X", "Y", "Z"}); return true; }, {"X", "Y", "Z"}, -1},
           {"undo", undo, {"A", "B"}, -1},
           {"redo", redo, {"X", "Y", "Z"}, -1},
           {"an empty load", [](ScriptModel& m) { m.replaceRows({}); return true; }, {}, -1},
           {"an empty load onto nothing is no step", [](ScriptModel& m) { m.replaceRows({}); return true; }, {}, -1},
           {"undo the empty load", undo, {"X", "Y", "Z"}, -1},
       }},
      {"a new change drops what could be redone",
       {"A"},
       -1,
       {
           {"append", insert(1, "B"), {"A", "B"}, -1},
           {"undo", undo, {"A"}, -1},
           {"another change", insert(0, "C"), {"C", "A"}, -1},
           {"nothing to redo", redo, {"C", "A"}, -1, false},
           {"undo the other change", undo, {"A"}, -1},
           {"undo the starting load", undo, {}, -1},
       }},
  };
  for (const auto& sequence : sequences) {
    ScriptModel m;
    m.replaceRows(sequence.start);  // the history's first step
    // Selecting is not a history step: after the commands are undone, the next undo takes back the
    // load.
    m.select(sequence.selected);
    for (const Command& c : sequence.commands) {
      EXPECT_EQ(c.run(m), c.did) << sequence.what << ": " << c.what;
      EXPECT_EQ(m.rows(), c.rows) << sequence.what << ": " << c.what;
      EXPECT_EQ(m.selectedRow(), c.selected) << sequence.what << ": " << c.what;
    }
  }
}

TEST(ScriptModelHistory, KeepsTheLastThousandSteps) {
  ScriptModel m;
  // The extra insert pushes the oldest step out. Undo then succeeds kHistorySteps times and stops
  // with one row left.
  for (size_t i = 0; i < ScriptModel::kHistorySteps + 1; ++i) m.insertRow(0, "x");
  size_t undone = 0;
  while (m.undo()) ++undone;
  EXPECT_EQ(undone, ScriptModel::kHistorySteps);
  EXPECT_EQ(m.rowCount(), 1);  // the first insert went out of the history
  EXPECT_TRUE(m.canRedo());
}

TEST(ScriptModelHistory, RowTextItKeepsIsBounded) {
  // Three loads of 40 MiB each: the history can hold one script of that size,
  // not two, so only the last load can be taken back; and taking it back keeps
  // it for a redo only while it fits.
  const std::string mib(size_t{1} << 20, 'a');
  // Only the length of mib is used. Each script is 40 rows of 1 MiB filled with one letter, so the
  // first byte of a row tells which script is loaded.
  const auto script = [&](char c) { return Rows(40, std::string(mib.size(), c)); };
  ScriptModel m;
  m.replaceRows(script('a'));
  m.replaceRows(script('b'));
  m.replaceRows(script('c'));
  EXPECT_TRUE(m.undo());
  EXPECT_EQ(m.rowText(0)[0], 'b');
  // The step back to the first script was dropped to keep the bound. A failed undo must leave the
  // redo intact, because the next call uses it.
  EXPECT_FALSE(m.undo());
  EXPECT_TRUE(m.redo());
  EXPECT_EQ(m.rowText(39)[0], 'c');
}

TEST(ScriptModelHistory, EveryStepIsAnnouncedOnce) {
  ScriptModel m;
  int changes = 0;
  m.setChangeListener([&] { ++changes; });
  m.insertRows(0, {"a", "b"});
  m.moveRow(0, 1);
  m.replaceRow(0, "c");
  m.undo();
  m.redo();
  m.undo();
  m.undo();
  m.undo();
  m.undo();  // nothing left
  m.redo();
  // Nine of the ten calls change something: three edits, four undos and two redos. The last of the
  // four undos in a row finds the history empty and stays silent.
  EXPECT_EQ(changes, 9);
}

}  // namespace
}  // namespace qelvo

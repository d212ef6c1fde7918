#include "script/script_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace qelvo {
namespace {

using Rows = std::vector<std::string>;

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

TEST(ScriptModel, RowsPastTheEndReadEmpty) {
  ScriptModel m;
  m.replaceRows({"A"});
  EXPECT_EQ(m.rowText(0), "A");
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
  EXPECT_EQ(changes, 4);
}

TEST(ScriptModel, ListenerMayReadTheModel) {
  // The listener runs outside the lock: reading back must not deadlock.
  ScriptModel m;
  std::vector<int> counts;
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
  std::atomic<long> badReads{0};
  std::thread reader([&] {
    while (!done.load()) {
      const int n = m.rowCount();
      if (n != 400 && n != 401 && n != 500 && n != 501) ++badReads;
      for (int r = 0; r < 500; r += 37) {
        const std::string t = m.rowText(r);
        if (t != rowA && t != rowB && t != "new" && !t.empty()) ++badReads;
      }
      (void)m.selectedRow();
    }
  });
  for (int i = 0; i < 600; ++i) {
    m.replaceRows(Rows(i % 2 ? 500 : 400, i % 2 ? rowA : rowB));
    m.insertRow(i % 300, "new");
    m.select(i % 350);
    m.removeRow(i % 300);
  }
  done.store(true);
  reader.join();
  EXPECT_EQ(badReads.load(), 0);
}

}  // namespace
}  // namespace qelvo

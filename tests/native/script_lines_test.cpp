/*
 * Follows a script line from the editor to its parsed form and back. Key names come from a fixed
 * table, builders put a name or typed text into a fixed sentence, editing calls place lines in a
 * ScriptModel around its selection, and recogniseLine turns a sentence back into fields. The
 * builders mostly take text as it stands, so a value that makes no sense is noticed when the line
 * is read. The last test joins both ends by building lines for each listed key and recognising
 * them.
 */
#include "script/script_lines.h"

#include <gtest/gtest.h>

#include <set>

#include "support/recording_messages.h"
#include "script/script_model.h"

namespace qelvo {
namespace {

using test::RecordingMessages;

// Table order and list order differ: index 8 is A in the table, while the list has Q at that
// place. Code that uses an index from one in the other gets the wrong key. listPosition counts
// from 1, not from 0.
TEST(KeyNameTable, RowsCodesAndFlags) {
  ASSERT_EQ(KeyNameTable.size(), 55u);
  EXPECT_EQ(KeyNameTable[0].name, "F1");
  EXPECT_EQ(KeyNameTable[0].code, 112);
  EXPECT_EQ(KeyNameTable[8].name, "A");
  EXPECT_EQ(KeyNameTable[43].name, "0");
  EXPECT_EQ(KeyNameTable[43].code, 48);
  EXPECT_EQ(KeyNameTable[54].name, "回车");
  std::set<std::string_view> names;
  std::set<int> positions;
  for (const auto& k : KeyNameTable) {
    names.insert(k.name);
    positions.insert(k.listPosition);
    // Expected to be true for 上光标 alone. The other three arrow keys must have it false, so setting
    // it for them as well fails here.
    EXPECT_EQ(k.holdExtended, k.name == "上光标") << k.name;
  }
  EXPECT_EQ(names.size(), 55u);
  // A set drops duplicates, so 55 entries mean that no position is repeated. With the lowest at 1
  // and the highest at 55, the positions must then be a run without gaps.
  EXPECT_EQ(positions.size(), 55u);
  EXPECT_EQ(*positions.begin(), 1);
  EXPECT_EQ(*positions.rbegin(), 55);
}

TEST(KeyNameTable, ListOrderIsKeyboardOrder) {
  const std::vector<std::string_view> expected = {
      "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "Q", "W", "E", "R", "T", "Y",
      "U", "I", "O", "P", "A", "S", "D", "F", "G", "H", "J", "K", "L", "Z", "X", "C",
      "V", "B", "N", "M", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "Tab",
      "CapsLock", "Shift", "Ctrl", "Alt", "空格", "回车", "上光标", "下光标", "左光标", "右光标"};
  const auto names = keyListNames();
  EXPECT_EQ(std::vector<std::string_view>(names.begin(), names.end()), expected);
}

TEST(FindKey, ExactAndCaseSensitive) {
  const struct {
    const char* name;
    int code;  // 0: not found
  } cases[] = {{"F1", 112}, {"f1", 0}, {"F10", 0}, {"回车", 13}, {"上光标", 38}, {"空格", 32},
               {"", 0},     {"Tab", 9}, {"tab", 0}, {"*", 0},      {"CapsLock", 20}};
  for (const auto& c : cases) {
    const KeyName* k = findKey(c.name);
    // A null result becomes 0, so failed lookups share one column with the codes. This works as
    // long as no expected key has the code 0.
    EXPECT_EQ(k ? k->code : 0, c.code) << c.name;
  }
}

TEST(Builders, LinesAreFixedPiecesAndFieldsAsTyped) {
  EXPECT_EQ(buildTapLine("F1"), "按键盘F1键一次");
  EXPECT_EQ(buildHoldLine("上光标", "3"), "按住上光标键3秒");
  // Empty fields do not stop a hold line; the fixed pieces simply meet. When such a line is read
  // back, a missing number counts as 0 seconds, as 按住F1键秒 shows in the recognition table.
  EXPECT_EQ(buildHoldLine("", ""), "按住键秒");
  EXPECT_EQ(buildClickLine("左键"), "单机鼠标左键一次");
  EXPECT_EQ(buildDelayLine("1000"), "延时1000毫秒");
  EXPECT_EQ(buildDelayLine(""), "延时毫秒");
  EXPECT_EQ(buildDelayLine(" 5 "), "延时 5 毫秒");
  RecordingMessages messages;
  EXPECT_EQ(buildMoveLine("100,200", messages), "鼠标移动到屏幕坐标(100,200)");
  // Text without any number is accepted here. The recognition table has this same line and expects
  // a coordinates fault for it.
  EXPECT_EQ(buildMoveLine("坐标编辑框", messages), "鼠标移动到屏幕坐标(坐标编辑框)");
  EXPECT_TRUE(messages.shown.empty());
}

TEST(Builders, MoveRefusesEmptyCoordinatesWithMessage) {
  RecordingMessages messages;
  // An empty target gives no line and exactly one message, so a caller has to check the optional
  // before it inserts anything.
  EXPECT_FALSE(buildMoveLine("", messages).has_value());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0], "请输入鼠标将要移动到的位置坐标");
}

// The editor's rules on the real script model: insert before the selected row,
// which stays selected, or after the last row with none selected; append after
// the last row whatever is selected; delete only the selected row. The first
// row selected (index 0) is the case that tells a selection from none.
TEST(Editing, InsertAppendAndDeleteFollowTheSelection) {
  using Rows = std::vector<std::string>;
  const Rows abc = {"A", "B", "C"};
  const struct {
    const char* what;
    void (*edit)(ScriptModel&);
    Rows rows;
    int selected;
    Rows expected;
    // The selection is an index, so staying on the same row makes the number grow: with B at 1,
    // one insert gives 2 and two give 3. After a delete it is -1, which is why a second delete
    // removes nothing instead of taking the next row.
    int expectedSelected;
  } cases[] = {
      {"insert, middle row selected", [](ScriptModel& m) { insertLine(m, "N"); }, abc, 1, {"A", "N", "B", "C"}, 2},
      {"insert twice: the second goes between the first and the selected row",
       [](ScriptModel& m) {
         insertLine(m, "N1");
         insertLine(m, "N2");
       },
       abc, 1, {"A", "N1", "N2", "B", "C"}, 3},
      {"insert, first row selected", [](ScriptModel& m) { insertLine(m, "N"); }, abc, 0, {"N", "A", "B", "C"}, 1},
      {"insert, last row selected", [](ScriptModel& m) { insertLine(m, "N"); }, abc, 2, {"A", "B", "N", "C"}, 3},
      {"insert, nothing selected", [](ScriptModel& m) { insertLine(m, "N"); }, abc, -1, {"A", "B", "C", "N"}, -1},
      {"insert into an empty script", [](ScriptModel& m) { insertLine(m, "N"); }, {}, -1, {"N"}, -1},
      {"append, first row selected", [](ScriptModel& m) { appendLine(m, "H"); }, abc, 0, {"A", "B", "C", "H"}, 0},
      {"append, nothing selected", [](ScriptModel& m) { appendLine(m, "H"); }, abc, -1, {"A", "B", "C", "H"}, -1},
      {"delete, middle row selected", [](ScriptModel& m) { deleteSelectedLine(m); }, abc, 1, {"A", "C"}, -1},
      {"delete, first row selected", [](ScriptModel& m) { deleteSelectedLine(m); }, abc, 0, {"B", "C"}, -1},
      {"delete twice: the second has nothing selected",
       [](ScriptModel& m) {
         deleteSelectedLine(m);
         deleteSelectedLine(m);
       },
       abc, 2, {"A", "B"}, -1},
      {"delete, nothing selected", [](ScriptModel& m) { deleteSelectedLine(m); }, abc, -1, abc, -1},
      {"delete in an empty script", [](ScriptModel& m) { deleteSelectedLine(m); }, {}, -1, {}, -1},
  };
  for (const auto& c : cases) {
    ScriptModel model;
    // The rows go in first because a load clears the selection and an index past the end selects
    // nothing. In the other order each case would start at -1.
    model.replaceRows(c.rows);
    model.select(c.selected);
    c.edit(model);
    EXPECT_EQ(model.rows(), c.expected) << c.what;
    EXPECT_EQ(model.selectedRow(), c.expectedSelected) << c.what;
  }
}

// One row serves all forms, and the form decides which fields count; the others are filler. The
// number field has three meanings, so the switch in the test picks what it is compared with.
struct RecogniseCase {
  std::string line;
  LineForm form;
  bool complete;
  std::string key;  // Hold, Tap
  int32_t number;   // Hold seconds, Delay milliseconds, Click button
  bool bad;         // Move
  int32_t x, y;     // Move
};

TEST(Recognition, Table) {
  using F = LineForm;
  // Once the opening of a line fixes its form, the fields are read leniently. Full-width digits
  // count, so １０ gives 10, and text without a number gives 0. A key name comes back as typed: f1
  // is returned although findKey does not know it. A click that does not name the left button
  // gives 2, even for 单 alone. The opening must be at the very start, so a space before 延时 gives
  // None.
  const RecogniseCase cases[] = {
      {"按住F1键1秒", F::Hold, true, "F1", 1, false, 0, 0},
      {"按住上光标键3秒", F::Hold, true, "上光标", 3, false, 0, 0},
      {"按住F1键秒", F::Hold, true, "F1", 0, false, 0, 0},
      {"按住f1键5秒", F::Hold, true, "f1", 5, false, 0, 0},
      {"按住F1键１０秒", F::Hold, true, "F1", 10, false, 0, 0},
      {"按住F1键1秒住键9", F::Hold, true, "F1", 1, false, 0, 0},  // after a second 住: ignored
      {"按住", F::Hold, false, "", 0, false, 0, 0},
      {"按住F1", F::Hold, false, "", 0, false, 0, 0},
      {"按住F1键", F::Hold, false, "", 0, false, 0, 0},
      {"按键盘F1键一次", F::Tap, true, "F1", 0, false, 0, 0},
      {"按键盘Tab键一次", F::Tap, true, "Tab", 0, false, 0, 0},
      {"按键盘空格键一次", F::Tap, true, "空格", 0, false, 0, 0},
      {"按键盘键一次", F::Tap, true, "", 0, false, 0, 0},
      {"按键盘F1", F::Tap, true, "F1", 0, false, 0, 0},
      {"按键盘", F::Tap, false, "", 0, false, 0, 0},
      {"单机鼠标左键一次", F::Click, true, "", 1, false, 0, 0},
      {"单机鼠标右键一次", F::Click, true, "", 2, false, 0, 0},
      {"单机鼠标中键一次", F::Click, true, "", 2, false, 0, 0},
      {"单", F::Click, true, "", 2, false, 0, 0},
      {"延时1000毫秒", F::Delay, true, "", 1000, false, 0, 0},
      {"延时１０００毫秒", F::Delay, true, "", 1000, false, 0, 0},
      {"延时abc毫秒", F::Delay, true, "", 0, false, 0, 0},
      {"延时毫秒", F::Delay, true, "", 0, false, 0, 0},  // an empty delay text waits 0 ms
      {"延时", F::Delay, false, "", 0, false, 0, 0},
      {"延", F::Delay, false, "", 0, false, 0, 0},
      {"鼠标移动到屏幕坐标(100,200)", F::Move, true, "", 0, false, 100, 200},
      {"鼠标移动到屏幕坐标(-5,10)", F::Move, true, "", 0, false, -5, 10},
      {"鼠标移动到屏幕坐标(１００,２００)", F::Move, true, "", 0, false, 100, 200},
      {"鼠标移动到屏幕坐标(100,200,300)", F::Move, true, "", 0, false, 100, 200},
      {"鼠标移动到屏幕坐标(100，200)", F::Move, true, "", 0, true, 0, 0},
      {"鼠标移动到屏幕坐标(100)", F::Move, true, "", 0, true, 0, 0},
      {"鼠标移动到屏幕坐标(坐标编辑框)", F::Move, true, "", 0, true, 0, 0},
      {"鼠标移动到屏幕坐标(", F::Move, false, "", 0, false, 0, 0},
      {"鼠标", F::Move, false, "", 0, false, 0, 0},
      {"abc", F::None, false, "", 0, false, 0, 0},
      {"", F::None, false, "", 0, false, 0, 0},
      {"按", F::None, false, "", 0, false, 0, 0},
      {" 延时5毫秒", F::None, false, "", 0, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("line [" + c.line + "]");
    const RecognisedLine r = recogniseLine(c.line);
    EXPECT_EQ(r.form, c.form);
    EXPECT_EQ(r.complete, c.complete);
    // An incomplete line is checked for its form and completeness only; the field values in those
    // rows carry no expectation.
    if (!c.complete) continue;
    switch (c.form) {
      case F::Hold:
        EXPECT_EQ(r.keyName, c.key);
        EXPECT_EQ(r.seconds, c.number);
        break;
      case F::Tap:
        EXPECT_EQ(r.keyName, c.key);
        break;
      case F::Click:
        EXPECT_EQ(static_cast<int>(r.button), c.number);
        break;
      case F::Delay:
        EXPECT_EQ(r.milliseconds, c.number);
        break;
      case F::Move:
        // Only the presence of a fault is compared, not which one. With a fault, x and y stay
        // unchecked, so the zeros in those rows promise nothing. A full-width comma is such a
        // fault, although full-width digits are accepted.
        EXPECT_EQ(r.badCoordinates != CoordinatesFault::None, c.bad);
        if (!c.bad) {
          EXPECT_EQ(r.x, c.x);
          EXPECT_EQ(r.y, c.y);
        }
        break;
      case F::None:
        break;
    }
  }
}

// Going through the whole list means that a newly listed name is covered at once, including one
// whose text could be mistaken for a fixed piece of the sentence.
TEST(Recognition, BuiltLinesComeBackWithTheirFields) {
  for (std::string_view name : keyListNames()) {
    const auto tap = recogniseLine(buildTapLine(name));
    EXPECT_EQ(tap.form, LineForm::Tap);
    EXPECT_EQ(tap.keyName, name);
    const auto hold = recogniseLine(buildHoldLine(name, "7"));
    EXPECT_EQ(hold.form, LineForm::Hold);
    EXPECT_EQ(hold.keyName, name);
    EXPECT_EQ(hold.seconds, 7);
  }
}

}  // namespace
}  // namespace qelvo

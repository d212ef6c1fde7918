// Properties of the text operations and line recognition that hold for any bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "script/blocks.h"
#include "script/line_reading.h"
#include "script/script_lines.h"
#include "script/text.h"
#include "tests/fuzz/fuzz_check.h"

using namespace qelvo;
using qelvo::fuzz::check;

namespace {

std::string join(const std::vector<std::string>& members, std::string_view sep) {
  std::string s;
  for (size_t i = 0; i < members.size(); ++i) {
    if (i) s += sep;
    s += members[i];
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // First byte: where the input splits into a first and a second text.
  const size_t cut = 1 + data[0] % (size - 1);
  const std::string_view a(reinterpret_cast<const char*>(data + 1), cut - 1);
  const std::string_view b(reinterpret_cast<const char*>(data + cut), size - cut);

  // A pattern always fits itself; "*" fits everything.
  check(likeMatch(a, a), "likeMatch(p, p)");
  check(likeMatch("*", b), "likeMatch(*, t)");
  (void)likeMatch(a, b);

  if (!a.empty()) {
    const auto members = splitText(b, a);
    const std::string joined = join(members, a);
    const bool whole = joined == b;
    const bool lessTrailing = joined + std::string(a) == b;
    check(b.empty() ? members.empty() : (whole || lessTrailing), "splitText members join back");
  }

  int32_t v = 0;
  std::memcpy(&v, data, size < sizeof v ? size : sizeof v);
  check(leadingInt(decimalText(v)) == v, "leadingInt(decimalText(v)) == v");
  (void)leadingInt(b);

  const RecognisedLine r = recogniseLine(b);
  check(r.form != LineForm::None || !r.complete || r.kind != LineKind::None, "a line of no form is never complete");
  check(r.kind != LineKind::None || r.form == LineForm::None, "a line of the five has its kind");
  const LineReading reading = readLine(b);
  check(!reading.text.empty(), "every line reads as something");
  check((reading.status == LineStatus::NoForm) == (r.kind == LineKind::None), "no form reads as no form");
  for (const std::string& piece : r.unread) check(!piece.empty() && b.find(piece) != std::string::npos, "unread text is the line's");
  for (const WrittenNumber& n : r.numbers) check(b.find(n.text) != std::string::npos, "a number as written is the line's");
  if (r.kind == LineKind::Wheel && r.complete) check(r.notches != 0, "a wheel line turns");
  if (r.kind == LineKind::RandomWait && r.complete) check(r.fromMilliseconds <= r.toMilliseconds, "ordered range");
  if (const KeyName* k = findKey(b)) check(k->name == b, "findKey is exact");
  if (isPictureKind(r.kind) && r.fault == LineFault::None) {
    check(pictureNameFault(r.picture) == LineFault::None && r.picture.find(')') == std::string::npos,
          "a picture is named inside its folder");
    check(r.tolerance >= 0 && r.tolerance <= kMostTolerance, "a tolerance a channel can have");
  }
  if (!mayBeBlockLine(b)) check(!isBlockKind(r.kind) && !isWayOutKind(r.kind), "the block pre-test misses no block line");

  // The second text's lines as a script: a sound structure's rows lead where a run may go.
  const std::vector<std::string> rows = splitText(b, "\n");
  const auto count = static_cast<int32_t>(rows.size());
  const BlockStructure blocks = BlockStructure::read(count, [&](int row) { return rows[static_cast<size_t>(row)]; });
  if (!blocks.sound()) {
    check(blocks.row(blocks.faultRow()).faulty && !blocks.faultMessage().empty(), "a fault names a faulty row");
    return 0;
  }
  for (int32_t row = 0; row < count; ++row) {
    const BlockRow here = blocks.row(row);
    const BlockRow partner = blocks.row(here.partner);
    check(here.depth >= 0 && !here.faulty, "a sound row");
    switch (here.kind) {
      case LineKind::Repeat:
        check(here.partner > row && partner.kind == LineKind::EndRepeat && partner.partner == row, "a loop's end");
        break;
      case LineKind::IfColour:
      case LineKind::IfPicture:
        check(here.partner > row && (partner.kind == LineKind::Else || partner.kind == LineKind::EndIf), "a branch");
        break;
      case LineKind::Else:
        check(here.partner > row && partner.kind == LineKind::EndIf, "an else's end");
        break;
      case LineKind::BreakLoop:
        check(partner.kind == LineKind::Repeat && here.partner < row && partner.partner > row, "a break's loop");
        break;
      default:
        break;
    }
  }
  return 0;
}

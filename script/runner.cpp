#include "script/runner.h"

#include "script/line_reading.h"
#include "script/script_lines.h"
#include "script/text.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace qelvo {

namespace {

constexpr std::string_view kEmptyScriptMessage = "脚本内容为空，请先插入脚本再运行。";
constexpr std::string_view kBadCoordinatesMessage = "脚本中存在错误的坐标值，请检查脚本并改正。";

// What a row that leads somewhere without fields of its own is followed with.
const RecognisedLine kNoStep;

// A colour wait looks at its pixel this often.
constexpr int32_t kColourLookEveryMilliseconds = 10;
// A look for a picture takes the whole screen: a few each second are enough.
constexpr int32_t kPictureLookEveryMilliseconds = 50;

// The lines a run has recognised, by their text. A row is read afresh each time
// a pass reaches it but recognised again only when its text is not the one its
// slot holds: between two injected keys, with the caches emptied by the system
// calls, recognition costs a few per cent of a run's pace. An unused slot holds
// "" and what "" is: nothing.
class RecognisedLines {
 public:
  struct Line {
    std::string text;
    RecognisedLine step;
    const KeyName* key = nullptr;  // Hold and Tap lines of a known key
  };

  RecognisedLines() : slots_(kSlots) {}

  const Line& find(std::string&& text) {
    Line& slot = slots_[std::hash<std::string>{}(text) % kSlots];
    if (slot.text != text) {
      slot.step = recogniseLine(text);
      slot.key = findKey(slot.step.keyName);
      slot.text = std::move(text);
    }
    return slot;
  }

 private:
  static constexpr size_t kSlots = 64;
  std::vector<Line> slots_;
};

}  // namespace

ScriptRunner::ScriptRunner(const ScriptList& script, RunnerView& view, InputActions& input,
                           MessageSink& messages)
    : script_(script), view_(view), input_(input), messages_(messages), thread_([this] { serve(); }) {}

ScriptRunner::~ScriptRunner() { shutDown(); }

void ScriptRunner::startRun() { request(false); }

void ScriptRunner::toggleRun() { request(true); }

void ScriptRunner::request(bool toggle) {
  // Read before the lock: the model and the window answer under locks of their own.
  const bool empty = script_.rowCount() < 1;
  const int32_t passes = empty ? 0 : leadingInt(view_.repeatText());
  {
    // Decided and done under one lock, so that a burst of requests from many
    // threads ends in the state that the last of them chose.
    std::lock_guard lock(lock_);
    if (exiting_) return;
    if (running_.load()) {
      if (!toggle) return;  // a Run click on a window that has not shown the run yet
      stopLocked();
      view_.runStateChanged();
    } else if (empty) {
      emptyMessageDue_ = true;
    } else {
      running_.store(true);
      startDue_ = true;
      startPasses_ = passes;
      // The window first, still under the lock: the run thread, which may be
      // looking for work right now, cannot reach the first line before it.
      view_.runStateChanged();
    }
  }
  changed_.notify_all();
}

void ScriptRunner::stopRun() {
  {
    std::lock_guard lock(lock_);
    if (exiting_) return;
    stopLocked();
  }
  view_.runStateChanged();
}

void ScriptRunner::stopLocked() {
  running_.store(false);
  startDue_ = false;
  remainingPasses_.store(0);
}

void ScriptRunner::shutDown() {
  {
    std::lock_guard lock(lock_);
    if (exiting_) return;
    exiting_ = true;
    stopLocked();
    abandoned_.store(true);
  }
  input_.abortWaits();
  messages_.abandon();
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool ScriptRunner::waitUntilIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(lock_);
  return changed_.wait_for(lock, limit, [this] { return exiting_ || (!busy_ && !startDue_ && !emptyMessageDue_); });
}

void ScriptRunner::serve() {
  input_.readyThread();
  std::unique_lock lock(lock_);
  for (;;) {
    changed_.wait(lock, [this] { return due(); });
    if (exiting_) break;
    busy_ = true;
    if (emptyMessageDue_) {
      emptyMessageDue_ = false;
      lock.unlock();
      messages_.show(kEmptyScriptMessage);
      lock.lock();
    } else {
      startDue_ = false;
      remainingPasses_.store(startPasses_);
      lock.unlock();
      std::string fault;
      try {
        fault = runPasses();
      } catch (...) {
        // Out of memory on a huge line, say: the run ends here like a stopped one.
      }
      // Nothing the run pressed stays down once it ends, however it ended.
      releasePressed();
      input_.forgetPictures();
      pictureProblemsShown_.clear();
      currentRow_.store(-1, std::memory_order_relaxed);
      currentLoop_.store(0, std::memory_order_relaxed);
      lock.lock();
      // The run found no pass due: idle, unless a start that came since is waiting
      // for this moment, which then owns the state.
      if (!startDue_ && !exiting_) running_.store(false);
      remainingPasses_.store(0);
      lock.unlock();
      view_.runStateChanged();
      // Once the window can show idle: the run does not wait for a box to end.
      if (!fault.empty()) messages_.show(fault);
      lock.lock();
    }
    busy_ = false;
    changed_.notify_all();
  }
}

std::string ScriptRunner::runPasses() {
  RecognisedLines lines;
  // The revision before the rows: a change while they are read shows at the first row.
  uint64_t seen = script_.revision();
  BlockStructure blocks = BlockStructure::read(script_);
  if (!blocks.sound()) return blocks.faultMessage();
  std::vector<Loop> loops;
  int32_t pass = 0;
  // A loop, not a recursion: 999999 passes must cost what one pass costs.
  while (remainingPasses_.load() >= 1 && !abandoned_.load()) {
    currentPass_.store(++pass, std::memory_order_relaxed);
    loops.clear();
    showLoop(loops);
    const int rows = script_.rowCount();
    for (int row = 0; row >= 0 && row < rows && !abandoned_.load();) {
      if (script_.revision() != seen) {
        // Rows loaded under the run: followed from the row reached, each loop
        // around it in its last round; a faulty structure ends the run here.
        seen = script_.revision();
        blocks = BlockStructure::read(script_);
        loops.clear();
        showLoop(loops);
        if (!blocks.sound()) {
          remainingPasses_.store(0);
          return blocks.faultMessage();
        }
      }
      currentRow_.store(row, std::memory_order_relaxed);
      const BlockRow block = blocks.row(row);
      // The rows are those the structure was read from: a row that only leads
      // somewhere needs no text (a loop's round reads none).
      if (block.kind != LineKind::None && block.kind != LineKind::Repeat && !isConditionKind(block.kind)) {
        row = followBlock(row, block, kNoStep, blocks, loops);
        continue;
      }
      const RecognisedLines::Line& line = lines.find(script_.rowText(row));
      if (block.kind != LineKind::None && block.kind == line.step.kind) {
        row = followBlock(row, block, line.step, blocks, loops);
        continue;
      }
      // A block's row whose text changed since the structure was read does
      // nothing here: executeLine leaves the block kinds to the structure.
      executeLine(line.step, line.key);
      ++row;
    }
    // A concurrent stop's 0 only goes further below 1; it is never undone.
    remainingPasses_.fetch_sub(1);
  }
  return {};
}

int32_t ScriptRunner::followBlock(int32_t row, const BlockRow& block, const RecognisedLine& step,
                                  const BlockStructure& blocks, std::vector<Loop>& loops) {
  switch (block.kind) {
    case LineKind::Repeat:
      loops.push_back({row, 1, step.repeats});
      showLoop(loops);
      return row + 1;
    case LineKind::EndRepeat:
      // Without its loop in the list (the rows changed within it), this is its last round.
      if (!loops.empty() && loops.back().start == block.partner) {
        Loop& loop = loops.back();
        // A stop lets the pass run to its end, and a loop never holds that off.
        if (loop.iteration < loop.count && !stopped()) {
          ++loop.iteration;
          showLoop(loops);
          return block.partner + 1;
        }
        loops.pop_back();
        showLoop(loops);
      }
      return row + 1;
    case LineKind::IfColour: {
      // A pixel that cannot be read has no colour: neither condition holds.
      const std::optional<uint32_t> colour = input_.screenColour(step.x, step.y);
      const bool holds = colour && ((*colour == step.colour) != step.negated);
      return holds ? row + 1 : block.partner + 1;
    }
    case LineKind::IfPicture:
      return lookForPicture(step).state == PictureState::Found ? row + 1 : block.partner + 1;
    case LineKind::Else:
      return block.partner + 1;  // reached from the first branch
    case LineKind::BreakLoop: {
      const auto left = std::find_if(loops.begin(), loops.end(), [&](const Loop& l) { return l.start == block.partner; });
      loops.erase(left, loops.end());
      showLoop(loops);
      return blocks.row(block.partner).partner + 1;
    }
    case LineKind::EndPass:
      return -1;
    case LineKind::StopRun:
      remainingPasses_.store(0);
      return -1;
    default:
      return row + 1;
  }
}

void ScriptRunner::showLoop(const std::vector<Loop>& loops) {
  const uint64_t place = loops.empty() ? 0
                                       : uint64_t{static_cast<uint32_t>(loops.back().count)} << 32 |
                                             static_cast<uint32_t>(loops.back().iteration);
  currentLoop_.store(place, std::memory_order_relaxed);
}

ScriptRunner::LoopPlace ScriptRunner::currentLoop() const {
  const uint64_t place = currentLoop_.load(std::memory_order_relaxed);
  return {static_cast<int32_t>(place & 0xFFFFFFFFu), static_cast<int32_t>(place >> 32)};
}

void ScriptRunner::executeLine(const RecognisedLine& step, const KeyName* key) {
  if (!step.complete || step.fault != LineFault::None) return;
  switch (step.kind) {
    case LineKind::Hold:
      if (key != nullptr) {
        holdKey(*key, step.seconds);
      } else {
        // A name beyond the 55 or a chord: the keys with their own flags, held
        // as the modifiers are, then let go the last first.
        pressChord(step.chord);
        input_.waitPumping(holdWaitMilliseconds(step.seconds));
        releaseChord(step.chord);
      }
      return;
    case LineKind::Tap:
      if (key != nullptr) {
        input_.tapKey(key->code);
      } else {
        pressChord(step.chord);
        releaseChord(step.chord);
      }
      return;
    case LineKind::Click:
      input_.clickMouse(step.button);
      return;
    case LineKind::Delay:
      input_.waitPumping(step.milliseconds);
      return;
    case LineKind::Move:
      if (step.badCoordinates != CoordinatesFault::None) {
        messages_.show(kBadCoordinatesMessage);
      } else {
        input_.moveCursor(step.x, step.y);
      }
      return;
    case LineKind::KeyPress:
      pressChord(step.chord);
      return;
    case LineKind::KeyRelease:
      releaseChord(step.chord);
      return;
    case LineKind::ButtonPress:
      pressInput({true, static_cast<int32_t>(step.button), false});
      return;
    case LineKind::ButtonRelease:
      releaseInput({true, static_cast<int32_t>(step.button), false});
      return;
    case LineKind::DoubleClick:
      input_.clickMouse(step.button);
      input_.clickMouse(step.button);
      return;
    case LineKind::Wheel:
      input_.turnWheel(step.notches);
      return;
    case LineKind::RandomWait:
      input_.waitPumping(drawWait(step.fromMilliseconds, step.toMilliseconds));
      return;
    case LineKind::Text:
      input_.typeText(step.text);
      return;
    case LineKind::ColourWait:
      waitForColour(step);
      return;
    case LineKind::PictureWait:
      waitForPicture(step);
      return;
    case LineKind::MoveToPicture:
    case LineKind::ClickPicture: {
      const PictureLook look = lookForPicture(step);
      if (look.state != PictureState::Found) return;
      input_.moveCursor(look.centre.x, look.centre.y);
      if (step.kind == LineKind::ClickPicture) input_.clickMouse(MouseButton::Left);
      return;
    }
    case LineKind::None:
    case LineKind::Repeat:
    case LineKind::EndRepeat:
    case LineKind::IfColour:
    case LineKind::IfPicture:
    case LineKind::Else:
    case LineKind::EndIf:
    case LineKind::BreakLoop:
    case LineKind::EndPass:
    case LineKind::StopRun:
      return;  // followed through the structure
  }
}

void ScriptRunner::holdKey(const KeyName& key, int32_t seconds) {
  // In the list from before keyDown until keyUp has sent its event, the span in
  // which the key may be down. The up event is never extended, as keyUp's is.
  const PressedInput held{false, key.code, false};
  pressed_.push_back(held);
  input_.keyDown(key.code, key.holdExtended);
  input_.waitPumping(holdWaitMilliseconds(seconds));
  input_.keyUp(key.code, false);
  forget(held);
}

void ScriptRunner::pressInput(const PressedInput& input) {
  // Before the event, so that an end meanwhile releases it; one entry per key.
  const bool known = std::any_of(pressed_.begin(), pressed_.end(), [&](const PressedInput& p) {
    return p.button == input.button && p.code == input.code;
  });
  if (!known) pressed_.push_back(input);
  if (input.button) {
    input_.pressButton(static_cast<MouseButton>(input.code));
  } else {
    input_.pressKey(input.code, input.extended);
  }
}

void ScriptRunner::releaseInput(const PressedInput& input) {
  // Sent even for a key no run pressed: the user may mean one held since before.
  if (input.button) {
    input_.releaseButton(static_cast<MouseButton>(input.code));
  } else {
    input_.releaseKey(input.code, input.extended);
  }
  forget(input);
}

void ScriptRunner::forget(const PressedInput& input) {
  const auto last = std::find_if(pressed_.rbegin(), pressed_.rend(), [&](const PressedInput& p) {
    return p.button == input.button && p.code == input.code;
  });
  if (last != pressed_.rend()) pressed_.erase(std::next(last).base());
}

void ScriptRunner::pressChord(const std::vector<KeyStroke>& chord) {
  for (const KeyStroke& key : chord) pressInput({false, key.code, key.extended});
}

void ScriptRunner::releaseChord(const std::vector<KeyStroke>& chord) {
  for (auto key = chord.rbegin(); key != chord.rend(); ++key) releaseInput({false, key->code, key->extended});
}

void ScriptRunner::releasePressed() {
  while (!pressed_.empty()) {
    const PressedInput last = pressed_.back();
    pressed_.pop_back();
    try {
      if (last.button) {
        input_.releaseButton(static_cast<MouseButton>(last.code));
      } else {
        input_.releaseKey(last.code, last.extended);
      }
    } catch (...) {
      // The rest are released all the same.
    }
  }
}

void ScriptRunner::seedRandomWaits(uint64_t seed) {
  std::lock_guard lock(drawLock_);
  waitDraws_.seed(seed);
}

int32_t ScriptRunner::drawWait(int32_t from, int32_t to) {
  std::lock_guard lock(drawLock_);
  return std::uniform_int_distribution<int32_t>(from, to)(waitDraws_);
}

void ScriptRunner::waitForColour(const RecognisedLine& step) {
  const int64_t start = input_.microsecondsNow();
  for (;;) {
    if (input_.screenColour(step.x, step.y) == step.colour) return;
    // A stopped run finishes its pass without waiting for a colour that may never come.
    if (stopped()) return;
    int32_t pause = kColourLookEveryMilliseconds;
    if (step.limitMilliseconds >= 0) {
      const int64_t left = int64_t{step.limitMilliseconds} * 1000 - (input_.microsecondsNow() - start);
      if (left <= 0) return;
      if (left < int64_t{pause} * 1000) pause = static_cast<int32_t>((left + 999) / 1000);
    }
    input_.waitPumping(pause);
  }
}

PictureLook ScriptRunner::lookForPicture(const RecognisedLine& step) {
  PictureLook look = input_.findPicture(step.picture, step.tolerance);
  if (look.state == PictureState::Found || look.state == PictureState::Absent) return look;
  if (std::find(pictureProblemsShown_.begin(), pictureProblemsShown_.end(), step.picture) ==
      pictureProblemsShown_.end()) {
    pictureProblemsShown_.push_back(step.picture);
    messages_.show(pictureProblemText(step.picture, look.state) +
                   "本次运行中，用到这张图片的行当作屏幕上没有它，等待它的行不等待。");
  }
  return look;
}

void ScriptRunner::waitForPicture(const RecognisedLine& step) {
  const int64_t start = input_.microsecondsNow();
  for (;;) {
    const int64_t lookStart = input_.microsecondsNow();
    const PictureState state = lookForPicture(step).state;
    // Found, or a picture that cannot come: no wait.
    if (state != PictureState::Absent || stopped()) return;
    const int64_t now = input_.microsecondsNow();
    // A look every 50 ms, or one after another when a look takes longer.
    int64_t pause = int64_t{kPictureLookEveryMilliseconds} * 1000 - (now - lookStart);
    if (step.limitMilliseconds >= 0) {
      const int64_t left = int64_t{step.limitMilliseconds} * 1000 - (now - start);
      if (left <= 0) return;
      pause = std::min(pause, left);
    }
    input_.waitPumping(static_cast<int32_t>(std::max<int64_t>((pause + 999) / 1000, 1)));
  }
}

}  // namespace qelvo

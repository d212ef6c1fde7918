#include "script/runner.h"

#include "script/script_lines.h"
#include "script/text.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace qelvo {

namespace {

constexpr std::string_view kEmptyScriptMessage = "脚本内容为空，请先插入脚本再运行。";
constexpr std::string_view kBadCoordinatesMessage = "脚本中存在错误的坐标值，请检查脚本并改正。";

// A run on the UI thread lets its window answer at least this often.
constexpr int64_t kYieldEveryMicroseconds = 10000;

// A colour wait looks at its pixel this often.
constexpr int32_t kColourLookEveryMilliseconds = 10;

// Seconds x 1000 in double, cut to 64 bits, of which the low 32 are the wait.
int32_t holdMilliseconds(int32_t seconds) {
  const auto wide = static_cast<int64_t>(static_cast<double>(seconds) * 1000.0);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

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
    : script_(script), view_(view), input_(input), messages_(messages) {}

void ScriptRunner::startRun() {
  if (!enterRunning(false)) return;
  runPasses();
}

void ScriptRunner::stopRun() {
  {
    std::lock_guard lock(switch_);
    running_.store(false);
    remainingPasses_.store(0);
  }
  view_.runStateChanged();
}

void ScriptRunner::toggleRun() {
  if (running_.load()) {
    stopRun();
  } else if (enterRunning(true)) {
    runPasses();
  }
}

bool ScriptRunner::enterRunning(bool fromToggle) {
  if (script_.rowCount() < 1) {
    messages_.show(kEmptyScriptMessage);
    return false;
  }
  const int32_t passes = leadingInt(view_.repeatText());
  bool started = false;
  {
    std::lock_guard lock(switch_);
    if (running_.load()) {
      // Another start came first: a toggle then stops, as it would had it come
      // second; a Run click on a stale window changes nothing.
      if (!fromToggle) return false;
      running_.store(false);
      remainingPasses_.store(0);
    } else {
      running_.store(true);
      remainingPasses_.store(passes);
      started = true;
    }
  }
  view_.runStateChanged();
  return started;
}

void ScriptRunner::runPasses() {
  const uint64_t run = ++lastRun_;
  int64_t lastYield = input_.microsecondsNow();
  RecognisedLines lines;
  int32_t pass = 0;
  // A loop, not a recursion: 999999 passes must cost what one pass costs.
  for (;;) {
    if (remainingPasses_.load() < 1) break;
    currentPass_.store(++pass, std::memory_order_relaxed);
    const int rows = script_.rowCount();
    for (int row = 0; row < rows; ++row) {
      currentRow_.store(row, std::memory_order_relaxed);
      // Stop, End and painting must work even in a script without waits.
      const int64_t now = input_.microsecondsNow();
      if (now - lastYield >= kYieldEveryMicroseconds) {
        input_.pumpMessages();
        lastYield = now;
      }
      const RecognisedLines::Line& line = lines.find(script_.rowText(row));
      // A wait pumps as it goes: no yield is due right after it, where it would
      // stand between the wait's end and the next line's key.
      if (executeLine(line.step, line.key, run)) lastYield = input_.microsecondsNow();
    }
    // A concurrent stop's 0 only goes further below 1; it is never undone.
    remainingPasses_.fetch_sub(1);
  }
  // Nothing this run pressed stays down once it ends, stopped or not.
  releasePressed(run);
  currentRow_.store(-1, std::memory_order_relaxed);
  // The pass boundary found no pass due: stop, unless a start that came since
  // has set a new count, which then owns the state.
  bool ended = false;
  {
    std::lock_guard lock(switch_);
    if (remainingPasses_.load() < 1) {
      ended = running_.exchange(false);
      remainingPasses_.store(0);
    }
  }
  if (ended) view_.runStateChanged();
}

bool ScriptRunner::executeLine(const RecognisedLine& step, const KeyName* key, uint64_t run) {
  if (!step.complete || step.fault != LineFault::None) return false;
  switch (step.kind) {
    case LineKind::Hold: {
      if (key == nullptr) {
        // A name beyond the 55 or a chord: the keys with their own flags, held
        // as the modifiers are, then let go the last first.
        pressChord(step.chord, run);
        input_.waitPumping(holdMilliseconds(step.seconds));
        releaseChord(step.chord);
        return true;
      }
      // The key may be down from the moment keyDown is entered until keyUp has
      // returned, so that is the span in which an exit must release it. A hold
      // nested in another run's wait hands the outer key back when it ends.
      const int32_t outer = heldKey_.exchange(key->code);
      input_.keyDown(key->code, key->holdExtended);
      input_.waitPumping(holdMilliseconds(step.seconds));
      input_.keyUp(key->code, false);
      int32_t mine = key->code;
      heldKey_.compare_exchange_strong(mine, outer);
      return true;
    }
    case LineKind::Tap:
      if (key != nullptr) {
        input_.tapKey(key->code);
      } else {
        pressChord(step.chord, run);
        releaseChord(step.chord);
      }
      return false;
    case LineKind::Click:
      input_.clickMouse(step.button);
      return false;
    case LineKind::Delay:
      input_.waitPumping(step.milliseconds);
      return step.milliseconds > 0;
    case LineKind::Move:
      if (step.badCoordinates) {
        messages_.show(kBadCoordinatesMessage);
      } else {
        input_.moveCursor(step.x, step.y);
      }
      return false;
    case LineKind::KeyPress:
      pressChord(step.chord, run);
      return false;
    case LineKind::KeyRelease:
      releaseChord(step.chord);
      return false;
    case LineKind::ButtonPress:
      pressInput({run, true, static_cast<int32_t>(step.pointerButton), false});
      return false;
    case LineKind::ButtonRelease:
      releaseInput({run, true, static_cast<int32_t>(step.pointerButton), false});
      return false;
    case LineKind::DoubleClick:
      input_.clickMouse(step.pointerButton);
      input_.clickMouse(step.pointerButton);
      return false;
    case LineKind::Wheel:
      input_.turnWheel(step.notches);
      return false;
    case LineKind::RandomWait: {
      const int32_t milliseconds = drawWait(step.fromMilliseconds, step.toMilliseconds);
      input_.waitPumping(milliseconds);
      return milliseconds > 0;
    }
    case LineKind::Text:
      input_.typeText(step.text);
      return false;
    case LineKind::ColourWait:
      return waitForColour(step);
    case LineKind::None:
      return false;
  }
  return false;
}

void ScriptRunner::pressInput(const PressedInput& input) {
  {
    // Before the event, so that an exit meanwhile releases it; one entry per key.
    std::lock_guard lock(pressedLock_);
    const bool known = std::any_of(pressed_.begin(), pressed_.end(), [&](const PressedInput& p) {
      return p.button == input.button && p.code == input.code;
    });
    if (!known) pressed_.push_back(input);
  }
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
  std::lock_guard lock(pressedLock_);
  const auto last = std::find_if(pressed_.rbegin(), pressed_.rend(), [&](const PressedInput& p) {
    return p.button == input.button && p.code == input.code;
  });
  if (last != pressed_.rend()) pressed_.erase(std::next(last).base());
}

void ScriptRunner::pressChord(const std::vector<KeyStroke>& chord, uint64_t run) {
  for (const KeyStroke& key : chord) pressInput({run, false, key.code, key.extended});
}

void ScriptRunner::releaseChord(const std::vector<KeyStroke>& chord) {
  for (auto key = chord.rbegin(); key != chord.rend(); ++key) releaseInput({0, false, key->code, key->extended});
}

void ScriptRunner::releasePressed(uint64_t run) {
  std::vector<PressedInput> mine;
  {
    std::lock_guard lock(pressedLock_);
    const auto kept = std::stable_partition(pressed_.begin(), pressed_.end(),
                                            [&](const PressedInput& p) { return run != 0 && p.run != run; });
    mine.assign(kept, pressed_.end());
    pressed_.erase(kept, pressed_.end());
  }
  for (auto input = mine.rbegin(); input != mine.rend(); ++input) releaseInput(*input);
}

void ScriptRunner::seedRandomWaits(uint64_t seed) {
  std::lock_guard lock(drawLock_);
  waitDraws_.seed(seed);
}

int32_t ScriptRunner::drawWait(int32_t from, int32_t to) {
  std::lock_guard lock(drawLock_);
  return std::uniform_int_distribution<int32_t>(from, to)(waitDraws_);
}

bool ScriptRunner::waitForColour(const RecognisedLine& step) {
  const int64_t start = input_.microsecondsNow();
  bool waited = false;
  for (;;) {
    if (input_.screenColour(step.x, step.y) == step.colour) return waited;
    // A stopped run finishes its pass without waiting for a colour that may never come.
    if (!running_.load()) return waited;
    int32_t pause = kColourLookEveryMilliseconds;
    if (step.limitMilliseconds >= 0) {
      const int64_t left = int64_t{step.limitMilliseconds} * 1000 - (input_.microsecondsNow() - start);
      if (left <= 0) return waited;
      if (left < int64_t{pause} * 1000) pause = static_cast<int32_t>((left + 999) / 1000);
    }
    input_.waitPumping(pause);
    waited = true;
  }
}

void ScriptRunner::releaseHeldInput() {
  // Through keyUp with its 50 ms wait: the event is in the system's queue once
  // sent, so the wait costs only a moment on the way out, and keeping to the one
  // injection path means an exit releases a key exactly as a hold line does.
  const int32_t key = heldKey_.exchange(0);
  if (key != 0) input_.keyUp(key, false);
  releasePressed(0);
}

}  // namespace qelvo

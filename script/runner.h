#pragma once
// The script runner and its run control: passes over the script list, each line
// recognised and performed as input; Run, Stop and the End key's toggle.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "script/input_actions.h"
#include "script/messages.h"
#include "script/script_lines.h"

namespace qelvo {

// The runner's view of the main window. Called from the UI thread or from a
// hotkey worker thread; nothing here may wait for the UI thread.
class RunnerView {
 public:
  // The repeat box's text as the user last left it.
  virtual std::string repeatText() = 0;
  // The run state changed: the window shows ScriptRunner::running() as it is
  // when it gets to it, so late or repeated calls converge on the current state.
  virtual void runStateChanged() = 0;

 protected:
  ~RunnerView() = default;
};

class ScriptRunner {
 public:
  ScriptRunner(const ScriptList& script, RunnerView& view, InputActions& input, MessageSink& messages);

  void startRun();   // returns when the run has ended; nothing when one is running
  void stopRun();    // returns at once; the run ends at its pass boundary
  void toggleRun();  // startRun when idle, otherwise stopRun; safe from many threads at once

  bool running() const { return running_.load(); }

  // Sends the key-up of a key that a hold line holds down right now, if any, and
  // releases every key and button that a run pressed and has not released, the
  // last pressed first. Called on every way out of the program, from any thread.
  void releaseHeldInput();

  // Random waits draw from this seed from now on (tests: a fixed seed).
  void seedRandomWaits(uint64_t seed);

  int32_t remainingPasses() const { return remainingPasses_.load(); }

  // Where a run is, for a window to show: the row being performed (-1 when no
  // run goes on) and the pass, 1 for the first. Stored as the run goes, never
  // waited on.
  int32_t currentRow() const { return currentRow_.load(std::memory_order_relaxed); }
  int32_t currentPass() const { return currentPass_.load(std::memory_order_relaxed); }

 private:
  // The decide-and-switch of a start: false when a run is already on.
  bool enterRunning(bool evenFromToggle);
  void runPasses();
  // A key or button that a run pressed and has not yet released.
  struct PressedInput {
    uint64_t run = 0;
    bool button = false;
    int32_t code = 0;  // a virtual key, or a MouseButton's number
    bool extended = false;
  };

  // key: the step's key when it names one of the 55. True when the line waited.
  bool executeLine(const RecognisedLine& step, const KeyName* key, uint64_t run);
  void pressInput(const PressedInput& input);
  void releaseInput(const PressedInput& input);
  void pressChord(const std::vector<KeyStroke>& chord, uint64_t run);
  void releaseChord(const std::vector<KeyStroke>& chord);
  // Releases what the run pressed (every run's, for run 0), the last pressed first.
  void releasePressed(uint64_t run);
  int32_t drawWait(int32_t from, int32_t to);
  // True when it waited at all.
  bool waitForColour(const RecognisedLine& step);

  const ScriptList& script_;
  RunnerView& view_;
  InputActions& input_;
  MessageSink& messages_;
  // Changed together under switch_, so that an idle state never goes with a
  // pass count that another start stored after the stop; read without it.
  std::mutex switch_;
  std::atomic<bool> running_{false};
  std::atomic<int32_t> remainingPasses_{0};
  std::atomic<int32_t> heldKey_{0};  // virtual key a hold line has down, 0 for none
  std::atomic<uint64_t> lastRun_{0};
  std::mutex pressedLock_;  // never held while input is sent
  std::vector<PressedInput> pressed_;
  std::mutex drawLock_;
  std::mt19937_64 waitDraws_{std::random_device{}()};
  std::atomic<int32_t> currentRow_{-1};
  std::atomic<int32_t> currentPass_{0};
};

}  // namespace qelvo

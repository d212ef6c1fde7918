#pragma once
// The script runner and its run control: passes over the script list, each line
// recognised and performed as input, on one thread of the runner's own; Run,
// Stop and the End key's toggle are requests to it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "script/blocks.h"
#include "script/input_actions.h"
#include "script/messages.h"
#include "script/script_lines.h"

namespace qelvo {

// The runner's view of the main window. Called from the thread that makes a
// request (under the runner's lock: no request back into it) and from the run
// thread; nothing here may wait for the window.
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

// One run at a time, on the run thread. A start that comes while a stopped run
// finishes its pass begins once that pass has ended; the state shown is running
// from the moment of the request. Runs never nest and never overlap.
class ScriptRunner {
 public:
  // Starts the run thread. Messages are shown from it, and it waits for them.
  ScriptRunner(const ScriptList& script, RunnerView& view, InputActions& input, MessageSink& messages);
  ~ScriptRunner();  // shutDown()
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Requests, from any thread; each returns at once.
  void startRun();   // nothing while a run is shown as running
  void stopRun();    // idle at once; the run ends at its pass boundary
  void toggleRun();  // startRun when shown idle, otherwise stopRun

  // The way out: no request counts from here, the run ends at once (a wait in
  // progress is cut short, no further line begins), everything it holds is
  // released, the last pressed first, and the run thread has ended on return.
  void shutDown();

  // The state the window shows, and the one the runner is heading for.
  bool running() const { return running_.load(); }
  // The passes of the run in progress not yet finished, the current one included.
  int32_t remainingPasses() const { return remainingPasses_.load(); }
  // Where a run is, for a window to show: the row being performed (-1 when no
  // run goes on) and the pass, 1 for the first.
  int32_t currentRow() const { return currentRow_.load(std::memory_order_relaxed); }
  int32_t currentPass() const { return currentPass_.load(std::memory_order_relaxed); }
  // The innermost loop the run is in: its round through the rows, 1 for the
  // first, of how many; both 0 outside loops.
  struct LoopPlace {
    int32_t iteration = 0;
    int32_t count = 0;
  };
  LoopPlace currentLoop() const;

  // Returns once the run thread has nothing left to do (no run, no start due, no
  // message), or false after the limit. For tests and benchmarks.
  bool waitUntilIdle(std::chrono::milliseconds limit = std::chrono::minutes(1));

  // Random waits draw from this seed from now on (tests: a fixed seed).
  void seedRandomWaits(uint64_t seed);

 private:
  // A key or button that the run pressed and has not yet released.
  struct PressedInput {
    bool button = false;
    int32_t code = 0;           // a virtual key, or a MouseButton's number
    bool extended = false;      // the flag its release carries
  };

  // toggle: End's request, which stops a run shown as running; else the Run button's.
  void request(bool toggle);
  // Under lock_: idle shown, no start due, the run ends at its pass boundary.
  void stopLocked();
  void serve();
  // Under lock_: whether the thread has work.
  bool due() const { return exiting_ || startDue_ || emptyMessageDue_; }
  // A loop being run: the row that opened it, and its round of how many.
  struct Loop {
    int32_t start = 0;
    int32_t iteration = 1;
    int32_t count = 0;
  };
  // The structure's fault when it ends the run (at the start, or once the rows
  // changed under it), otherwise empty.
  std::string runPasses();
  // Performs a row of a block kind and returns the next row; -1 ends the pass.
  int32_t followBlock(int32_t row, const BlockRow& block, const RecognisedLine& step, const BlockStructure& blocks,
                      std::vector<Loop>& loops);
  void showLoop(const std::vector<Loop>& loops);
  // key: the step's key when it names one of the 55.
  void executeLine(const RecognisedLine& step, const KeyName* key);
  void holdKey(const KeyName& key, int32_t seconds);
  void pressInput(const PressedInput& input);
  void releaseInput(const PressedInput& input);
  void pressChord(const std::vector<KeyStroke>& chord);
  void releaseChord(const std::vector<KeyStroke>& chord);
  void forget(const PressedInput& input);
  // Releases what the run pressed, the last pressed first.
  void releasePressed();
  int32_t drawWait(int32_t from, int32_t to);
  void waitForColour(const RecognisedLine& step);
  // One look for the step's picture; a picture that cannot be looked for is
  // named in a message, once a run, and counts as not there.
  PictureLook lookForPicture(const RecognisedLine& step);
  void waitForPicture(const RecognisedLine& step);
  // The run is stopped or abandoned: a wait for a colour ends.
  bool stopped() const { return remainingPasses_.load() < 1 || abandoned_.load(); }

  const ScriptList& script_;
  RunnerView& view_;
  InputActions& input_;
  MessageSink& messages_;

  std::mutex lock_;
  std::condition_variable changed_;  // a request came, or the thread went idle
  bool startDue_ = false;            // under lock_, as the three below
  int32_t startPasses_ = 0;
  bool emptyMessageDue_ = false;
  bool exiting_ = false;
  bool busy_ = false;                // a run or a message on the run thread
  // Changed under lock_, read without it.
  std::atomic<bool> running_{false};
  std::atomic<int32_t> remainingPasses_{0};  // the run's own count; a stop makes it 0
  std::atomic<bool> abandoned_{false};       // the way out: no further line

  // Run thread only.
  std::vector<PressedInput> pressed_;
  std::mt19937_64 waitDraws_{std::random_device{}()};
  std::mutex drawLock_;

  std::atomic<int32_t> currentRow_{-1};
  std::atomic<int32_t> currentPass_{0};
  std::atomic<uint64_t> currentLoop_{0};  // count << 32 | iteration: read whole, never torn
  std::vector<std::string> pictureProblemsShown_;  // run thread: names, this run

  // Last: it starts with everything above in place.
  std::thread thread_;
};

}  // namespace qelvo

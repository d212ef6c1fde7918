#pragma once
// The global-hotkey table and its poll, free of any system call: the key state,
// the thread start and the poll timer come in through HotkeyPlatform.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qelvo {

// What a hotkey does, with what it acts on; run on the polling thread with the
// record's id. A registration compares actions by identity, so one object
// stands for one callback, and it must outlive its registration.
class HotkeyAction {
 public:
  explicit HotkeyAction(std::function<void(int32_t id)> work) : work_(std::move(work)) {}
  HotkeyAction(const HotkeyAction&) = delete;
  HotkeyAction& operator=(const HotkeyAction&) = delete;

  void operator()(int32_t id) const { work_(id); }

 private:
  std::function<void(int32_t)> work_;
};

struct HotkeyRecord {
  int32_t id;                  // 1000000 + 1-based position in the table
  const HotkeyAction* action;  // run with the id as its argument
  int32_t keyCode;             // virtual-key code of the main key
  int32_t modifierSet;         // Alt 1, Ctrl 2, Shift 4, left Windows 8; 0 = none may be held
  int32_t secondKey;           // virtual-key code that must be held too; 0 = none
  int32_t latch;               // 1 from the poll that sees the key down until one sees it up
};

class HotkeyPlatform {
 public:
  // The async key state of a virtual key: negative while the key is down; bit 0
  // set when it went down since the last read.
  virtual int16_t asyncKeyState(int32_t virtualKey) = 0;
  // Whether the program's own input holds the key down: then the key state shows
  // the program's key, not the user's.
  virtual bool heldByProgram(int32_t virtualKey) = 0;
  // Runs the action with the id on the polling thread, once the poll is over.
  virtual void fire(const HotkeyAction& action, int32_t id) = 0;
  // Starts the 10 ms timer that calls pollHotkeys on the registering thread.
  virtual void startPollTimer() = 0;

 protected:
  ~HotkeyPlatform() = default;
};

class HotkeyRegistry {
 public:
  static constexpr int32_t kFirstId = 1000001;
  static constexpr int32_t kAlt = 18, kCtrl = 17, kShift = 16, kLeftWindows = 91;

  explicit HotkeyRegistry(HotkeyPlatform& platform) : platform_(platform) {}

  // The id of the record for these keys, or 0 when another action holds them.
  int32_t registerHotkey(const HotkeyAction& action, int32_t keyCode, int32_t modifierSet = 0,
                         int32_t secondKey = 0);
  // One tick of the poll timer; allocates nothing.
  void pollHotkeys() noexcept;

  std::size_t size() const noexcept { return records_.size(); }
  const HotkeyRecord& record(std::size_t index) const { return *records_.at(index); }

 private:
  bool down(int32_t virtualKey) noexcept { return platform_.asyncKeyState(virtualKey) < 0; }
  // A modifier that the program holds is no sign of the user's intent.
  bool heldByUser(int32_t virtualKey) noexcept { return down(virtualKey) && !platform_.heldByProgram(virtualKey); }

  HotkeyPlatform& platform_;
  // Records never move or disappear, so a record's position and id stay fixed.
  std::vector<std::unique_ptr<HotkeyRecord>> records_;
};

}  // namespace qelvo

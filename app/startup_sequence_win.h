#pragma once
// The main window's start-up, step by step: Home, the skin, the window's
// controls, End, then the update page and the banner page read on a worker
// while the window answers. What the reads bring waits until the window can
// take it: the banner fills in when it comes, the update notice opens once no
// run goes on and the window shows. UI thread only.
#include <windows.h>

#include <functional>
#include <memory>

#include "app/skin_loader_win.h"
#include "hotkeys/hotkey_registry.h"
#include "script/runner.h"
#include "ui/control_table_win.h"

namespace qelvo {

class HotkeyPoll;
class StartupReads;

class StartupSequence {
 public:
  // `controls` are the window's, where the banner box is found once made.
  // `full`: the steps that reach outside the window run too (the hotkeys, the
  // skin, the notices). `hotkeys`: where Home and End are registered, if
  // anywhere. `openUpdateNotice` stands in for the real notice when set.
  StartupSequence(const ControlLayout& controls, const ScriptRunner& runner, bool full, HotkeyPoll* hotkeys,
                  const std::function<void()>& openUpdateNotice);
  StartupSequence(const StartupSequence&) = delete;
  StartupSequence& operator=(const StartupSequence&) = delete;

  // Every step, from the window's WM_CREATE; `makeControls` makes the window's
  // controls and what needs them. The reads start later, from the message it posts.
  void run(HWND window, const HotkeyAction& home, const HotkeyAction& end, const std::function<void()>& makeControls);
  // kStartReadsMessage: the worker begins the reads.
  void startReads();
  // kStartupReadMessage: one read's result.
  void onRead(WPARAM result, LPARAM value);
  // Opens the notice that waits, once no run is going and the window shows.
  void openPendingUpdateNotice();
  // The way out: no read begins and none posts any more. A read still pending
  // is not waited for: it ends with the process.
  void stop();

 private:
  const ControlLayout& controls_;
  const ScriptRunner& runner_;
  const bool full_;
  HotkeyPoll* const hotkeys_;
  const std::function<void()>& openUpdateNotice_;
  HWND window_ = nullptr;
  SkinLoader skin_;
  std::shared_ptr<StartupReads> reads_;  // the notice pages, read on a worker
  bool stopped_ = false;
  // An update notice that came during a run or while the window was hidden.
  bool updateNoticePending_ = false;
};

}  // namespace qelvo

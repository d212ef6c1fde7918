// Recording's cost under Wine, each beside a bare reference in the same run:
//  - the hooks: the time SendInput takes per event while the recorder's hooks
//    listen (on their own thread, keeping injected input for the measure),
//    beside the same while a bare pair of hooks that only pass the event on
//    listen; rounds alternate, p50 and p99 of each and the excess;
//  - End: 20000 events of ten minutes of dense input (typing, clicks, drags,
//    wheel) folded into lines and inserted into a script model as one change,
//    beside inserting the same lines premade.
#include <windows.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "app/input_recorder_win.h"
#include "bench/bench_support_win.h"
#include "platform/input_actions_win.h"
#include "script/recording.h"
#include "script/script_model.h"

using namespace qelvo;

namespace {

LRESULT CALLBACK passOn(int code, WPARAM message, LPARAM data) { return CallNextHookEx(nullptr, code, message, data); }

// The reference: hooks that do nothing, on a thread of their own.
class BareHooks {
 public:
  BareHooks() {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, ready] {
      threadId_ = GetCurrentThreadId();
      MSG msg;
      PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
      HINSTANCE module = GetModuleHandleW(nullptr);
      HHOOK keys = SetWindowsHookExW(WH_KEYBOARD_LL, passOn, module, 0);
      HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, passOn, module, 0);
      SetEvent(ready);
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
      UnhookWindowsHookEx(keys);
      UnhookWindowsHookEx(mouse);
    });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
  }
  ~BareHooks() {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }

 private:
  std::thread thread_;
  DWORD threadId_ = 0;
};

// One event each: F24 down or up, or a wheel event that turns nothing (a
// pointer move with no button down would be passed on without being queued).
void sendOne(int i, std::vector<double>& took) {
  INPUT in{};
  if (i % 3 == 2) {
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_WHEEL;
  } else {
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = VK_F24;
    in.ki.dwFlags = (i % 3 == 1) ? KEYEVENTF_KEYUP : 0;
  }
  const double start = test::nowMs();
  SendInput(1, &in, sizeof in);
  took.push_back(test::nowMs() - start);
}

// Ten minutes of dense input: words typed, a chord now and then, clicks, drags
// with their path, wheel turns.
std::vector<InputEvent> denseInput(size_t count) {
  std::vector<InputEvent> events;
  int64_t us = 0;
  int32_t x = 400, y = 300;
  auto add = [&](InputEventKind kind, int32_t key, MouseButton button, int32_t delta, int64_t after) {
    us += after;
    InputEvent e;
    e.kind = kind;
    e.microseconds = us;
    e.virtualKey = key;
    e.button = button;
    e.x = x;
    e.y = y;
    e.wheelDelta = delta;
    events.push_back(e);
  };
  for (int round = 0; events.size() < count; ++round) {
    for (int k = 0; k < 6; ++k) {
      const int32_t key = 'A' + (round + k) % 26;
      add(InputEventKind::KeyDown, key, MouseButton::Left, 0, 60'000);
      add(InputEventKind::KeyUp, key, MouseButton::Left, 0, 40'000);
    }
    add(InputEventKind::KeyDown, 162, MouseButton::Left, 0, 80'000);
    add(InputEventKind::KeyDown, 'S', MouseButton::Left, 0, 30'000);
    add(InputEventKind::KeyUp, 'S', MouseButton::Left, 0, 30'000);
    add(InputEventKind::KeyUp, 162, MouseButton::Left, 0, 30'000);
    x = 100 + round % 800;
    add(InputEventKind::ButtonDown, 0, MouseButton::Left, 0, 150'000);
    add(InputEventKind::ButtonUp, 0, MouseButton::Left, 0, 70'000);
    add(InputEventKind::ButtonDown, 0, MouseButton::Left, 0, 200'000);
    for (int step = 0; step < 8; ++step) {
      x += 5;
      y += 3;
      add(InputEventKind::Move, 0, MouseButton::Left, 0, 16'000);
    }
    add(InputEventKind::ButtonUp, 0, MouseButton::Left, 0, 20'000);
    y = 300;
    for (int notch = 0; notch < 3; ++notch) add(InputEventKind::Wheel, 0, MouseButton::Left, -120, 40'000);
  }
  events.resize(count);
  // Spread over ten minutes exactly.
  const int64_t span = events.back().microseconds;
  for (InputEvent& e : events) e.microseconds = e.microseconds * 600'000'000 / span;
  return events;
}

}  // namespace

int main() {
  WindowsInputActions clock;
  std::vector<double> recorderTimes, bareTimes;
  constexpr int kRounds = 10, kEventsPerRound = 300;
  for (int round = 0; round < kRounds; ++round) {
    {
      InputRecorder recorder(clock, {.keepInjected = true});
      if (!recorder.start()) {
        std::printf("the recorder's hooks were refused\n");
        return 1;
      }
      for (int i = 0; i < kEventsPerRound; ++i) sendOne(i, recorderTimes);
      Sleep(50);
      recorder.stop();
    }
    {
      BareHooks bare;
      for (int i = 0; i < kEventsPerRound; ++i) sendOne(i, bareTimes);
      Sleep(50);
    }
  }
  const double recorderP50 = bench::median(recorderTimes), bareP50 = bench::median(bareTimes);
  const double recorderP99 = bench::quantile(recorderTimes, 0.99), bareP99 = bench::quantile(bareTimes, 0.99);
  std::printf("| hooks: SendInput per event (%zu events each) | recorder | bare hooks | excess |\n", recorderTimes.size());
  std::printf("|---|---|---|---|\n");
  std::printf("| p50 | %.3f ms | %.3f ms | %.3f ms |\n", recorderP50, bareP50, recorderP50 - bareP50);
  std::printf("| p99 | %.3f ms | %.3f ms | %.3f ms |\n", recorderP99, bareP99, recorderP99 - bareP99);

  const std::vector<InputEvent> events = denseInput(20000);
  std::vector<double> foldTimes, insertTimes;
  size_t lines = 0;
  double minutes = static_cast<double>(events.back().microseconds) / 60e6;
  for (int round = 0; round < 5; ++round) {
    {
      ScriptModel model;
      const double start = test::nowMs();
      Recording made = foldRecording(events, systemDoubleClickRule());
      model.insertRows(0, std::move(made.lines));
      foldTimes.push_back(test::nowMs() - start);
      lines = static_cast<size_t>(model.rowCount());
    }
    {
      ScriptModel model;
      std::vector<std::string> premade = foldRecording(events, systemDoubleClickRule()).lines;
      const double start = test::nowMs();
      model.insertRows(0, std::move(premade));
      insertTimes.push_back(test::nowMs() - start);
    }
  }
  std::printf("\n| End: %zu events (%.1f min) into %zu rows | fold + insert | insert premade rows | excess |\n",
              events.size(), minutes, lines);
  std::printf("|---|---|---|---|\n");
  std::printf("| median of 5 | %.1f ms | %.1f ms | %.1f ms |\n", bench::median(foldTimes), bench::median(insertTimes),
              bench::median(foldTimes) - bench::median(insertTimes));
  return 0;
}

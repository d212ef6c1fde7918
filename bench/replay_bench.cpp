// The replay benchmark's bare reference (bench/replay.sh), a timer-and-tap
// loop: taps F24 once now and then once after each gap, a gap being waits
// (microseconds) and pointer moves ("m800,200") in a row, as
// "250000+m800,200+60000"; each wait on a high-resolution waitable timer where
// the system has one. The same waits and moves as a replay's lines, with
// nothing else between them.
// Usage: replay_bench <gap>...
#include <windows.h>

#include <cstdlib>

namespace {

constexpr DWORD kHighResolutionTimer = 0x00000002;

void tap() {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = VK_F24;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof in[0]);
}

}  // namespace

int main(int argc, char** argv) {
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
  if (!timer) timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  if (!timer) return 2;
  // The first pointer move of a process costs far more than the rest.
  POINT at{};
  GetCursorPos(&at);
  SetCursorPos(at.x, at.y);
  tap();
  for (int i = 1; i < argc; ++i) {
    for (char* step = argv[i]; *step;) {
      if (*step == 'm') {
        const long x = std::strtol(step + 1, &step, 10);
        const long y = std::strtol(step + 1, &step, 10);
        SetCursorPos(static_cast<int>(x), static_cast<int>(y));
        if (*step == '+') ++step;
        continue;
      }
      const long long microseconds = std::strtoll(step, &step, 10);
      if (*step == '+') ++step;
      if (microseconds <= 0) continue;
      LARGE_INTEGER due;
      due.QuadPart = -10 * microseconds;  // relative, in 100 ns
      SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
      WaitForSingleObject(timer, INFINITE);
    }
    tap();
  }
  CloseHandle(timer);
  return 0;
}

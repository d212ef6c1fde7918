// The newer line forms beside the least the system can do, in the same run:
// the error of a random wait beside a delay line and a bare timer-and-tap loop;
// how soon a colour wait notices a colour change beside a bare GetPixel poller;
// how fast a text line types beside a bare SendInput loop. Prints markdown tables.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/gbk_text_win.h"
#include "base/gdi_win.h"
#include "base/unique_handle_win.h"
#include "bench/bench_support_win.h"
#include "bench/sink_window.h"
#include "platform/input_actions_win.h"
#include "platform/picture_files_win.h"
#include "script/picture_search.h"
#include "script/runner.h"
#include "script/script_model.h"
#include "tests/support/clock_win.h"
#include "tests/support/no_messages.h"
#include "tests/support/no_window.h"

namespace {

using namespace qelvo;
using qelvo::test::NoMessages;
using qelvo::test::NoWindow;
using qelvo::test::nowMs;

// The real actions, with the moments that the figures are taken from: when a
// wait begins and what it asks for, and when a tap or a text is handed on.
struct StampedInput final : InputActions {
  WindowsInputActions real;
  // Each call overwrites these, so they describe the last wait and the last tap. The scripts here
  // have one wait followed by one tap, and the stamps are read after waitUntilIdle, when they
  // belong to the same run.
  double waitStartedAt = 0;
  int32_t waitAsked = 0;
  double tappedAt = 0;

  void keyDown(int32_t vk, bool extended) override { real.keyDown(vk, extended); }
  void keyUp(int32_t vk, bool extended) override { real.keyUp(vk, extended); }
  void tapKey(int32_t vk) override {
    // Stamped before the key is sent, so that the cost of sending it stays out of the wait's
    // error.
    tappedAt = nowMs();
    real.tapKey(vk);
  }
  void clickMouse(MouseButton button) override { real.clickMouse(button); }
  void moveCursor(int32_t x, int32_t y) override { real.moveCursor(x, y); }
  void pressKey(int32_t vk, bool extended) override { real.pressKey(vk, extended); }
  void releaseKey(int32_t vk, bool extended) override { real.releaseKey(vk, extended); }
  void pressButton(MouseButton button) override { real.pressButton(button); }
  void releaseButton(MouseButton button) override { real.releaseButton(button); }
  void turnWheel(int32_t notches) override { real.turnWheel(notches); }
  void typeText(std::string_view gbkText) override { real.typeText(gbkText); }
  std::optional<uint32_t> screenColour(int32_t x, int32_t y) override { return real.screenColour(x, y); }
  PictureLook findPicture(std::string_view name, int32_t tolerance) override {
    return real.findPicture(name, tolerance);
  }
  void forgetPictures() override { real.forgetPictures(); }
  void waitPumping(int32_t ms) override {
    // Stamped before the real wait is entered, so that whatever it spends on setting itself up
    // counts as part of the wait.
    waitStartedAt = nowMs();
    waitAsked = ms;
    real.waitPumping(ms);
  }
  ScreenPoint cursorPosition() override { return real.cursorPosition(); }
  bool holdsKey(int32_t vk) const override { return real.holdsKey(vk); }
  int64_t microsecondsNow() override { return real.microsecondsNow(); }
  void readyThread() override { real.readyThread(); }
  void abortWaits() override { real.abortWaits(); }
};

struct Runner {
  ScriptModel script;
  NoWindow view;
  StampedInput input;
  NoMessages messages;
  // Declared last because it works on the four members above: it is built after them and destroyed
  // before them.
  ScriptRunner runner{script, view, input, messages};
};

void tapA() {
  keybd_event('A', 0, 0, 0);
  keybd_event('A', 0, KEYEVENTF_KEYUP, 0);
}

// A high-resolution timer as a bare program would wait on it.
UniqueKernelHandle bareTimer() {
  UniqueKernelHandle timer(CreateWaitableTimerExW(nullptr, nullptr, 0x00000002, TIMER_ALL_ACCESS));
  // The fallback where the first kind of timer cannot be made. FALSE makes it reset itself when a
  // wait on it ends, so one handle serves wait after wait.
  if (!timer) timer.reset(CreateWaitableTimerW(nullptr, FALSE, nullptr));
  return timer;
}

void bareWait(HANDLE timer, int ms) {
  LARGE_INTEGER due;
  // A negative due time counts from now, in units of 100 ns: 150 ms becomes -1500000.
  due.QuadPart = -10000LL * ms;
  SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
  WaitForSingleObject(timer, INFINITE);
}

void printRow(const char* name, const std::vector<double>& v) {
  std::printf("| %s | %zu | %+.2f | %+.2f | %+.2f | %+.2f |\n", name, v.size(), bench::quantile(v, 0.5),
              bench::quantile(v, 0.9), bench::p95(v), bench::worst(v));
}

// Subtracts a quantile of b from the same quantile of a, and does not take the quantile of
// differences: the two samples are not paired value by value. The interval is bootstrapped for the
// same two quantiles, so it belongs to the difference printed before it.
void printExcess(const char* name, const std::vector<double>& a, const std::vector<double>& b) {
  // The inner lambda copies q, because it is used after the outer call has returned.
  const auto statistic = [](double q) { return [q](const std::vector<double>& v) { return bench::quantile(v, q); }; };
  const bench::Interval m = bench::bootstrapExcess(a, b, statistic(0.5));
  const bench::Interval p90 = bench::bootstrapExcess(a, b, statistic(0.9));
  std::printf("| %s | %+.2f [%+.2f, %+.2f] | %+.2f [%+.2f, %+.2f] |\n", name,
              bench::quantile(a, 0.5) - bench::quantile(b, 0.5), m.low, m.high,
              bench::quantile(a, 0.9) - bench::quantile(b, 0.9), p90.low, p90.high);
}

// Random waits: the time from a wait's start to the next tap, less what it asked.
void randomWaitError() {
  // 20 rounds of 5 make 100 gaps for each way. Taking the ways in turn within a round spreads a
  // slow spell of the machine over all three.
  constexpr int kRounds = 20;
  constexpr int kGapsPerRound = 5;
  bench::SinkWindow sink;
  waitPumping(300);
  Runner random;
  random.script.replaceRows({"随机延时100到200毫秒", "按键盘A键一次"});
  Runner delay;
  delay.script.replaceRows({"延时150毫秒", "按键盘A键一次"});
  const UniqueKernelHandle timer = bareTimer();
  // The seed is fixed, so the generator yields the same sequence in each run of the bench.
  std::mt19937 draws(7);
  std::uniform_int_distribution<int> drawMs(100, 200);

  std::vector<double> ofRandom, ofDelay, ofBare;
  const auto runLines = [](Runner& r, std::vector<double>& errors) {
    for (int g = 0; g < kGapsPerRound; ++g) {
      r.runner.startRun();
      r.runner.waitUntilIdle();
      // What a random row drew is known only from the request it passed to the wait, hence
      // waitAsked. A wait begun at 1000.0 that asked for 137 ms, with the tap at 1137.6, gives
      // +0.6.
      errors.push_back(r.input.tappedAt - r.input.waitStartedAt - r.input.waitAsked);
    }
  };
  for (int round = 0; round < kRounds; ++round) {
    runLines(random, ofRandom);
    runLines(delay, ofDelay);
    for (int g = 0; g < kGapsPerRound; ++g) {
      const int ms = drawMs(draws);
      const double start = nowMs();
      bareWait(timer.get(), ms);
      // Taken before the tap, as StampedInput does, so that both figures leave out the cost of
      // sending the key.
      const double tapped = nowMs();
      tapA();
      ofBare.push_back(tapped - start - ms);
    }
    sink.takeKeyMessages();
  }
  std::printf("Random wait: error from the wait's start to the next tap, in ms (positive: late), %d rounds of\n"
              "%d gaps a way, the ways alternating; the bare loop waits on a high-resolution timer for a drawn\n"
              "100 to 200 ms and taps:\n\n",
              kRounds, kGapsPerRound);
  std::printf("| way | gaps | median | p90 | p95 | worst |\n|---|---:|---:|---:|---:|---:|\n");
  printRow("random wait line, 100 to 200 ms, through the runner", ofRandom);
  printRow("delay line, 150 ms, through the runner", ofDelay);
  printRow("bare timer-and-tap loop (reference)", ofBare);
  std::printf("\n| excess [95 %% bootstrap interval] | median | p90 |\n|---|---:|---:|\n");
  printExcess("random wait - bare loop", ofRandom, ofBare);
  printExcess("random wait - delay line", ofRandom, ofDelay);
  printExcess("delay line - bare loop", ofDelay, ofBare);
  std::printf("\n");
}

void paintPicture(HDC dc, const Picture& picture) {
  BITMAPINFO info{};
  // The negative height declares the rows to run from the top down, as Picture stores them; a
  // positive one would show the picture upside down. At 32 bits a pixel the rows need no padding.
  info.bmiHeader = {sizeof info.bmiHeader, picture.width, -picture.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  SetDIBitsToDevice(dc, 0, 0, DWORD(picture.width), DWORD(picture.height), 0, 0, 0, UINT(picture.height),
                    picture.pixels.data(), &info, DIB_RGB_COLORS);
}

// A window of its own thread that shows one colour until told to show another.
class ColourWindow {
 public:
  // The middle of the window, which is 100 pixels square with its corner at (600, 100). The colour
  // wait's row and its bare poller spell out 650 and 150 themselves, so a move of the window has
  // to be made there too.
  static constexpr int kX = 650, kY = 150;
  ColourWindow() {
    // The window must belong to the thread that pumps its messages, so that thread creates it. The
    // constructor returns only once the handle is there, because show() and the destructor send to
    // it.
    thread_ = std::thread([this] { run(); });
    while (!window_.load()) Sleep(5);
  }
  ~ColourWindow() {
    // A window can be destroyed only by its own thread, so it is asked to close. DefWindowProcW
    // then destroys it, WM_DESTROY posts the quit message, the loop in run() ends and join()
    // returns.
    PostMessageW(window_.load(), WM_CLOSE, 0, 0);
    thread_.join();
  }
  // Returns once the window has painted it.
  void show(COLORREF colour) { SendMessageW(window_.load(), WM_APP, colour, 0); }
  // The picture at the window's top-left corner, over its colour; once painted.
  void show(const Picture& picture) {
    // Only the pointer is passed, and the window keeps it for later repaints. The picture must
    // therefore live until another show() replaces it or the window is gone.
    SendMessageW(window_.load(), WM_APP + 1, 0, reinterpret_cast<LPARAM>(&picture));
  }

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive while CreateWindowExW is still running, which is why the erase
    // branch checks it. The WM_APP messages come through window_, which is published after the
    // pointer is stored.
    auto* self = reinterpret_cast<ColourWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
      case WM_APP:
      case WM_APP + 1:
        if (message == WM_APP) self->colour_ = static_cast<COLORREF>(wParam);
        // For a plain colour lParam is 0, so this also takes away the picture of an earlier trial.
        self->picture_ = reinterpret_cast<const Picture*>(lParam);
        // RDW_UPDATENOW has the erase done before the call returns, and GdiFlush pushes out
        // drawing that GDI still holds in a batch. As SendMessageW returns only after this branch,
        // the sender can stamp the moment of the paint right after show().
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        GdiFlush();
        return 0;
      case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd, &r);
        const UniqueGdiObject brush(CreateSolidBrush(self ? self->colour_ : 0));
        FillRect(reinterpret_cast<HDC>(wParam), &r, static_cast<HBRUSH>(brush.get()));
        if (self && self->picture_) paintPicture(reinterpret_cast<HDC>(wParam), *self->picture_);
        return 1;
      }
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
      default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
  }
  void run() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QelvoBenchColour";
    // When a later ColourWindow is made in the same process the name is already registered; the
    // call then fails without effect and the first registration is used.
    RegisterClassW(&wc);
    // Topmost, so that other windows do not cover the pixel being read, and never activated, so
    // that the keyboard focus stays with the sink that receives the taps.
    HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, wc.lpszClassName, L"colour",
                                  WS_POPUP, kX - 50, kY - 50, 100, 100, nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ShowWindow(window, SW_SHOWNOACTIVATE);
    // Stored last: the constructor is waiting for it, and from here on other threads may send
    // messages that need the object's pointer in place.
    window_ = window;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  }

  std::thread thread_;
  std::atomic<HWND> window_{nullptr};
  COLORREF colour_ = RGB(0, 0, 0);
  const Picture* picture_ = nullptr;
};

// One trial of a wait's reaction: the window shows its ground, then, a drawn 30
// to 130 ms later, what is awaited; the time from that paint to the tap that
// follows the wait, through the runner or by a bare poller that taps once it
// sees it.
double reactionTrial(ColourWindow& window, std::mt19937& draws, const std::function<void()>& showAwaited,
                     Runner& waiter, const std::function<void()>& bareUntilSeen, bool bare,
                     bench::SinkWindow& sink) {
  // Brings back the ground; what the previous trial awaited would otherwise still be showing and
  // end the wait at once.
  window.show(RGB(0x20, 0x20, 0x20));
  waitPumping(30);
  double shownAt = 0;
  // The drawn delay keeps the change from falling at the same point of the waiter's polling rhythm
  // in each trial.
  const int after = std::uniform_int_distribution<int>(30, 130)(draws);
  // The change has to come from another thread, because this one is busy inside the wait until it
  // ends.
  std::thread shower([&] {
    Sleep(static_cast<DWORD>(after));
    showAwaited();
    shownAt = nowMs();
  });
  double tappedAt = 0;
  if (bare) {
    bareUntilSeen();
    tappedAt = nowMs();
    tapA();
  } else {
    waiter.runner.startRun();
    waiter.runner.waitUntilIdle();
    tappedAt = waiter.input.tappedAt;
  }
  // Besides ending the thread, the join makes its write to shownAt visible here, so shownAt must
  // not be read earlier.
  shower.join();
  sink.takeKeyMessages();
  // Can come out slightly below 0: a waiter may see the pixels and tap before the shower thread
  // has got back from show() and read the clock.
  return tappedAt - shownAt;
}

// Colour waits: from the moment the window has painted the colour to the tap
// that follows the wait.
void colourWaitReaction() {
  constexpr int kTrials = 100;
  bench::SinkWindow sink;
  ColourWindow colour;
  waitPumping(300);
  Runner waiter;
  // The row writes the colour as red, green, blue in hex, so 12AB34 is RGB(0x12, 0xAB, 0x34)
  // below. The two must change together, or the runner and the poller wait for different colours.
  waiter.script.replaceRows({"等待屏幕坐标(650,150)颜色为12AB34最多3000毫秒", "按键盘A键一次"});
  const UniqueKernelHandle timer = bareTimer();
  std::mt19937 draws(11);
  // One DC of the whole screen is held for all trials, so that the poller pays only for GetPixel
  // at each look.
  const WindowDC screen(nullptr);
  const auto showColour = [&] { colour.show(RGB(0x12, 0xAB, 0x34)); };
  // Looks first and waits 10 ms only when the colour is not there yet. There is no time limit: it
  // returns only once the colour is read.
  const auto bareUntilSeen = [&] {
    while (GetPixel(screen.get(), 650, 150) != RGB(0x12, 0xAB, 0x34)) bareWait(timer.get(), 10);
  };
  std::vector<double> ofRunner, ofBare;
  for (int t = 0; t < kTrials; ++t) {
    ofRunner.push_back(reactionTrial(colour, draws, showColour, waiter, bareUntilSeen, false, sink));
    ofBare.push_back(reactionTrial(colour, draws, showColour, waiter, bareUntilSeen, true, sink));
  }
  std::printf("Colour wait: from the window's paint of the awaited colour to the next tap, in ms, %d trials a\n"
              "way alternating; the change comes 30 to 130 ms after the wait began; the bare poller reads\n"
              "GetPixel, waits 10 ms on a high-resolution timer, and taps once the colour is there:\n\n",
              kTrials);
  std::printf("| way | trials | median | p90 | p95 | worst |\n|---|---:|---:|---:|---:|---:|\n");
  printRow("colour wait line through the runner", ofRunner);
  printRow("bare GetPixel poller (reference)", ofBare);
  std::printf("\n| excess [95 %% bootstrap interval] | median | p90 |\n|---|---:|---:|\n");
  printExcess("colour wait - bare poller", ofRunner, ofBare);
  std::printf("\n");
}

// A picture of noise, as a busy screen or a button looks to a search.
Picture noise(int32_t width, int32_t height, uint32_t seed) {
  std::mt19937 draws(seed);
  Picture picture{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
  // The mask leaves the top byte 0, so a pixel holds just its 24 bits of colour. Width, height and
  // seed settle the picture, and the callers give each picture a seed of its own.
  for (uint32_t& pixel : picture.pixels) pixel = draws() & 0xFFFFFFu;
  return picture;
}

// The pictures of the picture parts in a folder of their own, the working directory meanwhile.
class PictureFolder {
 public:
  PictureFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The old directory has to be read before the change below, since the destructor returns to
    // it. The two folders after that are made by relative names and so land in the new one.
    GetCurrentDirectoryW(MAX_PATH, previous_);
    folder_ = std::wstring(temp) + L"qelvo-bench-pictures";
    CreateDirectoryW(folder_.c_str(), nullptr);
    SetCurrentDirectoryW(folder_.c_str());
    CreateDirectoryW(L"脚本", nullptr);
    CreateDirectoryW(kPictureFolder, nullptr);
  }
  ~PictureFolder() {
    // RemoveDirectoryW takes only an empty folder, so the files go first and the folders after
    // them, in the reverse order of their making. The outer folder can go only after the working
    // directory has moved out of it.
    for (const std::wstring& name : saved_) DeleteFileW(name.c_str());
    RemoveDirectoryW(kPictureFolder);
    RemoveDirectoryW(L"脚本");
    SetCurrentDirectoryW(previous_);
    RemoveDirectoryW(folder_.c_str());
  }
  void save(std::string_view gbkName, const Picture& picture) {
    // Noted before the file is written, so that the destructor also deletes a file whose writing
    // broke off halfway.
    saved_.push_back(picturePath(gbkName));
    writePngFile(saved_.back(), picture.view(), true);
  }

 private:
  wchar_t previous_[MAX_PATH]{};
  std::wstring folder_;
  std::vector<std::wstring> saved_;
};

// The bare program's capture: the virtual screen into a DIB section by one BitBlt.
class BareCapture {
 public:
  BareCapture()
      : left_(GetSystemMetrics(SM_XVIRTUALSCREEN)),
        top_(GetSystemMetrics(SM_YVIRTUALSCREEN)),
        width_(GetSystemMetrics(SM_CXVIRTUALSCREEN)),
        height_(GetSystemMetrics(SM_CYVIRTUALSCREEN)),
        screen_(GetDC(nullptr)),
        memory_(CreateCompatibleDC(screen_)) {
    BITMAPINFO info{};
    // Rows from the top down at 4 bytes a pixel, so that row times width plus column finds a pixel
    // in bits_.
    info.bmiHeader = {sizeof info.bmiHeader, width_, -height_, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(screen_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<const uint32_t*>(bits);
    old_ = SelectObject(memory_, bitmap_);
  }
  ~BareCapture() {
    // A bitmap cannot be deleted while it is selected into a DC, so the DC's original one goes
    // back in first.
    SelectObject(memory_, old_);
    DeleteObject(bitmap_);
    DeleteDC(memory_);
    ReleaseDC(nullptr, screen_);
  }
  void take() {
    // The source starts at the virtual screen's own origin, which is negative when a monitor lies
    // left of or above the primary one. CAPTUREBLT brings layered windows into the copy too.
    BitBlt(memory_, 0, 0, width_, height_, screen_, left_, top_, SRCCOPY | CAPTUREBLT);
    // The pixels are read straight from memory through bits_, so GDI has to finish its batched
    // drawing first.
    GdiFlush();
  }
  // Whether the picture is at (x, y) of the screen, pixel for pixel.
  bool shows(const Picture& picture, int32_t x, int32_t y) const {
    // Screen coordinates are shifted by the origin: with left_ -1920, top_ 0 and width_ 3840, the
    // point (600, 100) is element 100 * 3840 + 2520 = 386520. Nothing is checked against the
    // edges, so the picture must lie wholly inside the capture. The top byte is masked off, as it
    // is not part of the colour.
    for (int32_t py = 0; py < picture.height; ++py)
      for (int32_t px = 0; px < picture.width; ++px)
        if ((bits_[size_t(y - top_ + py) * size_t(width_) + size_t(x - left_ + px)] & 0xFFFFFFu) !=
            picture.view().at(px, py))
          return false;
    return true;
  }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  // Members are initialised in the order declared here: screen_ has to stay before memory_, which
  // is created from it.
  int32_t left_, top_, width_, height_;
  HDC screen_, memory_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  const uint32_t* bits_ = nullptr;
};

// A top-most window over the whole screen showing a picture of its size.
struct ScreenCover {
  // The window procedure gets no object, so the picture is reached through this static. It
  // therefore serves one cover at a time, has to be set before the window is created, and points
  // to a picture that must outlive the window.
  static inline const Picture* shown = nullptr;
  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND && shown) {
      paintPicture(reinterpret_cast<HDC>(wParam), *shown);
      return 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  UniqueWindow window;
  explicit ScreenCover(const Picture& picture) {
    shown = &picture;
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QelvoBenchScreen";
    RegisterClassW(&wc);
    window.reset(CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP,
                                 GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                                 picture.width, picture.height, nullptr, nullptr, wc.hInstance, nullptr));
    ShowWindow(window.get(), SW_SHOWNOACTIVATE);
    UpdateWindow(window.get());
    // The window belongs to this thread, so its messages are handled only while this thread pumps;
    // the half second also lets the screen settle before anything is timed.
    waitPumping(500);
  }
};

// One look for a 32x32 picture that is not on the screen (every place tried):
// the capture and search of a picture line beside the bare program's capture
// alone, on screens from noise to near-matches everywhere.
void pictureSearchCost() {
  constexpr int kPairs = 31;
  PictureFolder folder;
  WindowsInputActions input;
  BareCapture bare;
  const Picture button = noise(32, 32, 3);
  // All 1024 pixels have the button's first colour, and the next line changes the lowest bit of
  // the last one. On a screen of that colour each place matches for 1023 pixels in row order and
  // fails at the last, so a search that compares in that order gains nothing from giving up early.
  Picture nearly(32, 32, std::vector<uint32_t>(32 * 32, button.pixels[0]));
  nearly.pixels.back() ^= 0x000001u;
  folder.save("按钮.png", button);
  folder.save("几乎.png", nearly);
  const Picture busy = noise(bare.width(), bare.height(), 5);
  const Picture plain(bare.width(), bare.height(),
                      std::vector<uint32_t>(size_t(bare.width()) * size_t(bare.height()), button.pixels[0]));
  const struct {
    const char* what;
    const Picture* screen;
    const char* picture;
    int32_t tolerance;
  } cases[] = {
      {"a screen of noise, tolerance 0", &busy, "按钮.png", 0},
      {"a screen of noise, tolerance 16", &busy, "按钮.png", 16},
      {"a screen of the picture's first pixel's colour", &plain, "按钮.png", 0},
      {"near-matches everywhere: the picture all that colour but its last pixel", &plain, "几乎.png", 0},
  };
  std::printf("One look for a 32x32 picture that is nowhere on a %dx%d screen: capture and search through\n"
              "WindowsInputActions::findPicture beside a bare BitBlt of the virtual screen into a DIB section,\n"
              "%d pairs a case alternating which goes first; ms:\n\n",
              bare.width(), bare.height(), kPairs);
  std::printf("| screen | bare capture, median | capture + search, median | search's excess per pair, median "
              "[95 %% interval] | excess / bare capture | limit <= 100 %% |\n|---|---:|---:|---:|---:|---|\n");
  for (const auto& c : cases) {
    // Lives for one case and is destroyed before the next cover is made, as the shared static
    // needs.
    const ScreenCover cover(*c.screen);
    // Checks that the picture really is absent, since a hit could end the search early and flatter
    // the figure. This look is not timed.
    if (input.findPicture(c.picture, c.tolerance).state != PictureState::Absent) std::printf("unexpected look\n");
    std::vector<double> bareMs, oursMs, excess;
    for (int i = 0; i < kPairs; ++i) {
      double pair[2] = {};
      for (int k = 0; k < 2; ++k) {
        // In even pairs the search goes first, in odd ones the bare capture. The bool also picks
        // the slot: pair[0] is the bare time and pair[1] the search's, whichever ran first.
        const bool ours = (i + k) % 2 == 0;
        const double from = nowMs();
        if (ours) {
          input.findPicture(c.picture, c.tolerance);
        } else {
          bare.take();
        }
        pair[ours] = nowMs() - from;
      }
      bareMs.push_back(pair[0]);
      oursMs.push_back(pair[1]);
      excess.push_back(pair[1] - pair[0]);
    }
    const bench::Interval in = bench::quantileInterval(excess, 0.5);
    // The median of the excess per pair over the median bare capture: 6 ms over 8 ms is 75 %,
    // which meets the limit. The verdict uses this share and not the interval.
    const double share = bench::median(excess) / bench::median(bareMs);
    std::printf("| %s | %.1f | %.1f | %+.1f [%+.1f, %+.1f] | %.0f %% | %s |\n", c.what, bench::median(bareMs),
                bench::median(oursMs), bench::median(excess), in.low, in.high, 100 * share,
                share <= 1.0 ? "met" : "not met");
  }
  std::printf("\n");
}

// Picture waits: from the window's paint of the picture to the tap after the
// wait, beside a bare poller that takes the screen every 50 ms the same way and
// compares the place it knows the picture appears at.
void pictureWaitReaction() {
  constexpr int kTrials = 100;
  PictureFolder folder;
  // Declared before the window so that it outlives it: the window keeps only a pointer to the
  // picture it shows.
  const Picture button = noise(32, 32, 9);
  folder.save("出现.png", button);
  bench::SinkWindow sink;
  ColourWindow window;  // its top-left corner at (600, 100)
  waitPumping(300);
  Runner waiter;
  waiter.script.replaceRows({"等待屏幕出现图片(出现.png)最多3000毫秒", "按键盘A键一次"});
  BareCapture bare;
  const UniqueKernelHandle timer = bareTimer();
  std::mt19937 draws(13);
  const auto showPicture = [&] { window.show(button); };
  const auto bareUntilSeen = [&] {
    // Stops after 3000 ms, the same limit as in the runner's row, so a picture that is never seen
    // cannot hang the bench.
    for (const double until = nowMs() + 3000; nowMs() < until;) {
      const double lookedAt = nowMs();
      bare.take();
      if (bare.shows(button, ColourWindow::kX - 50, ColourWindow::kY - 50)) return;
      // Waits out what is left of 50 ms since the look began: a look of 12 ms leaves 38. A look
      // that took 50 ms or more still waits 1 ms, since the timer should not be given 0 or a
      // negative time.
      bareWait(timer.get(), std::max(1, 50 - static_cast<int>(nowMs() - lookedAt)));
    }
  };
  // Which way goes first alternates from trial to trial.
  std::vector<double> ofRunner, ofBare;
  for (int t = 0; t < kTrials; ++t) {
    // False stands for the runner: trial 0 goes runner then bare, trial 1 bare then runner.
    for (const bool isBare : {t % 2 == 1, t % 2 == 0}) {
      const double ms = reactionTrial(window, draws, showPicture, waiter, bareUntilSeen, isBare, sink);
      (isBare ? ofBare : ofRunner).push_back(ms);
    }
  }
  std::printf("Picture wait: from the window's paint of a 32x32 picture to the next tap, in ms, %d trials a way\n"
              "alternating; the picture comes 30 to 130 ms after the wait began; the bare poller takes the screen\n"
              "every 50 ms by one BitBlt and compares the place it knows:\n\n",
              kTrials);
  std::printf("| way | trials | median | p90 | p95 | worst |\n|---|---:|---:|---:|---:|---:|\n");
  printRow("picture wait line through the runner", ofRunner);
  printRow("bare capture-and-compare poller (reference)", ofBare);
  const bench::Interval p95 = bench::quantileInterval(ofRunner, 0.95);
  // Judged by the upper end of the interval: a p95 of 55 ms with an interval of 50 to 62 prints
  // "not met".
  std::printf("\nPicture wait p95: %.1f ms [%.1f, %.1f] (limit <= 60 ms: %s).\n\n", bench::p95(ofRunner), p95.low,
              p95.high, p95.high <= 60 ? "met" : "not met");
  std::printf("| excess [95 %% bootstrap interval] | median | p90 |\n|---|---:|---:|\n");
  printExcess("picture wait - bare poller", ofRunner, ofBare);
  std::printf("\n");
}

// Text: characters a second of a 1000-character text line, beside a bare loop
// that sends the same down-and-up pairs.
void textRate() {
  constexpr int kBlocks = 60;
  std::wstring text;
  // Each third character is Chinese, 334 of the 1000, and the rest are small letters. All of them
  // take a single UTF-16 unit, so text.size() is the number of characters as well as of
  // down-and-up pairs.
  for (int i = 0; i < 1000; ++i) text += (i % 3 == 0) ? L'汉' : static_cast<wchar_t>(L'a' + i % 26);
  bench::SinkWindow sink;
  waitPumping(300);
  Runner typist;
  typist.script.replaceRows({"输入文字" + narrow(text)});
  const auto bareLoop = [&] {
    for (const wchar_t unit : text) {
      // With KEYEVENTF_UNICODE the unit travels in wScan and wVk stays 0. Down and up go in one
      // call, so a character costs one SendInput here.
      INPUT records[2]{};
      for (INPUT& r : records) {
        r.type = INPUT_KEYBOARD;
        r.ki.wScan = unit;
        r.ki.dwFlags = KEYEVENTF_UNICODE;
      }
      records[1].ki.dwFlags |= KEYEVENTF_KEYUP;
      SendInput(2, records, sizeof(INPUT));
    }
  };
  const auto trial = [&](bool bare) {
    const double start = nowMs();
    if (bare) {
      bareLoop();
    } else {
      typist.runner.startRun();
      typist.runner.waitUntilIdle();
    }
    // The rate is fixed before the wait for delivery, so it measures the sending alone. The wait,
    // for 2000 messages or 5 s at most, keeps this trial's backlog from weighing on the next.
    const double rate = static_cast<double>(text.size()) * 1000.0 / (nowMs() - start);
    const double until = nowMs() + 5000;
    while (sink.keyMessages() < static_cast<int>(2 * text.size()) && nowMs() < until) waitPumping(10);
    sink.takeKeyMessages();
    return rate;
  };
  std::vector<double> ratios, runnerRates, bareRates;
  for (int b = 0; b < kBlocks; ++b) {
    double best[2] = {};
    // The order runner, bare, bare, runner spreads a steady drift evenly over both. The bool is
    // the index: best[0] is the runner's better rate of two and best[1] the bare loop's.
    for (bool bare : {false, true, true, false}) {
      const double rate = trial(bare);
      (bare ? bareRates : runnerRates).push_back(rate);
      best[bare] = std::max(best[bare], rate);
    }
    ratios.push_back(best[0] / best[1]);
  }
  std::printf("Text: a line of %zu characters (a third of them Chinese) into a window of another thread,\n"
              "%d blocks of trials R S S R; characters a second:\n\n",
              text.size(), kBlocks);
  std::printf("| way | trials | median | worst |\n|---|---:|---:|---:|\n");
  std::printf("| text line through the runner | %zu | %.0f | %.0f |\n", runnerRates.size(), bench::median(runnerRates),
              *std::min_element(runnerRates.begin(), runnerRates.end()));
  std::printf("| bare SendInput loop (reference) | %zu | %.0f | %.0f |\n", bareRates.size(), bench::median(bareRates),
              *std::min_element(bareRates.begin(), bareRates.end()));
  // The limit is held against the lower end of this interval, so a median of 92 % with a lower end
  // of 88 % is "not met".
  const bench::Interval m = bench::quantileInterval(ratios, 0.5);
  std::printf("\nRunner / bare loop, best of each way in a block: median %.0f %% [%.0f, %.0f] over %zu blocks "
              "(limit >= 90 %%: %s).\n\n",
              100 * bench::quantile(ratios, 0.5), 100 * m.low, 100 * m.high, ratios.size(),
              m.low >= 0.9 ? "met" : "not met");
}

}  // namespace

// Every part, or those named: random, colour, text, picture, appear.
int main(int argc, char** argv) {
  // Names are compared exactly and several may be given; one that fits no part runs nothing. The
  // parts run in the order below, whatever the order of the arguments.
  const auto wanted = [&](const char* part) {
    if (argc < 2) return true;
    for (int a = 1; a < argc; ++a) {
      if (std::string(argv[a]) == part) return true;
    }
    return false;
  };
  if (wanted("random")) randomWaitError();
  if (wanted("colour")) colourWaitReaction();
  if (wanted("text")) textRate();
  if (wanted("picture")) pictureSearchCost();
  if (wanted("appear")) pictureWaitReaction();
  return 0;
}

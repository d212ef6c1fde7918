#pragma once
// A run of a few rows against a clock that only waits move, with every event
// that would reach the system in one list: for tests of what lines perform.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/runner.h"
#include "support/held_wait.h"
#include "support/quiet_input.h"
#include "support/recording_messages.h"

namespace qelvo::test {

using Events = std::vector<std::string>;

// The window and its rows: shows nothing, only answers.
struct RowsView final : RunnerView, ScriptList {
  std::vector<std::string> rows;  // set before a run, or with load() during one
  uint64_t changes = 0;
  std::string repeat = "1";
  // New rows, as a load during a run makes them (from the run thread: a test's hook).
  void load(std::vector<std::string> newRows) {
    rows = std::move(newRows);
    ++changes;
  }
  int rowCount() const override { return static_cast<int>(rows.size()); }
  std::string rowText(int row) const override {
    return row < rowCount() ? rows[static_cast<size_t>(row)] : std::string();
  }
  int selectedRow() const override { return -1; }
  uint64_t revision() const override { return changes; }
  void insertRow(int, std::string_view) override {}
  void removeRow(int) override {}
  void replaceRows(std::vector<std::string>) override {}
  std::string repeatText() override { return repeat; }
  void runStateChanged() override {}
};

// Every event that would reach the system, with a clock that only waits move.
struct EventInput final : QuietInput {
  Events events;  // run thread; read once it is idle, or under mutex
  std::mutex mutex;
  int64_t now = 0;
  std::function<uint32_t(int64_t now)> colourAt = [](int64_t) { return 0u; };
  // What a look for a picture finds at a moment; each look takes `lookTakes` ms.
  std::function<PictureLook(std::string_view name, int64_t now)> pictureAt = [](std::string_view, int64_t) {
    return PictureLook{};
  };
  int64_t lookTakes = 0;
  int forgotten = 0;  // runs whose pictures were let go
  std::function<void()> duringWait;
  HeldWait* held = nullptr;  // set: every wait lasts until the way out

  void add(std::string what) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(what));
  }
  static std::string key(int32_t vk, bool extended) { return std::to_string(vk) + (extended ? " ext" : ""); }
  void pressKey(int32_t vk, bool extended) override { add("press " + key(vk, extended)); }
  void releaseKey(int32_t vk, bool extended) override { add("release " + key(vk, extended)); }
  void pressButton(MouseButton b) override { add("press button " + std::to_string(static_cast<int>(b))); }
  void releaseButton(MouseButton b) override { add("release button " + std::to_string(static_cast<int>(b))); }
  void clickMouse(MouseButton b) override { add("click " + std::to_string(static_cast<int>(b))); }
  void turnWheel(int32_t notches) override { add("wheel " + std::to_string(notches)); }
  void typeText(std::string_view text) override { add("type [" + std::string(text) + "]"); }
  void keyDown(int32_t vk, bool extended) override { add("keyDown " + key(vk, extended)); }
  void keyUp(int32_t vk, bool extended) override { add("keyUp " + key(vk, extended)); }
  void tapKey(int32_t vk) override { add("tap " + std::to_string(vk)); }
  std::optional<uint32_t> screenColour(int32_t, int32_t) override {
    add("look @" + std::to_string(now));
    return colourAt(now);
  }
  PictureLook findPicture(std::string_view name, int32_t tolerance) override {
    add("find " + std::string(name) + " ~" + std::to_string(tolerance) + " @" + std::to_string(now));
    const PictureLook look = pictureAt(name, now);
    now += lookTakes;
    return look;
  }
  void forgetPictures() override { ++forgotten; }
  void moveCursor(int32_t x, int32_t y) override { add("move " + std::to_string(x) + "," + std::to_string(y)); }
  void waitPumping(int32_t ms) override {
    add("wait " + std::to_string(ms));
    if (held) held->sit();
    if (ms > 0) now += ms;
    if (duringWait) duringWait();
  }
  void abortWaits() override {
    if (held) held->abort();
  }
  int64_t microsecondsNow() override { return now * 1000; }
};

struct ScriptRun {
  RowsView view;
  EventInput input;
  RecordingMessages messages;
  ScriptRunner runner{view, view, input, messages};

  explicit ScriptRun(std::vector<std::string> rows, std::string repeat = "1") {
    view.rows = std::move(rows);
    view.repeat = std::move(repeat);
  }
  Events start() {
    runner.startRun();
    EXPECT_TRUE(runner.waitUntilIdle());
    return input.events;
  }
};

}  // namespace qelvo::test

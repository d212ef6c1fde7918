#include "script/recording.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "script/script_lines.h"

namespace qelvo {

namespace {

// A press and its release this close together are one tap or click; wheel
// notches this close together are one line.
constexpr int64_t kTogetherMicroseconds = 300'000;
// A click may wander this far between press and release.
constexpr int64_t kClickSlopPixels = 4;
// A drag's path is written at most this often.
constexpr int64_t kPathMicroseconds = 50'000;
// A shorter gap is not written: it joins the next one.
constexpr int64_t kShortestDelayMilliseconds = 10;

constexpr int32_t kHomeKey = 36;
constexpr int32_t kEndKey = 35;

// The hook tells the left-hand modifiers apart from the right-hand ones; lines
// name the left-hand ones by the generic keys.
int32_t lineKeyCode(int32_t hookKey) {
  switch (hookKey) {
    case 160: return 16;  // left Shift
    case 162: return 17;  // left Ctrl
    case 164: return 18;  // left Alt
    default: return hookKey;
  }
}

std::string_view buttonWord(MouseButton button) {
  switch (button) {
    case MouseButton::Left: return "左键";
    case MouseButton::Right: return "右键";
    case MouseButton::Middle: return "中键";
  }
  return "左键";
}

std::string moveLine(int32_t x, int32_t y) {
  return "鼠标移动到屏幕坐标(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

struct TimedLine {
  int64_t microseconds;
  std::string text;
};

struct Point {
  int64_t microseconds;
  int32_t x;
  int32_t y;
};

// A key or button that went down and is not yet written: it may still become
// a tap or a click.
struct OpenInput {
  bool isButton = false;
  int32_t key = 0;  // line key code
  MouseButton button = MouseButton::Left;
  Point down{};
  // A modifier already folded into a chord tap: its release writes nothing,
  // and it is written as pressed only if something else needs it held.
  bool inChord = false;
  // A modifier let go before the key it holds: if that key's release comes
  // soon, with nothing else between, the three are one chord tap.
  std::optional<int64_t> releasedAt;
  std::vector<Point> path;  // a button's pointer moves since it went down
};

class Folder {
 public:
  explicit Folder(const DoubleClickRule& rule) : doubleClick_(rule) {}

  void take(const InputEvent& e) {
    switch (e.kind) {
      case InputEventKind::KeyDown: keyDown(e); break;
      case InputEventKind::KeyUp: keyUp(e); break;
      case InputEventKind::ButtonDown: buttonDown(e); break;
      case InputEventKind::ButtonUp: buttonUp(e); break;
      case InputEventKind::Wheel: wheel(e); break;
      case InputEventKind::Move: move(e); break;
      case InputEventKind::Unnameable: ++leftOut_; break;
    }
  }

  Recording finish(int64_t endMicroseconds) {
    closeWheel();
    writeOpen(endMicroseconds);
    for (auto key = pressedKeys_.rbegin(); key != pressedKeys_.rend(); ++key)
      write(endMicroseconds, keyLine("松开", *key));
    for (auto button = pressedButtons_.rbegin(); button != pressedButtons_.rend(); ++button)
      write(endMicroseconds, "松开鼠标" + std::string(buttonWord(*button)));
    return Recording{withDelays(), leftOut_};
  }

 private:
  static std::string keyLine(std::string_view verb, int32_t key) {
    return std::string(verb) + std::string(*keyNameOf(key)) + "键";
  }

  // A line never goes before the one written ahead of it.
  void write(int64_t microseconds, std::string text) {
    if (!lines_.empty()) microseconds = std::max(microseconds, lines_.back().microseconds);
    lines_.push_back({microseconds, std::move(text)});
  }

  std::vector<OpenInput>::iterator openKey(int32_t key) {
    return std::find_if(open_.begin(), open_.end(),
                        [&](const OpenInput& o) { return !o.isButton && o.key == key && !o.releasedAt; });
  }

  bool isDown(int32_t key) {
    return std::find(pressedKeys_.begin(), pressedKeys_.end(), key) != pressedKeys_.end() || openKey(key) != open_.end();
  }

  void keyDown(const InputEvent& e) {
    const int32_t key = lineKeyCode(e.virtualKey);
    if (key == kHomeKey || key == kEndKey) return;
    if (!keyNameOf(key)) {
      // Counted once a press, not once an auto-repeat.
      if (std::find(unnamedDown_.begin(), unnamedDown_.end(), key) == unnamedDown_.end()) {
        unnamedDown_.push_back(key);
        ++leftOut_;
      }
      return;
    }
    if (isDown(key)) return;  // auto-repeat
    closeWheel();
    // Modifiers still held wait together for the key they may join; anything
    // else held open is written as pressed first.
    const bool chordMayGrow = std::all_of(open_.begin(), open_.end(), [](const OpenInput& o) {
      return !o.isButton && isModifierKey(o.key) && !o.releasedAt;
    });
    if (!chordMayGrow) writeOpen(e.microseconds);
    OpenInput opened;
    opened.key = key;
    opened.down = {e.microseconds, e.x, e.y};
    open_.push_back(opened);
  }

  void keyUp(const InputEvent& e) {
    const int32_t key = lineKeyCode(e.virtualKey);
    if (key == kHomeKey || key == kEndKey) return;
    std::erase(unnamedDown_, key);
    const auto open = openKey(key);
    if (open != open_.end()) {
      const bool last = open + 1 == open_.end();
      const bool soon = e.microseconds - open_.back().down.microseconds <= kTogetherMicroseconds;
      if (!last && soon) {
        // A modifier (only modifiers come before the last key).
        open->releasedAt = e.microseconds;
        return;
      }
      if (last && open->inChord) {
        open_.erase(open);
        return;
      }
      if (last && soon) {
        writeTap(*open);
        open_.pop_back();
        std::erase_if(open_, [](const OpenInput& o) { return o.releasedAt.has_value(); });
        return;
      }
    } else if (std::find(pressedKeys_.begin(), pressedKeys_.end(), key) == pressedKeys_.end()) {
      return;  // went down before the recording began
    }
    closeWheel();
    writeOpen(e.microseconds);
    std::erase(pressedKeys_, key);
    write(e.microseconds, keyLine("松开", key));
  }

  // The open modifiers before the key join it as a chord, and stay held.
  void writeTap(const OpenInput& tapped) {
    std::string name;
    for (OpenInput& o : open_) {
      if (&o == &tapped) break;
      name += std::string(*keyNameOf(o.key)) + "+";
      o.inChord = true;
    }
    name += *keyNameOf(tapped.key);
    write(tapped.down.microseconds, buildTapLine(name));
  }

  // Everything held open is written as pressed, in the order it went down; a
  // modifier kept from a chord goes down with the first key that needs it. Then
  // the modifiers let go early are written as released, in their order.
  void writeOpen(int64_t now) {
    std::vector<OpenInput> open = std::move(open_);
    open_.clear();
    const auto fresh = std::find_if(open.begin(), open.end(), [](const OpenInput& o) { return !o.inChord; });
    const int64_t chordKeptUntil = fresh != open.end() ? fresh->down.microseconds : now;
    std::vector<const OpenInput*> released;
    for (const OpenInput& o : open) {
      if (!o.isButton) {
        write(o.inChord ? chordKeptUntil : o.down.microseconds, keyLine("按下", o.key));
        if (o.releasedAt) {
          released.push_back(&o);
        } else {
          pressedKeys_.push_back(o.key);
        }
        continue;
      }
      writePress(o.button, o.down);
      for (const Point& p : o.path) followPath(p);
    }
    std::stable_sort(released.begin(), released.end(),
                     [](const OpenInput* a, const OpenInput* b) { return *a->releasedAt < *b->releasedAt; });
    for (const OpenInput* o : released) write(*o->releasedAt, keyLine("松开", o->key));
  }

  void writePress(MouseButton button, const Point& at) {
    write(at.microseconds, moveLine(at.x, at.y));
    write(at.microseconds, "按下鼠标" + std::string(buttonWord(button)));
    pressedButtons_.push_back(button);
    pathWritten_ = at;
    pathLatest_.reset();
  }

  void followPath(const Point& p) {
    if (p.microseconds - pathWritten_.microseconds >= kPathMicroseconds) {
      if (p.x != pathWritten_.x || p.y != pathWritten_.y) write(p.microseconds, moveLine(p.x, p.y));
      pathWritten_ = p;
      pathLatest_.reset();
    } else {
      pathLatest_ = p;
    }
  }

  void buttonDown(const InputEvent& e) {
    closeWheel();
    writeOpen(e.microseconds);
    const Point at{e.microseconds, e.x, e.y};
    if (e.button == MouseButton::Middle) {
      writePress(e.button, at);
      return;
    }
    OpenInput opened;
    opened.isButton = true;
    opened.button = e.button;
    opened.down = at;
    open_.push_back(opened);
  }

  void buttonUp(const InputEvent& e) {
    const Point at{e.microseconds, e.x, e.y};
    if (!open_.empty() && open_.back().isButton && open_.back().button == e.button) {
      const OpenInput& down = open_.back();
      const int64_t dx = at.x - down.down.x;
      const int64_t dy = at.y - down.down.y;
      if (at.microseconds - down.down.microseconds <= kTogetherMicroseconds &&
          dx * dx + dy * dy <= kClickSlopPixels * kClickSlopPixels) {
        writeClick(down.button, down.down);
        open_.pop_back();
        return;
      }
    } else if (std::find(pressedButtons_.begin(), pressedButtons_.end(), e.button) == pressedButtons_.end()) {
      return;  // went down before the recording began
    }
    closeWheel();
    writeOpen(e.microseconds);
    // The path's end, then the release where the pointer is.
    for (const Point& end : {pathLatest_.value_or(pathWritten_), at}) {
      if (end.x != pathWritten_.x || end.y != pathWritten_.y) write(end.microseconds, moveLine(end.x, end.y));
      pathWritten_ = end;
    }
    pathLatest_.reset();
    std::erase(pressedButtons_, e.button);
    write(at.microseconds, "松开鼠标" + std::string(buttonWord(e.button)));
  }

  void writeClick(MouseButton button, const Point& at) {
    if (button == MouseButton::Left && lastClick_ && lastClickLines_ == lines_.size() &&
        at.microseconds - lastClick_->microseconds <= int64_t{doubleClick_.milliseconds} * 1000 &&
        std::abs(at.x - lastClick_->x) * 2 <= doubleClick_.width &&
        std::abs(at.y - lastClick_->y) * 2 <= doubleClick_.height) {
      lines_.back().text = "双击鼠标左键";
      lastClick_.reset();
      return;
    }
    write(at.microseconds, moveLine(at.x, at.y));
    write(at.microseconds, "单机鼠标" + std::string(buttonWord(button)) + "一次");
    if (button == MouseButton::Left) {
      lastClick_ = at;
      lastClickLines_ = lines_.size();
    } else {
      lastClick_.reset();
    }
  }

  void move(const InputEvent& e) {
    const Point at{e.microseconds, e.x, e.y};
    if (!open_.empty() && open_.back().isButton) {
      open_.back().path.push_back(at);
    } else if (!pressedButtons_.empty()) {
      followPath(at);
    }
  }

  void wheel(const InputEvent& e) {
    if (e.wheelDelta == 0) return;
    const bool up = e.wheelDelta > 0;
    if (wheel_ && (wheel_->up != up || e.microseconds - wheel_->lastMicroseconds > kTogetherMicroseconds))
      closeWheel();
    writeOpen(e.microseconds);
    if (!wheel_) wheel_ = WheelTurn{e.microseconds, e.microseconds, 0, up};
    wheel_->lastMicroseconds = e.microseconds;
    wheel_->delta += e.wheelDelta;
  }

  void closeWheel() {
    if (!wheel_) return;
    // Whole notches; a turn of less than half a notch writes nothing.
    int64_t notches = (std::abs(wheel_->delta) + 60) / 120;
    while (notches > 0) {
      const int64_t line = std::min<int64_t>(notches, kMostWheelNotches);
      write(wheel_->firstMicroseconds,
            std::string(wheel_->up ? "滚轮向上" : "滚轮向下") + std::to_string(line) + "格");
      notches -= line;
    }
    wheel_.reset();
  }

  // The lines with the time between them written as delays. The replay's clock
  // runs from the first line; each delay brings it to the next line's moment.
  std::vector<std::string> withDelays() const {
    std::vector<std::string> out;
    out.reserve(lines_.size() * 2);
    int64_t replayAt = lines_.empty() ? 0 : lines_.front().microseconds;
    for (const TimedLine& line : lines_) {
      const int64_t gap = (line.microseconds - replayAt + 500) / 1000;
      if (gap >= kShortestDelayMilliseconds) {
        out.push_back(buildDelayLine(std::to_string(gap)));
        replayAt += gap * 1000;
      }
      out.push_back(line.text);
    }
    return out;
  }

  struct WheelTurn {
    int64_t firstMicroseconds;
    int64_t lastMicroseconds;
    int64_t delta;
    bool up;
  };

  DoubleClickRule doubleClick_;
  std::vector<TimedLine> lines_;
  int32_t leftOut_ = 0;
  std::vector<OpenInput> open_;
  std::vector<int32_t> pressedKeys_;
  std::vector<MouseButton> pressedButtons_;
  std::vector<int32_t> unnamedDown_;
  Point pathWritten_{};
  std::optional<Point> pathLatest_;
  std::optional<Point> lastClick_;
  size_t lastClickLines_ = 0;
  std::optional<WheelTurn> wheel_;
};

}  // namespace

Recording foldRecording(const std::vector<InputEvent>& events, const DoubleClickRule& doubleClick) {
  Folder folder(doubleClick);
  for (const InputEvent& e : events) folder.take(e);
  return folder.finish(events.empty() ? 0 : events.back().microseconds);
}

}  // namespace qelvo

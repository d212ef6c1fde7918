#include "hotkeys/hotkey_registry.h"

#include <cmath>

namespace qelvo {

namespace {
constexpr int16_t kWentDownSinceLastRead = 0x0001;
}  // namespace

int32_t HotkeyRegistry::registerHotkey(const HotkeyAction& action, int32_t keyCode, int32_t modifierSet,
                                       int32_t secondKey) {
  for (const auto& r : records_) {
    if (r->keyCode == keyCode && r->modifierSet == modifierSet && r->secondKey == secondKey) {
      return r->action == &action ? r->id : 0;
    }
  }
  const auto id = static_cast<int32_t>(records_.size()) + kFirstId;
  records_.push_back(std::make_unique<HotkeyRecord>(HotkeyRecord{id, &action, keyCode, modifierSet, secondKey, 0}));
  // A read now empties the key's "went down" mark, which may hold a press from
  // long before the program started.
  platform_.asyncKeyState(keyCode);
  if (id == kFirstId) platform_.startPollTimer();
  return id;
}

void HotkeyRegistry::pollHotkeys() noexcept {
  for (const auto& r : records_) {
    const int16_t state = platform_.asyncKeyState(r->keyCode);
    if (state >= 0) {
      // Up at the last poll and now, yet it went down in between: a press
      // shorter than the poll's period, seen now. After a poll that saw the key
      // down the mark may be a held key's repeat: that is no new press.
      const bool wasUp = r->latch == 0;
      r->latch = 0;
      if (!wasUp || (state & kWentDownSinceLastRead) == 0) continue;
    } else {
      if (r->latch == 1) continue;
      // Latched before the modifier tests: a press that fails them must be released
      // and pressed again, never fire when the modifier is let go afterwards.
      r->latch = 1;
    }
    const int32_t held = (heldByUser(kAlt) ? 1 : 0) + (heldByUser(kCtrl) ? 2 : 0) + (heldByUser(kShift) ? 4 : 0) +
                         (heldByUser(kLeftWindows) ? 8 : 0);
    if (std::fabs(static_cast<double>(r->modifierSet) - static_cast<double>(held)) > 1e-7) continue;
    if (r->secondKey != 0 && !down(r->secondKey)) continue;
    platform_.fire(*r->action, r->id);
  }
}

}  // namespace qelvo

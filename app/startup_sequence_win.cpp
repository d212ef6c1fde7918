#include "app/startup_sequence_win.h"

#include <string>

#include "app/main_window_controls.h"
#include "app/window_messages.h"
#include "hotkeys/hotkeys_win.h"
#include "notices/notice_addresses.h"
#include "notices/startup_notices_win.h"
#include "notices/update_notice_window_win.h"
#include "ui/hypertext_box_win.h"

namespace qelvo {

StartupSequence::StartupSequence(const ControlLayout& controls, const ScriptRunner& runner, bool full,
                                 HotkeyPoll* hotkeys, const std::function<void()>& openUpdateNotice)
    : controls_(controls), runner_(runner), full_(full), hotkeys_(hotkeys), openUpdateNotice_(openUpdateNotice) {}

void StartupSequence::run(HWND window, const HotkeyAction& home, const HotkeyAction& end,
                          const std::function<void()>& makeControls) {
  window_ = window;
  if (full_) {
    // 1. Home copies the pointer position; the first registration starts the
    // poll. A firing before the controls exist finds no coordinate box yet.
    if (hotkeys_) hotkeys_->registerHotkey(home, VK_HOME);
    // 2. Skin: place our library if it may and attach the skin.
    skin_.applySkin();
    // 3. Skin: the aero effect.
    skin_.enableSkinAero();
  }
  // The controls come after the skin, so that each takes the skin's look as it
  // is made instead of being restyled and redrawn once it exists.
  makeControls();
  // Without the skin, the banner line says why while it has nothing else to show.
  if (!skin_.unskinnedNote().empty()) {
    setHypertextContent(controls_.handle(static_cast<int>(Control::BannerBox)), skin_.unskinnedNote());
  }
  if (!full_) return;
  // 4. End starts or stops a run.
  if (hotkeys_) hotkeys_->registerHotkey(end, VK_END);
  // 5 and 6. The update page, then the banner page, read in that order on a
  // worker thread: the window is shown and answers meanwhile, and takes each
  // result when it arrives (onRead).
  PostMessageW(window_, kStartReadsMessage, 0, 0);
}

void StartupSequence::startReads() {
  if (!stopped_) reads_ = StartupReads::start(window_, kStartupReadMessage, kUpdatePageUrl, kBannerPageUrl);
}

void StartupSequence::onRead(WPARAM result, LPARAM value) {
  if (result == StartupReads::kUpdateAnswer && value) {
    updateNoticePending_ = true;
    openPendingUpdateNotice();
  }
  // The banner may arrive while the notice is open and fills in behind it.
  if (result == StartupReads::kBannerText && reads_) {
    const std::string banner = reads_->takeBannerText();
    setHypertextContent(controls_.handle(static_cast<int>(Control::BannerBox)),
                        banner.empty() ? skin_.unskinnedNote() : banner);
  }
}

void StartupSequence::openPendingUpdateNotice() {
  // Modal over a visible window, and never during a run: it would take the
  // Stop button away from the user until they closed it.
  if (!updateNoticePending_ || stopped_ || runner_.running() || !IsWindowVisible(window_)) return;
  updateNoticePending_ = false;
  if (openUpdateNotice_) {
    openUpdateNotice_();
  } else {
    showUpdateNotice(window_, kDownloadSiteName, kDownloadUrl);
  }
}

void StartupSequence::stop() {
  stopped_ = true;
  if (reads_) reads_->stopPosting();
}

}  // namespace qelvo

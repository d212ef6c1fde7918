#include "notices/startup_notices_win.h"

#include "base/thread_win.h"
#include "notices/page_read_win.h"
#include "notices/page_text.h"
#include "notices/update_check.h"
#include "notices/web_request_win.h"
#include "ui/hypertext_markup.h"

namespace qelvo {

bool readUpdateAnnouncement(std::string_view updateUrl) {
  return !updateUrl.empty() && pageAnnouncesUpdate(readPageBytes(updateUrl));
}

std::string readBannerText(std::string_view bannerUrl) {
  if (bannerUrl.empty()) return {};
  // Cut to what the banner box takes here, so that no megabytes cross to the window.
  return std::string(cappedMarkup(textBetween(fetchPageText(bannerUrl), "guanggao", "sguanggao")));
}

std::shared_ptr<StartupReads> StartupReads::start(HWND window, UINT message, std::string updateUrl,
                                                  std::string bannerUrl) {
  if (updateUrl.empty() && bannerUrl.empty()) return nullptr;
  auto reads = std::make_shared<StartupReads>(window, message);
  // Nobody waits for the worker: the program may end before it does. Where the
  // two share a core, the window comes first.
  const UniqueKernelHandle worker = startThread(
      [reads, updateUrl = std::move(updateUrl), bannerUrl = std::move(bannerUrl)] { reads->run(updateUrl, bannerUrl); },
      THREAD_PRIORITY_BELOW_NORMAL);
  if (!worker) return nullptr;
  return reads;
}

void StartupReads::run(const std::string& updateUrl, const std::string& bannerUrl) {
  if (!updateUrl.empty()) post(kUpdateAnswer, readUpdateAnnouncement(updateUrl) ? 1 : 0);
  if (!bannerUrl.empty()) {
    std::string text = readBannerText(bannerUrl);
    {
      std::lock_guard lock(mutex_);
      bannerText_ = std::move(text);
    }
    post(kBannerText, 0);
  }
}

void StartupReads::post(Result result, LPARAM value) {
  // Under the lock, so that once stopPosting has returned no message can reach
  // the window, nor a later window that was given its handle.
  std::lock_guard lock(mutex_);
  if (window_) PostMessageW(window_, message_, result, value);
}

std::string StartupReads::takeBannerText() {
  std::lock_guard lock(mutex_);
  return std::move(bannerText_);
}

void StartupReads::stopPosting() {
  std::lock_guard lock(mutex_);
  window_ = nullptr;
}

}  // namespace qelvo

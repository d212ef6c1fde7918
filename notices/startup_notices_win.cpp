#include "notices/startup_notices_win.h"

#include "base/unique_handle_win.h"
#include "notices/page_read_win.h"
#include "notices/page_text.h"
#include "notices/update_check.h"
#include "notices/web_request_win.h"
#include "ui/hypertext_markup.h"

namespace qelvo {
namespace {

struct WorkerStart {
  std::shared_ptr<StartupReads> reads;
  std::string updateUrl;
  std::string bannerUrl;
};

DWORD WINAPI readerThread(LPVOID param) {
  // No exception leaves a thread entry.
  try {
    std::unique_ptr<WorkerStart> work(static_cast<WorkerStart*>(param));
    work->reads->run(work->updateUrl, work->bannerUrl);
  } catch (...) {
  }
  return 0;
}

}  // namespace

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
  auto work = std::make_unique<WorkerStart>(WorkerStart{reads, std::move(updateUrl), std::move(bannerUrl)});
  // Nobody waits for the worker: the program may end before it does.
  UniqueKernelHandle thread(CreateThread(nullptr, 0, readerThread, work.get(), CREATE_SUSPENDED, nullptr));
  if (!thread) return nullptr;
  work.release();
  // Where the two share a core, the window comes first.
  SetThreadPriority(thread.get(), THREAD_PRIORITY_BELOW_NORMAL);
  ResumeThread(thread.get());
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

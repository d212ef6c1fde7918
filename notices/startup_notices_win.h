#pragma once
// The last two steps of the main window's start-up, the update check and the
// banner, read off the user-interface thread: one worker thread reads the update
// page, then the banner page, and hands each result to the window by a posted
// message. Neither read reports anything when it fails.
#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qelvo {

// Whether the update page announces a new version; false when the address is
// empty or the page cannot be read.
bool readUpdateAnnouncement(std::string_view updateUrl);

// The banner page's text between "guanggao" and "sguanggao", as much of it as
// the banner box takes (cappedMarkup); empty when the page or a marker is missing.
std::string readBannerText(std::string_view bannerUrl);

// The two reads of one start-up, shared by the worker and the window.
class StartupReads {
 public:
  // The wParam of a result message.
  enum Result : WPARAM { kUpdateAnswer = 1, kBannerText = 2 };

  // Starts the worker (COM initialised on it for the banner's conversion), whose
  // reads each end within kPageTimeLimitMs. It posts `message`
  // to the window with kUpdateAnswer and lParam 1 when a new version is announced,
  // else 0; then with kBannerText once takeBannerText has the banner. An empty
  // address skips its read and its message. Null when both addresses are empty
  // (no thread, no COM) or no thread could be started.
  static std::shared_ptr<StartupReads> start(HWND window, UINT message, std::string updateUrl,
                                             std::string bannerUrl);

  std::string takeBannerText();

  // No message is posted after this returns: call it before the window goes.
  // A read still pending then ends unseen (or with the process).
  void stopPosting();

  StartupReads(HWND window, UINT message) : window_(window), message_(message) {}

  // The worker's body: both reads in order, each result posted.
  void run(const std::string& updateUrl, const std::string& bannerUrl);

 private:
  void post(Result result, LPARAM value);

  std::mutex mutex_;
  HWND window_;
  UINT message_;
  std::string bannerText_;
};

}  // namespace qelvo

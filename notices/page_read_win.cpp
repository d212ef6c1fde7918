#include "notices/page_read_win.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "base/gbk_text_win.h"
#include "base/thread_win.h"
#include "base/unique_handle_win.h"
#include "platform/system_functions_win.h"

namespace qelvo {
namespace {

// Made only once WinINet's table is known usable.
struct InternetHandleTraits {
  using Type = HINTERNET;
  static Type invalid() noexcept { return nullptr; }
  static void close(Type h) noexcept { winInetFunctions().InternetCloseHandle(h); }
};
using UniqueInternetHandle = UniqueHandle<InternetHandleTraits>;

// The read is one exchange with the server and nothing else of the system's:
// nothing from or into the cache, no cookie or stored credential, no dialog.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                                INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_NO_UI;

// The read itself, blocking, each network step bounded by `timeoutMs`. It stops
// between pieces once `abandoned` is set.
std::string fetch(const std::string& url, const PageRequest& how, DWORD timeoutMs,
                  const std::atomic<bool>& abandoned) {
  const WinInetFunctions& inet = winInetFunctions();
  if (!inet.usable) return {};
  const std::wstring address = widen(url);
  wchar_t host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
  std::wstring path(INTERNET_MAX_URL_LENGTH + 1, L'\0');
  std::wstring extra(INTERNET_MAX_URL_LENGTH + 1, L'\0');
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = static_cast<DWORD>(std::size(host));
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = static_cast<DWORD>(path.size());
  parts.lpszExtraInfo = extra.data();
  parts.dwExtraInfoLength = static_cast<DWORD>(extra.size());
  if (address.empty() || !inet.InternetCrackUrlW(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts))
    return {};
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return {};
  std::wstring object(parts.lpszUrlPath, parts.dwUrlPathLength);
  object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (object.empty()) object = L"/";

  UniqueInternetHandle session(
      inet.InternetOpenW(how.userAgent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (!session) return {};
  for (const DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                             INTERNET_OPTION_RECEIVE_TIMEOUT})
    inet.InternetSetOptionW(session.get(), option, &timeoutMs, sizeof timeoutMs);
  UniqueInternetHandle connection(inet.InternetConnectW(session.get(), host, parts.nPort, nullptr, nullptr,
                                                        INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return {};
  DWORD flags = kRequestFlags;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  UniqueInternetHandle request(inet.HttpOpenRequestW(connection.get(), L"GET", object.c_str(),
                                                     how.httpVersion.c_str(), nullptr, nullptr, flags, 0));
  if (!request || !inet.HttpSendRequestW(request.get(), how.headers.c_str(), static_cast<DWORD>(how.headers.size()),
                                         nullptr, 0))
    return {};

  std::string body;
  char buffer[16384];
  while (body.size() < kMaxPageBytes && !abandoned) {
    DWORD read = 0;
    const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, kMaxPageBytes - body.size()));
    if (!inet.InternetReadFile(request.get(), buffer, want, &read) || read == 0) break;
    body.append(buffer, read);
  }
  return body;
}

// What the read's thread and its caller share; the last of the two frees it.
struct PendingRead {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::string body;
  std::atomic<bool> abandoned = false;
};

}  // namespace

std::string readPage(std::string_view url, const PageRequest& request, unsigned timeLimitMs) {
  // On a thread of its own, left to itself when the time is up: no call of the
  // internet functions returns by a time of ours (a server that sends its head
  // a byte at a time holds the sending call; under Wine even closing the handle
  // from another thread does not end a call). Left alone, it ends at the
  // server's end or its own time-outs, having read no more than the cap.
  auto pending = std::make_shared<PendingRead>();
  const UniqueKernelHandle reader = startThread([pending, url = std::string(url), request, timeLimitMs] {
    std::string body = fetch(url, request, timeLimitMs, pending->abandoned);
    std::lock_guard lock(pending->mutex);
    pending->body = std::move(body);
    pending->done = true;
    pending->ended.notify_all();
  });
  if (!reader) return {};  // no thread, no read
  std::unique_lock lock(pending->mutex);
  if (!pending->ended.wait_for(lock, std::chrono::milliseconds(timeLimitMs), [&] { return pending->done; })) {
    pending->abandoned = true;
    return {};
  }
  return std::move(pending->body);
}

std::string readPageBytes(std::string_view url) {
  // The version is named because the open-by-address call always speaks HTTP/1.1.
  return readPage(url, PageRequest{L"HTTP/1.0", kPageReadUserAgent, {}});
}

}  // namespace qelvo

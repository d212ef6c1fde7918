// A bare fetch of one page through the internet functions, with the calls Qelvo
// makes for its banner and nothing else, up to the same cap: the reference
// beside which the end-to-end tests weigh what a big page costs.
// Usage: page_fetch <url>   prints "<bytes received> <CPU ms of this process>"
#include <windows.h>
#include <wininet.h>

#include <cstdio>
#include <string>

#include "notices/page_read_win.h"

namespace {

double processCpuMs() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto ticks = [](FILETIME t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string url8 = argv[1];
  const std::wstring url(url8.begin(), url8.end());  // ASCII addresses only
  wchar_t host[256] = {}, path[2048] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 2048;
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts)) return 1;
  HINTERNET session = InternetOpenW(L"x", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET connection =
      InternetConnectW(session, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = HttpOpenRequestW(connection, L"GET", path, L"HTTP/1.1", nullptr, nullptr,
                                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  size_t total = 0;
  if (request && HttpSendRequestW(request, nullptr, 0, nullptr, 0)) {
    std::string body;
    char buffer[16384];
    DWORD read = 0;
    while (body.size() < qelvo::kMaxPageBytes &&
           InternetReadFile(request, buffer, static_cast<DWORD>(sizeof buffer), &read) && read > 0)
      body.append(buffer, read);
    total = body.size();
  }
  InternetCloseHandle(request);
  InternetCloseHandle(connection);
  InternetCloseHandle(session);
  std::printf("%zu %.0f\n", total, processCpuMs());
  return 0;
}

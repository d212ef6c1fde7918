// The web request, the page read and the start-up notices against the loopback
// notice server (tools/notice_server.py), which this program starts on a free
// port and stops again.
#include <winsock2.h>
#include <windows.h>
#include <objbase.h>
#include <psapi.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/thread_win.h"
#include "notices/page_read_win.h"
#include "notices/startup_notices_win.h"
#include "notices/web_request_win.h"

namespace qelvo {
namespace {

std::string utf8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

std::wstring windowsPath(const std::string& unixPath) {
  std::wstring out = L"Z:";
  for (char c : unixPath) out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

std::string readFile(const std::string& unixPath) {
  std::ifstream in(windowsPath(unixPath).c_str(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string percentEncoded(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%%%02X", c);
    out += buf;
  }
  return out;
}

// The checkout this test program was built from, as a Unix path: the folder
// above the exe that holds tools/notice_server.py.
std::string sourceRoot() {
  wchar_t module[MAX_PATH];
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::string path;
  for (const wchar_t* p = module; *p; ++p) path += *p == L'\\' ? '/' : static_cast<char>(*p);
  if (path.size() > 2 && path[1] == ':') path.erase(0, 2);
  for (size_t cut = path.rfind('/'); cut != std::string::npos && cut > 0; cut = path.rfind('/', cut - 1)) {
    const std::string dir = path.substr(0, cut);
    if (GetFileAttributesW(windowsPath(dir + "/tools/notice_server.py").c_str()) != INVALID_FILE_ATTRIBUTES)
      return dir;
  }
  return {};
}

// Starts tools/notice_server.py on a free port with the given options; its
// requests go to the log. Returns the port, 0 when it did not start. Wine starts
// Unix programs directly; their handle cannot be waited on, so a server is
// stopped by its /quit page (or its idle time-out).
int startNoticeServer(const std::string& root, const std::string& log, const std::string& options) {
  const std::string portFile = log + ".port";
  DeleteFileW(windowsPath(portFile).c_str());
  const std::string cmd = "/usr/bin/python3 \"" + root + "/tools/notice_server.py\" --port 0 --idle-exit 60 " +
                          options + " --port-file \"" + portFile + "\" --log \"" + log + "\"";
  std::wstring wide(cmd.begin(), cmd.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"Z:\\usr\\bin\\python3", wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return 0;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  int port = 0;
  for (int i = 0; i < 200 && port == 0; ++i) {
    Sleep(50);
    port = std::atoi(readFile(portFile).c_str());
  }
  DeleteFileW(windowsPath(portFile).c_str());
  return port;
}

// A server of its own, for the options of one test; stopped again with it.
class OwnServer {
 public:
  OwnServer(const std::string& root, const std::string& options)
      : log_(root + "/build/notices-web-test-own-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(++count_) + ".log"),
        port_(startNoticeServer(root, log_, options)) {}
  ~OwnServer() {
    if (port_) readPageBytes(url("/quit"));
    DeleteFileW(windowsPath(log_).c_str());
  }
  OwnServer(const OwnServer&) = delete;
  OwnServer& operator=(const OwnServer&) = delete;

  bool started() const { return port_ != 0; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  static inline int count_ = 0;
  std::string log_;
  int port_;
};

class NoticeServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = sourceRoot();
    ASSERT_FALSE(root_.empty());
    log_ = root_ + "/build/notices-web-test-" + std::to_string(GetCurrentProcessId()) + ".log";
    port_ = startNoticeServer(root_, log_, "");
    ASSERT_NE(port_, 0) << "the notice server did not start";
    base_ = "http://127.0.0.1:" + std::to_string(port_);
  }

  static void TearDownTestSuite() {
    if (port_) readPageBytes(base_ + "/quit");
    DeleteFileW(windowsPath(log_).c_str());
  }

  static std::string page(const char* name) { return readFile(root_ + "/notices/pages/" + name); }

  // The requests the server has logged since the last call.
  static std::string newRequests() {
    const std::string all = readFile(log_);
    std::string fresh = all.substr(std::min(seen_, all.size()));
    seen_ = all.size();
    return fresh;
  }

  static inline std::string root_;
  static inline std::string log_;
  static inline std::string base_;
  static inline int port_ = 0;
  static inline size_t seen_ = 0;
};

// A closed port on the loopback: connections are refused at once.
int closedPort() {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  closesocket(s);
  return ntohs(addr.sin_port);
}

// COM is balanced when this thread's apartment is gone again: a fresh
// CoInitialize then answers S_OK rather than S_FALSE.
bool comIsBalanced() {
  const HRESULT hr = CoInitialize(nullptr);
  if (SUCCEEDED(hr)) CoUninitialize();
  return hr == S_OK;
}

TEST_F(NoticeServer, WebRequestSendsTheDefaultHeadersAsWritten) {
  newRequests();
  const std::string url = base_ + "/update-new.html?from=test";
  EXPECT_EQ(sendWebRequest(url), page("update-new.html"));
  const std::string log = newRequests();
  EXPECT_NE(log.find("GET /update-new.html?from=test HTTP/1.1\n"), std::string::npos) << log;
  // The Referer carries the whole address, its colons included (the request
  // object drops the blank that leads the value it was given).
  EXPECT_NE(log.find("\nReferer: " + url + "\n"), std::string::npos) << log;
  for (const char* line : {
           "\nAccept-Language: zh-cn\n",
           "\nUser-Agent: Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1)\n",
           "\nAccept: image/jpeg, application/x-ms-application, image/gif, application/xaml+xml, "
           "image/pjpeg, application/x-ms-xbap, application/x-shockwave-flash, application/vnd.ms-excel, "
           "application/vnd.ms-powerpoint, application/msword, */*\n",
           "\nContent-Type: application/x-www-form-urlencoded\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n--- log:\n" << log;
  EXPECT_TRUE(comIsBalanced());
}

TEST_F(NoticeServer, ErrorStatusStillYieldsItsBody) {
  EXPECT_EQ(sendWebRequest(base_ + "/status/404"), "status 404 body");
  EXPECT_EQ(sendWebRequest(base_ + "/status/500"), "status 500 body");
  EXPECT_EQ(readPageBytes(base_ + "/status/503"), "status 503 body");
}

TEST_F(NoticeServer, UnreachablePortGivesEmptyBytesAndBalancedCom) {
  const std::string url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/update-new.html";
  EXPECT_EQ(sendWebRequest(url), "");
  EXPECT_TRUE(comIsBalanced());
  EXPECT_EQ(fetchPageText(url), "");
  EXPECT_TRUE(comIsBalanced());
  EXPECT_EQ(readPageBytes(url), "");
}

// Makes request objects impossible to create, inside one COM apartment held by
// the test: a class factory registered for the ProgID's class answers every
// creation with a failure and notes the attempt.
class RefusingFactory final : public IClassFactory {
 public:
  RefusingFactory(std::vector<int>& attempts, int index) : attempts_(attempts), index_(index) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** out) override {
    *out = nullptr;
    attempts_.push_back(index_);
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  std::vector<int>& attempts_;
  int index_;
};

constexpr const wchar_t* kRequestProgIds[] = {L"WinHttp.WinHttpRequest.5.1", L"MSXML2.ServerXMLHTTP.6.0",
                                              L"MSXML2.ServerXMLHTTP.5.0"};

class RefusedRequestObjects {
 public:
  explicit RefusedRequestObjects(size_t count) {
    CoInitialize(nullptr);
    factories_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      CLSID clsid;
      if (FAILED(CLSIDFromProgID(kRequestProgIds[i], &clsid))) continue;  // not installed: missing anyway
      factories_.emplace_back(attempts, static_cast<int>(i));
      DWORD cookie = 0;
      if (SUCCEEDED(CoRegisterClassObject(clsid, &factories_.back(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                          &cookie)))
        cookies_.push_back(cookie);
      registered.push_back(static_cast<int>(i));
    }
  }
  ~RefusedRequestObjects() {
    for (DWORD c : cookies_) CoRevokeClassObject(c);
    CoUninitialize();
  }
  RefusedRequestObjects(const RefusedRequestObjects&) = delete;
  RefusedRequestObjects& operator=(const RefusedRequestObjects&) = delete;

  std::vector<int> attempts;
  std::vector<int> registered;

 private:
  std::vector<RefusingFactory> factories_;
  std::vector<DWORD> cookies_;
};

// A request object reads the whole body before it hands over any of it, so the
// banner is read without one: with none to be had, the page is still read.
TEST_F(NoticeServer, TheBannerIsReadWithoutARequestObject) {
  newRequests();
  {
    RefusedRequestObjects refused(3);
    ASSERT_FALSE(refused.registered.empty());
    EXPECT_EQ(sendWebRequest(base_ + "/status/404"), "status 404 body");
    EXPECT_EQ(refused.attempts, std::vector<int>{});
  }
  const std::string log = newRequests();
  EXPECT_NE(log.find("\nAccept-Language: zh-cn\n"), std::string::npos) << log;
  EXPECT_TRUE(comIsBalanced());
}

TEST_F(NoticeServer, ComStaysBalancedWhenTheCallerAlreadyInitialisedIt) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(sendWebRequest(base_ + "/status/200"), "status 200 body");
  CoUninitialize();
  EXPECT_TRUE(comIsBalanced());
}

TEST_F(NoticeServer, BodiesAreReadUpToTheCap) {
  const std::string url = base_ + "/big/" + std::to_string(kMaxPageBytes + 1000000);
  EXPECT_EQ(sendWebRequest(url).size(), kMaxPageBytes);
  EXPECT_EQ(readPageBytes(url).size(), kMaxPageBytes);
  EXPECT_EQ(readPageBytes(base_ + "/big/1000").size(), 1000u);
}

size_t peakMemory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize;
}

// A body that never ends (the server stops after 256 MiB) is read up to the cap
// and no further, in pieces: the process's peak memory grows by a few times the
// cap at most, never by what the server would send.
TEST_F(NoticeServer, AnEndlessBodyIsReadOnlyUpToTheCap) {
  OwnServer endless(root_, "--endless");
  ASSERT_TRUE(endless.started());
  const std::pair<const char*, std::string (*)(std::string_view)> reads[] = {
      {"update page", readPageBytes}, {"banner page", sendWebRequest}};
  for (const auto& [what, read] : reads) {
    const size_t before = peakMemory();
    const DWORD start = GetTickCount();
    EXPECT_EQ(read(endless.url("/update-new.html")).size(), kMaxPageBytes) << what;
    EXPECT_LT(GetTickCount() - start, 10000u) << what;
    EXPECT_LT(peakMemory() - before, 16 * kMaxPageBytes) << what;
  }
}

// The reads of a thread each, waited for together; those still running at the
// end are left to it.
class ReadsOnTheirOwnThreads {
 public:
  void start(std::string what, std::function<std::string()> read) {
    auto result = std::make_shared<std::promise<std::string>>();
    reads_.push_back({std::move(what), result->get_future()});
    const UniqueKernelHandle thread = startThread([result, read = std::move(read)] {
      try {
        result->set_value(read());
      } catch (...) {
        result->set_value("(threw)");
      }
    });
    if (!thread) result->set_value("(no thread)");
  }
  // Each read's name and its result, or nullopt when it has not ended by then.
  std::vector<std::pair<std::string, std::optional<std::string>>> resultsBy(
      std::chrono::steady_clock::time_point end) {
    std::vector<std::pair<std::string, std::optional<std::string>>> results;
    for (auto& [what, future] : reads_) {
      std::optional<std::string> result;
      if (future.wait_until(end) == std::future_status::ready) result = future.get();
      results.emplace_back(what, std::move(result));
    }
    return results;
  }

 private:
  std::vector<std::pair<std::string, std::future<std::string>>> reads_;
};

// However a server answers, byte by byte after its head or not at all, each
// read gives up within the page's time limit, and the page counts as unread.
TEST_F(NoticeServer, ASlowOrSilentPageEndsWithinTheTimeLimit) {
  OwnServer trickling(root_, "--trickle 0.5");
  OwnServer silent(root_, "--delay 600");
  ASSERT_TRUE(trickling.started() && silent.started());
  const auto start = std::chrono::steady_clock::now();
  ReadsOnTheirOwnThreads reads;
  for (const OwnServer* server : {&trickling, &silent}) {
    const std::string kind = server == &trickling ? "trickling " : "silent ";
    const std::string update = server->url("/update-new.html");
    const std::string banner = server->url("/banner.html");
    reads.start(kind + "update check", [update] { return readUpdateAnnouncement(update) ? "new" : ""; });
    reads.start(kind + "banner", [banner] { return readBannerText(banner); });
  }
  const auto limit = std::chrono::milliseconds(kPageTimeLimitMs);
  for (const auto& [what, result] : reads.resultsBy(start + limit + std::chrono::seconds(10))) {
    EXPECT_TRUE(result) << what << ": still reading " << (limit + std::chrono::seconds(10)).count() << " ms on";
    EXPECT_EQ(result.value_or(""), "") << what;
  }
}

// The update check (and the banner) send no cookie the system keeps for the
// address, whoever stored it.
TEST_F(NoticeServer, NoStoredCookieIsSent) {
  const std::wstring site = L"http://127.0.0.1:" + std::to_wstring(port_) + L"/";
  ASSERT_TRUE(InternetSetCookieW(site.c_str(), L"visitor", L"someone"));
  newRequests();
  EXPECT_EQ(readPageBytes(base_ + "/update.html"), page("update.html"));
  EXPECT_EQ(sendWebRequest(base_ + "/status/200"), "status 200 body");
  const std::string log = newRequests();
  EXPECT_NE(log.find("GET /status/200"), std::string::npos) << log;
  EXPECT_EQ(log.find("Cookie"), std::string::npos) << log;
}

TEST_F(NoticeServer, FetchPageTextGivesGbkText) {
  EXPECT_NE(fetchPageText(base_ + "/update-new.html").find("Qelvo有更新"), std::string::npos);
  const std::string withNul = percentEncoded(utf8(u8"前") + std::string("\0", 1) + "after");
  EXPECT_EQ(fetchPageText(base_ + "/echo?b=" + withNul), "前");
}

TEST(ConvertCharset, ReencodesUtf8AsGbk) {
  EXPECT_EQ(convertCharset("", "UTF-8", "GBK"), "");
  EXPECT_EQ(convertCharset(utf8(u8"按键盘F1键一次"), "UTF-8", "GBK"), "按键盘F1键一次");
  EXPECT_EQ(convertCharset("按键", "GBK", "UTF-8"), utf8(u8"按键"));
  EXPECT_TRUE(comIsBalanced());
}

TEST_F(NoticeServer, PageReadSpeaksHttp10WithItsOwnUserAgent) {
  newRequests();
  EXPECT_EQ(readPageBytes(base_ + "/update-new.html"), page("update-new.html"));
  const std::string log = newRequests();
  EXPECT_EQ(log.rfind("GET /update-new.html HTTP/1.0\n", 0), 0u) << log;
  EXPECT_NE(log.find("\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("\nPragma: no-cache\n"), std::string::npos) << log;
  EXPECT_EQ(readPageBytes("ftp://127.0.0.1/x"), "");
  EXPECT_EQ(readPageBytes(""), "");
}

TEST_F(NoticeServer, OnlyTheMarkerAnnouncesAnUpdate) {
  const std::pair<std::string, bool> cases[] = {
      {base_ + "/update-new.html", true},
      {base_ + "/update.html", false},
      {base_ + "/echo?b=" + percentEncoded("GBK page Qelvo有更新"), false},
      {"http://127.0.0.1:" + std::to_string(closedPort()) + "/update-new.html", false},
      {"", false},
  };
  for (const auto& [url, announces] : cases) EXPECT_EQ(readUpdateAnnouncement(url), announces) << url;
}

TEST_F(NoticeServer, BannerIsTheTextBetweenTheMarkers) {
  const std::pair<std::string, std::string> cases[] = {
      {"xx guanggao Hello sguanggao yy", " Hello "},
      {"GUANGGAO Hi sguanggao", " Hi "},
      {"a sguanggao b sguanggao c", " b "},
      {"guanggao only", ""},
      {utf8(u8"<p>guanggao<b>新品</b>上市 sguanggao</p>"), "<b>新品</b>上市 "},
  };
  for (const auto& [page, banner] : cases)
    EXPECT_EQ(readBannerText(base_ + "/echo?b=" + percentEncoded(page)), banner) << page;
  EXPECT_NE(readBannerText(base_ + "/banner.html").find("新版本即将发布"), std::string::npos);
  EXPECT_EQ(readBannerText("http://127.0.0.1:" + std::to_string(closedPort()) + "/banner.html"), "");
  EXPECT_EQ(readBannerText(""), "");
}

// A window that notes the start-up read messages it receives.
class ResultWindow {
 public:
  static constexpr UINT kMessage = WM_APP + 7;
  struct Received {
    WPARAM result;
    LPARAM value;
    std::string banner;  // taken when the banner message arrives
  };

  ResultWindow() {
    WNDCLASSW cls{};
    cls.lpfnWndProc = proc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"StartupReadsTestWindow";
    RegisterClassW(&cls);
    hwnd = CreateWindowExW(0, cls.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, cls.hInstance,
                           nullptr);
    current = this;
  }
  ~ResultWindow() {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    current = nullptr;
  }

  // Pumps this thread's messages until `done` or the time runs out.
  template <typename Done>
  bool pumpUntil(Done done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
      if (GetTickCount() - start > timeoutMs) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    return true;
  }

  HWND hwnd = nullptr;
  std::shared_ptr<StartupReads> reads;
  std::vector<Received> received;

 private:
  static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kMessage && current) {
      const bool banner = wp == StartupReads::kBannerText && current->reads;
      current->received.push_back({wp, lp, banner ? current->reads->takeBannerText() : std::string()});
      return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
  }
  static inline ResultWindow* current = nullptr;
};

TEST_F(NoticeServer, StartupReadsPostTheUpdateAnswerThenTheBanner) {
  struct Case {
    std::string update, banner;
    std::vector<std::pair<WPARAM, LPARAM>> messages;
    std::string shown;
  };
  const std::string dead = "http://127.0.0.1:" + std::to_string(closedPort());
  const Case cases[] = {
      {base_ + "/update-new.html", base_ + "/echo?b=x%20guanggao%20Hi%20sguanggao",
       {{StartupReads::kUpdateAnswer, 1}, {StartupReads::kBannerText, 0}}, " Hi "},
      {base_ + "/update.html", dead + "/banner.html",
       {{StartupReads::kUpdateAnswer, 0}, {StartupReads::kBannerText, 0}}, ""},
      {"", base_ + "/banner.html", {{StartupReads::kBannerText, 0}}, "新版本即将发布"},
      {dead + "/update-new.html", "", {{StartupReads::kUpdateAnswer, 0}}, ""},
  };
  for (const Case& c : cases) {
    ResultWindow window;
    window.reads = StartupReads::start(window.hwnd, ResultWindow::kMessage, c.update, c.banner);
    ASSERT_TRUE(window.reads);
    // The worker keeps its share until both reads are done.
    ASSERT_TRUE(window.pumpUntil([&] { return window.reads.use_count() == 1; }, 20000)) << c.update;
    window.pumpUntil([] { return false; }, 100);
    std::vector<std::pair<WPARAM, LPARAM>> got;
    std::string shown;
    for (const ResultWindow::Received& r : window.received) {
      got.emplace_back(r.result, r.value);
      shown += r.banner;
    }
    EXPECT_EQ(got, c.messages) << c.update << " " << c.banner;
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
  }
  EXPECT_TRUE(comIsBalanced()) << "the reads keep their apartment to their own thread";
}

// The shipping build has no page addresses: it starts no worker and never
// initialises COM.
TEST(StartupReads, NoAddressesStartNoWorker) {
  EXPECT_EQ(StartupReads::start(nullptr, WM_APP, "", ""), nullptr);
}

// The window goes while a read is pending (the server answers after a second):
// nothing is posted after stopPosting, and the late answer harms nothing.
TEST_F(NoticeServer, ALateAnswerAfterTheWindowHasGoneIsDropped) {
  OwnServer slow(root_, "--delay 1");
  ASSERT_TRUE(slow.started());
  std::weak_ptr<StartupReads> worker;
  {
    ResultWindow window;
    const auto reads = StartupReads::start(window.hwnd, ResultWindow::kMessage, slow.url("/update-new.html"),
                                           slow.url("/banner.html"));
    ASSERT_TRUE(reads);
    worker = reads;
    window.pumpUntil([] { return false; }, 200);
    reads->stopPosting();
    DestroyWindow(window.hwnd);
    EXPECT_TRUE(window.received.empty());
  }
  ResultWindow later;  // may be given the same handle
  later.pumpUntil([&] { return worker.expired(); }, 20000);
  EXPECT_TRUE(worker.expired()) << "the worker ended after both reads";
  later.pumpUntil([] { return false; }, 100);
  EXPECT_TRUE(later.received.empty());
}

}  // namespace
}  // namespace qelvo

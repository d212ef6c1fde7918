#pragma once
// The start-up's page reads: one GET through the Windows internet functions,
// bounded in size and in time, whatever the server does.
#include <cstddef>
#include <string>
#include <string_view>

namespace qelvo {

inline constexpr wchar_t kPageReadUserAgent[] = L"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// No page body is read beyond this: a hostile server cannot exhaust memory.
inline constexpr size_t kMaxPageBytes = 4u << 20;

// Each page's read, from its start to its last byte, ends within this however
// the server answers (slowly, a byte at a time, or never); a page not read by
// then counts as unread.
inline constexpr unsigned kPageTimeLimitMs = 15000;

// How a page is asked for.
struct PageRequest {
  std::wstring httpVersion;  // L"HTTP/1.0"
  std::wstring userAgent;
  std::wstring headers;  // further header lines, each ending in CR LF
};

// The body whatever the status, at most kMaxPageBytes of it, read in pieces;
// empty when the page cannot be read within timeLimitMs. Only http and https
// addresses; no proxy, nothing from or into the cache, no cookie or stored
// credential sent, nothing stored, no dialog.
std::string readPage(std::string_view url, const PageRequest& request, unsigned timeLimitMs = kPageTimeLimitMs);

// The update check's read: HTTP/1.0 with its own user agent.
std::string readPageBytes(std::string_view url);

}  // namespace qelvo

#include "notices/web_request_win.h"

#include <windows.h>

#include "base/gbk_text_win.h"
#include "base/text_bytes.h"
#include "notices/com_dispatch_win.h"

namespace qelvo {
namespace {

constexpr LONG kAdTypeBinary = 1;
constexpr LONG kAdTypeText = 2;
constexpr LONG kAdReadAll = -1;

using M = DispatchKind;

PageRequest bannerRequest(std::string_view url) {
  std::wstring headers = L"Referer: " + widen(url) + L"\r\n";
  headers +=
      L"Accept-Language: zh-cn\r\n"
      L"Accept: image/jpeg, application/x-ms-application, image/gif, application/xaml+xml, "
      L"image/pjpeg, application/x-ms-xbap, application/x-shockwave-flash, "
      L"application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n"
      L"Content-Type: application/x-www-form-urlencoded\r\n";
  return {L"HTTP/1.1", L"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1)", std::move(headers)};
}

UINT codePageOf(std::string_view charset) {
  const std::string name = asciiLowered(std::string(charset));
  if (name == "utf-8" || name == "utf8") return CP_UTF8;
  if (name == "gbk" || name == "gb2312" || name == "cp936") return 936;
  return 0;
}

Bytes convertByStream(std::string_view data, std::string_view fromCharset, std::string_view toCharset) {
  ComApartment com;
  ComPtr<IDispatch> stream = createByProgId({L"Adodb.Stream"});
  if (!stream) return {};
  IDispatch* s = stream.get();
  const Variant binary = Variant::int32(kAdTypeBinary);
  const Variant textType = Variant::int32(kAdTypeText);
  const Variant zero = Variant::int32(0);
  const Variant readAll = Variant::int32(kAdReadAll);
  const Variant from = Variant::text(widen(fromCharset));
  const Variant to = Variant::text(widen(toCharset));

  // A stream that does not open yields nothing, as every later step would fail:
  // no copy of a page of megabytes is made for it.
  callByName(s, L"Type", M::put, {&binary});
  if (FAILED(callByName(s, L"Open", M::method, {}))) return {};
  const Variant input = Variant::bytes(data);
  callByName(s, L"Write", M::method, {&input});
  callByName(s, L"Position", M::put, {&zero});
  callByName(s, L"Type", M::put, {&textType});
  callByName(s, L"Charset", M::put, {&from});
  Variant text;
  callByName(s, L"ReadText", M::method, {&readAll}, &text);
  callByName(s, L"Close", M::method, {});
  callByName(s, L"Open", M::method, {});
  callByName(s, L"Charset", M::put, {&to});
  callByName(s, L"WriteText", M::method, {&text});
  callByName(s, L"Position", M::put, {&zero});
  callByName(s, L"Type", M::put, {&binary});
  Variant out;
  callByName(s, L"Read", M::method, {&readAll}, &out);
  return bytesOf(*out, kMaxPageBytes * 2);
}

// Lenient like the stream: undecodable bytes and unmappable characters become
// replacement characters instead of failing the whole page.
Bytes convertByCodePages(std::string_view data, std::string_view fromCharset, std::string_view toCharset) {
  const UINT from = codePageOf(fromCharset);
  const UINT to = codePageOf(toCharset);
  if (!from || !to) return {};
  return narrow(widen(data, from), to);
}

}  // namespace

Bytes sendWebRequest(std::string_view url) { return readPage(url, bannerRequest(url)); }

Bytes convertCharset(std::string_view data, std::string_view fromCharset, std::string_view toCharset) {
  if (data.empty()) return {};
  Bytes out = convertByStream(data, fromCharset, toCharset);
  if (out.empty()) out = convertByCodePages(data, fromCharset, toCharset);
  return out;
}

std::string fetchPageText(std::string_view url) {
  std::string text = convertCharset(sendWebRequest(url), "UTF-8", "GBK");
  if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

}  // namespace qelvo

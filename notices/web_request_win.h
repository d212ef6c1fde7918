#pragma once
// The banner's GET, with the default header block, and the UTF-8 -> GBK
// re-encoding of its body through the COM stream object.
#include <string>
#include <string_view>

#include "notices/page_read_win.h"

namespace qelvo {

// Raw bytes (a page body, a conversion result) held in a std::string.
using Bytes = std::string;

// The response body whatever the status, as readPage gives it (at most
// kMaxPageBytes, within kPageTimeLimitMs); empty when the request fails. Read
// through the internet functions in pieces rather than by the COM request
// objects, which take in the whole body before they hand over any of it.
Bytes sendWebRequest(std::string_view url);

// The data re-encoded from one named character set to another by "Adodb.Stream";
// when that object is missing or yields nothing for non-empty data, by the
// code-page functions (UTF-8, GBK and GB2312 are known to them).
Bytes convertCharset(std::string_view data, std::string_view fromCharset, std::string_view toCharset);

// The page at url as GBK text, up to its first NUL; empty when it cannot be read.
std::string fetchPageText(std::string_view url);

}  // namespace qelvo

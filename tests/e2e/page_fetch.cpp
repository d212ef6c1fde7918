// A bare fetch of one page through the system's HTTP request object, with the
// calls Qelvo makes for its banner (by name, through IDispatch) and nothing else:
// the reference beside which the end-to-end tests weigh what a big page costs.
// Usage: page_fetch <url>   prints "<bytes received> <CPU ms of this process>"
#include <windows.h>
#include <oleauto.h>  // after windows.h, which it needs

#include <cstdio>
#include <string>

#include "notices/com_dispatch_win.h"

namespace {

double processCpuMs() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto ticks = [](FILETIME t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qelvo;
  using M = DispatchKind;
  if (argc < 2) return 2;
  const std::string url8 = argv[1];
  LONG upper = -1;
  {
    ComApartment com;
    ComPtr<IDispatch> request = createByProgId({L"WinHttp.WinHttpRequest.5.1"});
    if (!request) return 1;
    IDispatch* r = request.get();
    const Variant timeout = Variant::int32(15000);
    callByName(r, L"SetTimeouts", M::method, {&timeout, &timeout, &timeout, &timeout});
    const Variant get = Variant::text(L"GET");
    const Variant url = Variant::text(std::wstring(url8.begin(), url8.end()));  // ASCII addresses only
    const Variant synchronous = Variant::boolean(false);
    callByName(r, L"Open", M::method, {&get, &url, &synchronous});
    for (const wchar_t* name : {L"Referer", L"Accept-Language", L"User-Agent", L"Accept", L"Content-Type"}) {
      const Variant header = Variant::text(name);
      const Variant value = Variant::text(L" x");
      callByName(r, L"SetRequestHeader", M::method, {&header, &value});
    }
    const Variant emptyBody = Variant::text(L"");
    callByName(r, L"Send", M::method, {&emptyBody});
    Variant body;
    callByName(r, L"ResponseBody", M::get, {}, &body);
    if ((*body).vt == (VT_ARRAY | VT_UI1)) SafeArrayGetUBound((*body).parray, 1, &upper);
  }
  std::printf("%ld %.0f\n", upper + 1, processCpuMs());
  return 0;
}

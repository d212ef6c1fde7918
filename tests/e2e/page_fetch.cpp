// A bare fetch of one page through the system's HTTP request object, with the
// calls Qelvo makes for its banner (by name, through IDispatch) and nothing else:
// the reference beside which the end-to-end tests weigh what a big page costs.
// Usage: page_fetch <url>   prints "<bytes received> <CPU ms of this process>"
#include <oaidl.h>
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

// Arguments in their written order; the result, if any, into *out.
HRESULT call(IDispatch* object, const wchar_t* name, WORD kind, std::initializer_list<VARIANT> args,
             VARIANT* out = nullptr) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  VARIANT reversed[8];
  UINT n = 0;
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) reversed[n++] = *it;
  DISPPARAMS params{reversed, nullptr, n, 0};
  return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, out, nullptr, nullptr);
}

// A string argument, freed at the end of the call's statement.
struct Text {
  VARIANT v;
  explicit Text(const std::wstring& s) {
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
  }
  ~Text() { VariantClear(&v); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
};

VARIANT number(LONG n) {
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}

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
  CoInitialize(nullptr);
  CLSID clsid;
  IDispatch* request = nullptr;
  if (FAILED(CLSIDFromProgID(L"WinHttp.WinHttpRequest.5.1", &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&request))))
    return 1;
  const VARIANT timeout = number(15000);
  call(request, L"SetTimeouts", DISPATCH_METHOD, {timeout, timeout, timeout, timeout});
  VARIANT synchronous;
  synchronous.vt = VT_BOOL;
  synchronous.boolVal = VARIANT_FALSE;
  call(request, L"Open", DISPATCH_METHOD, {Text(L"GET").v, Text(url).v, synchronous});
  for (const auto& [name, value] : {std::pair<const wchar_t*, const wchar_t*>{L"Referer", L" "},
                                    {L"Accept-Language", L" zh-cn"},
                                    {L"User-Agent", L" Mozilla/4.0"},
                                    {L"Accept", L" */*"},
                                    {L"Content-Type", L" application/x-www-form-urlencoded"}})
    call(request, L"SetRequestHeader", DISPATCH_METHOD, {Text(name).v, Text(value).v});
  call(request, L"Send", DISPATCH_METHOD, {Text(L"").v});
  VARIANT body;
  VariantInit(&body);
  call(request, L"ResponseBody", DISPATCH_PROPERTYGET, {}, &body);
  LONG upper = -1;
  if (body.vt == (VT_ARRAY | VT_UI1)) SafeArrayGetUBound(body.parray, 1, &upper);
  VariantClear(&body);
  request->Release();
  CoUninitialize();
  std::printf("%ld %.0f\n", upper + 1, processCpuMs());
  return 0;
}

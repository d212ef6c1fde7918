/*
 * Drives COM objects by member name at run time. createByProgId yields an IDispatch pointer,
 * callByName resolves a name on it and invokes the member, and bytesOf copies a byte-array result
 * into a string. Variant carries the arguments and results and frees their contents. The COM
 * functions come from the table of comFunctions(), whose usable flag is tested before a call
 * unless an object already proves it.
 */
#include "notices/com_dispatch_win.h"

#include <cstring>
#include <vector>

namespace qelvo {

Variant::~Variant() {
  // Without COM no variant holds anything to free.
  const ComFunctions& com = comFunctions();
  if (com.usable) com.VariantClear(&v_);
}

Variant Variant::int32(LONG value) {
  Variant v;
  v.v_.vt = VT_I4;
  v.v_.lVal = value;
  return v;
}

// The length is passed explicitly, so embedded null characters survive. The type is set only after
// the allocation succeeds; otherwise the variant stays VT_EMPTY.
Variant Variant::text(std::wstring_view value) {
  const ComFunctions& com = comFunctions();
  Variant v;
  if (!com.usable) return v;
  v.v_.bstrVal = com.SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  if (v.v_.bstrVal) v.v_.vt = VT_BSTR;
  return v;
}

Variant Variant::bytes(std::string_view value) {
  const ComFunctions& com = comFunctions();
  Variant v;
  if (!com.usable) return v;
  SAFEARRAY* array = com.SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(value.size()));
  if (!array) return v;
  void* data = nullptr;
  if (SUCCEEDED(com.SafeArrayAccessData(array, &data))) {
    if (!value.empty()) std::memcpy(data, value.data(), value.size());
    // Ends the lock taken by SafeArrayAccessData; a locked array cannot be destroyed, so
    // VariantClear would fail on it.
    com.SafeArrayUnaccessData(array);
  }
  v.v_.vt = VT_ARRAY | VT_UI1;
  v.v_.parray = array;
  return v;
}

ComPtr<IDispatch> createByProgId(std::initializer_list<const wchar_t*> progIds) {
  const ComFunctions& com = comFunctions();
  if (!com.usable) return {};
  for (const wchar_t* progId : progIds) {
    CLSID clsid;
    // A ProgID that is not registered, or whose object cannot be created, just passes the turn to
    // the next one.
    if (FAILED(com.CLSIDFromProgID(progId, &clsid))) continue;
    IDispatch* object = nullptr;
    if (SUCCEEDED(com.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                       IID_IDispatch, reinterpret_cast<void**>(&object))) &&
        object)
      return ComPtr<IDispatch>(object);
  }
  return {};
}

HRESULT callByName(IDispatch* object, const wchar_t* name, DispatchKind kind,
                   std::initializer_list<const Variant*> args, Variant* result) {
  if (!object) return E_POINTER;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  // IDispatch takes the arguments last to first; the copies are shallow, the
  // caller's variants keep owning their contents.
  std::vector<VARIANT> reversed;
  reversed.reserve(args.size());
  // For arguments (a, b) this stores b, then a. VARIANT has no destructor, so dropping the vector
  // frees nothing.
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) reversed.push_back(**(*it));
  // A property put must name its new value with this DISPID; that value is the last argument
  // written, so it sits at index 0.
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{};
  params.cArgs = static_cast<UINT>(reversed.size());
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  if (kind == DispatchKind::put) {
    params.cNamedArgs = 1;
    params.rgdispidNamedArgs = &putId;
  }
  // Takes a result the caller did not ask for, so that its contents are still freed on return.
  Variant scratch;
  Variant* out = result ? result : &scratch;
  EXCEPINFO excep{};
  UINT argErr = 0;
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, static_cast<WORD>(kind), &params,
                      kind == DispatchKind::put ? nullptr : out->get(), &excep, &argErr);
  // An object exists, so COM is usable.
  const ComFunctions& com = comFunctions();
  com.SysFreeString(excep.bstrSource);
  com.SysFreeString(excep.bstrDescription);
  com.SysFreeString(excep.bstrHelpFile);
  return hr;
}

std::string bytesOf(const VARIANT& v, size_t maxBytes) {
  const ComFunctions& com = comFunctions();
  if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray || !com.usable || com.SafeArrayGetDim(v.parray) != 1) return {};
  LONG lower = 0, upper = -1;
  if (FAILED(com.SafeArrayGetLBound(v.parray, 1, &lower)) || FAILED(com.SafeArrayGetUBound(v.parray, 1, &upper)) ||
      upper < lower)
    return {};
  // Both bounds are inclusive: 0 and 4 give 5 bytes. An empty array has upper below lower and has
  // already returned.
  size_t count = static_cast<size_t>(upper - lower) + 1;
  if (count > maxBytes) count = maxBytes;
  void* data = nullptr;
  if (FAILED(com.SafeArrayAccessData(v.parray, &data))) return {};
  std::string out(static_cast<const char*>(data), count);
  com.SafeArrayUnaccessData(v.parray);
  return out;
}

}  // namespace qelvo

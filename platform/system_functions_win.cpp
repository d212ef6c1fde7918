/*
 * Finds system functions at run time and hands them out as three tables of pointers. A getter's
 * first call makes a binder, which loads its DLL by full path; each bind then fills one slot, and
 * a miss marks the binder incomplete for good. A table goes out filled only if its binders stayed
 * complete, otherwise as a fresh empty one, so callers test `usable` before using a slot. One
 * lookup in kernel32 decides for both the loader and the process-wide setting whether the newer
 * search flags can be used.
 */
#include "platform/system_functions_win.h"

#include <string>

namespace qelvo {
namespace {

HMODULE loadSystemLibrary(const wchar_t* dllName) noexcept {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  // GetSystemDirectoryW answers 0 on failure and the needed size when the buffer is too small, so
  // both are ruled out before `folder` is read.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  // Joining the path may throw, and an exception leaving this noexcept function would end the
  // process; it becomes a null module instead.
  try {
    std::wstring path(folder, length);
    path += L'\\';
    path += dllName;
    return LoadLibraryExW(path.c_str(), nullptr, ownFolderAndSystemSearch());
  } catch (...) {
    return nullptr;
  }
}

// Each slot bound under its own name.
#define QELVO_BIND(binder, table, function) binder.bind(table.function, #function)

ComFunctions bindComFunctions() {
  ComFunctions f;
  SystemFunctionBinder ole32(L"ole32.dll");
  QELVO_BIND(ole32, f, CoInitialize);
  QELVO_BIND(ole32, f, CoInitializeEx);
  QELVO_BIND(ole32, f, CoUninitialize);
  QELVO_BIND(ole32, f, CLSIDFromProgID);
  QELVO_BIND(ole32, f, CoCreateInstance);
  SystemFunctionBinder oleaut32(L"oleaut32.dll");
  QELVO_BIND(oleaut32, f, VariantClear);
  QELVO_BIND(oleaut32, f, SysAllocStringLen);
  QELVO_BIND(oleaut32, f, SysFreeString);
  QELVO_BIND(oleaut32, f, SafeArrayCreateVector);
  QELVO_BIND(oleaut32, f, SafeArrayAccessData);
  QELVO_BIND(oleaut32, f, SafeArrayUnaccessData);
  QELVO_BIND(oleaut32, f, SafeArrayGetDim);
  QELVO_BIND(oleaut32, f, SafeArrayGetLBound);
  QELVO_BIND(oleaut32, f, SafeArrayGetUBound);
  // Taken after the last bind, as a later miss would not show here. One function missing from
  // either DLL gives up both.
  f.usable = ole32.complete() && oleaut32.complete();
  return f.usable ? f : ComFunctions{};
}

WinInetFunctions bindWinInetFunctions() {
  WinInetFunctions f;
  SystemFunctionBinder wininet(L"wininet.dll");
  QELVO_BIND(wininet, f, InternetCrackUrlW);
  QELVO_BIND(wininet, f, InternetOpenW);
  QELVO_BIND(wininet, f, InternetSetOptionW);
  QELVO_BIND(wininet, f, InternetConnectW);
  QELVO_BIND(wininet, f, HttpOpenRequestW);
  QELVO_BIND(wininet, f, HttpSendRequestW);
  QELVO_BIND(wininet, f, InternetReadFile);
  QELVO_BIND(wininet, f, InternetCloseHandle);
  f.usable = wininet.complete();
  return f.usable ? f : WinInetFunctions{};
}

ShellFunctions bindShellFunctions() {
  ShellFunctions f;
  SystemFunctionBinder shell32(L"shell32.dll");
  // The slot's name is also the export looked up, so it must match exactly, the W included.
  QELVO_BIND(shell32, f, ShellExecuteW);
  QELVO_BIND(shell32, f, Shell_NotifyIconW);
  QELVO_BIND(shell32, f, DragQueryFileW);
  QELVO_BIND(shell32, f, DragFinish);
  f.usable = shell32.complete();
  return f.usable ? f : ShellFunctions{};
}

#undef QELVO_BIND

// Windows 8 has it, and Windows 7 with the update that brought the
// LOAD_LIBRARY_SEARCH_* flags: where it is, those flags are understood.
using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
SetDefaultDllDirectoriesFunction setDefaultDllDirectories() {
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  return kernel32 ? reinterpret_cast<SetDefaultDllDirectoriesFunction>(
                        reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDefaultDllDirectories")))
                  : nullptr;
}

}  // namespace

// `complete_` reads `module_`, which is set first because the class declares it first.
SystemFunctionBinder::SystemFunctionBinder(const wchar_t* dllName) noexcept
    : module_(loadSystemLibrary(dllName)), complete_(module_ != nullptr) {}

// Function-local statics: filled once, thread-safely, by whichever thread comes
// first (the notice worker or the window's), and never changed after.
const ComFunctions& comFunctions() {
  // A failed binding is kept too: later calls get the same unusable table, with no second try.
  static const ComFunctions functions = bindComFunctions();
  return functions;
}

const WinInetFunctions& winInetFunctions() {
  static const WinInetFunctions functions = bindWinInetFunctions();
  return functions;
}

const ShellFunctions& shellFunctions() {
  static const ShellFunctions functions = bindShellFunctions();
  return functions;
}

bool searchSystemFolderOnly() {
  const auto setDefault = setDefaultDllDirectories();
  // False also when the system has the function but the call fails.
  return setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

DWORD ownFolderAndSystemSearch() {
  // Only the function's presence is tested here; nothing is called. A system without these flags
  // would refuse a load that passed them.
  return setDefaultDllDirectories() ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32 : 0;
}

BOOL WINAPI shellNotifyIcon(DWORD message, PNOTIFYICONDATAW data) {
  const ShellFunctions& shell = shellFunctions();
  return shell.usable ? shell.Shell_NotifyIconW(message, data) : FALSE;
}

}  // namespace qelvo

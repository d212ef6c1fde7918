#pragma once
// COM, WinINet and the shell, bound by name at their first use instead of
// imported. The window then answers before these DLLs are mapped (each costs many
// wineserver round trips under Wine), and the 32-bit and the 64-bit program bind
// them by this same code, which the Windows tests run.
//
// Each table is filled once, at its first use, and is complete or unusable: a
// missing DLL or function leaves `usable` false and every pointer null, and the
// step that needs it does not happen.
#include <windows.h>
#include <oaidl.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>
#include <wininet.h>

namespace qelvo {

// Binds functions of one DLL of the system folder, loaded by full path (never
// through the search order, which starts at the program's own folder), its
// dependencies from the system folder too.
class SystemFunctionBinder {
 public:
  explicit SystemFunctionBinder(const wchar_t* dllName) noexcept;

  // The named function into `slot`, or null when the DLL or the function is missing.
  template <typename Function>
  void bind(Function& slot, const char* name) noexcept {
    slot = module_ ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name))) : nullptr;
    complete_ = complete_ && slot;
  }
  // Whether the DLL loaded and every function bound so far was found.
  bool complete() const noexcept { return complete_; }

 private:
  HMODULE module_;
  bool complete_;
};

struct ComFunctions {  // ole32.dll and oleaut32.dll
  bool usable = false;
  decltype(&::CoInitialize) CoInitialize = nullptr;
  decltype(&::CoInitializeEx) CoInitializeEx = nullptr;
  decltype(&::CoUninitialize) CoUninitialize = nullptr;
  decltype(&::CLSIDFromProgID) CLSIDFromProgID = nullptr;
  decltype(&::CoCreateInstance) CoCreateInstance = nullptr;
  decltype(&::VariantClear) VariantClear = nullptr;
  decltype(&::SysAllocStringLen) SysAllocStringLen = nullptr;
  decltype(&::SysFreeString) SysFreeString = nullptr;
  decltype(&::SafeArrayCreateVector) SafeArrayCreateVector = nullptr;
  decltype(&::SafeArrayAccessData) SafeArrayAccessData = nullptr;
  decltype(&::SafeArrayUnaccessData) SafeArrayUnaccessData = nullptr;
  decltype(&::SafeArrayGetDim) SafeArrayGetDim = nullptr;
  decltype(&::SafeArrayGetLBound) SafeArrayGetLBound = nullptr;
  decltype(&::SafeArrayGetUBound) SafeArrayGetUBound = nullptr;
};

struct WinInetFunctions {  // wininet.dll
  bool usable = false;
  decltype(&::InternetCrackUrlW) InternetCrackUrlW = nullptr;
  decltype(&::InternetOpenW) InternetOpenW = nullptr;
  decltype(&::InternetSetOptionW) InternetSetOptionW = nullptr;
  decltype(&::InternetConnectW) InternetConnectW = nullptr;
  decltype(&::HttpOpenRequestW) HttpOpenRequestW = nullptr;
  decltype(&::HttpSendRequestW) HttpSendRequestW = nullptr;
  decltype(&::InternetReadFile) InternetReadFile = nullptr;
  decltype(&::InternetCloseHandle) InternetCloseHandle = nullptr;
};

struct ShellFunctions {  // shell32.dll
  bool usable = false;
  decltype(&::ShellExecuteW) ShellExecuteW = nullptr;
  decltype(&::Shell_NotifyIconW) Shell_NotifyIconW = nullptr;
  decltype(&::DragQueryFileW) DragQueryFileW = nullptr;
  decltype(&::DragFinish) DragFinish = nullptr;
};

// The tables, filled at the first call from any thread. A DLL once loaded stays
// for the process's life, as an imported one would: COM objects, internet
// handles and shell threads may outlive any caller that could free it.
const ComFunctions& comFunctions();
const WinInetFunctions& winInetFunctions();
const ShellFunctions& shellFunctions();

// The shell's Shell_NotifyIconW through its table; FALSE when the shell cannot be loaded.
BOOL WINAPI shellNotifyIcon(DWORD message, PNOTIFYICONDATAW data);

// From now on every DLL the process loads by name, for itself or for a system
// library, comes from the system folder only, never from the program's folder
// or the current one, where anyone may have dropped a file of that name. False
// where the system has no such setting (Windows 7 without its update): the
// search stays as it was.
bool searchSystemFolderOnly();

// The LoadLibraryExW flags that load a DLL given by its full path with its own
// dependencies from its folder and the system folder only; 0 where the system
// lacks them (then the search stays as it was).
DWORD ownFolderAndSystemSearch();

}  // namespace qelvo

// Reads and pokes the running Qelvo window from outside, for the end-to-end
// tests (the same wineserver, so window handles are shared). Texts printed
// are UTF-8. Controls of the main window are named as its control table names
// them (按钮6, 编辑框3...); an unknown name or command exits with 2. Commands:
//   startup <class> [ms]   wait until a top-level window of that class answers; prints
//                          ms from its process's creation to that answer
//   texts                  one line per control: name, visible, enabled, text (\n for line breaks)
//   control <name>         that control's line of `texts`
//   rows                   the script list's rows, one per line
//   rect <name>            screen centre of a control: "x y"
//   rowrect <row>          screen centre of a script-list row
//   settext <name> <text>  set a control's text
//   style <name>           a control's window style, in hex (the skin draws push buttons: BS_OWNERDRAW)
//   command <name>         post the click of a button (its WM_COMMAND) to the main window
//   shown                  1 when the main window is visible, else 0
//   awareness              the main window's DPI awareness: 0 none, 1 the system's, 2 per monitor
//   message                text of the open message box, exit 1 when none
//   closemessage           press OK on the open message box
//   find <title>           "x y w h visible enabled" of a top-level window by title, exit 1 when none
//   at <x> <y>             title of the top-level window in front at that screen point, exit 1 when none
//   child <title> <class> <n>   screen centre of the n-th child of that class
//   listitem <title> <item>     screen centre of that item of the window's list box
//   menuitem <n> <count>   screen centre of the n-th of count items of the open pop-up menu
//   trayicon               screen centre of the first notification-area icon
//   close [ms]             close the main window (WM_CLOSE) and wait for its process to
//                          end; prints the ms that took and the exit code
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_window_controls.h"

namespace {

void printUtf8(const std::wstring& w) {
  std::wstring escaped;
  for (wchar_t c : w) {
    if (c == L'\r') continue;
    if (c == L'\n') escaped += L"\\n";
    else escaped += c;
  }
  int n = WideCharToMultiByte(CP_UTF8, 0, escaped.c_str(), static_cast<int>(escaped.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, escaped.c_str(), static_cast<int>(escaped.size()), s.data(), n, nullptr,
                      nullptr);
  fwrite(s.data(), 1, s.size(), stdout);
}

// Wide arguments: the narrow ones arrive in the ANSI code page, not UTF-8.
std::wstring wideArg(int index) {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring arg = index < count ? args[index] : L"";
  LocalFree(args);
  return arg;
}

HWND mainWindow() { return FindWindowW(L"QelvoMainWindow", nullptr); }

// The id comes from the program's own table, so a renumbering moves the tests with it.
const qelvo::ControlSpec* controlNamed(const std::wstring& name) {
  for (const qelvo::ControlSpec& c : qelvo::kMainWindowControls) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

HWND control(HWND main, qelvo::Control id) { return GetDlgItem(main, static_cast<int>(id)); }

std::wstring textOf(HWND h) {
  wchar_t buffer[4096];
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000,
                           &copied))
    return L"";
  return std::wstring(buffer, copied);
}

void printCentre(const RECT& r) { printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// List-view messages carry pointers: they need memory in the window's process.
struct Remote {
  HANDLE process = nullptr;
  void* memory = nullptr;
  explicit Remote(HWND h, size_t size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process) memory = VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
  }
  ~Remote() {
    if (memory) VirtualFreeEx(process, memory, 0, MEM_RELEASE);
    if (process) CloseHandle(process);
  }
  void write(const void* data, size_t size, size_t offset = 0) {
    WriteProcessMemory(process, static_cast<char*>(memory) + offset, data, size, nullptr);
  }
  void read(void* data, size_t size, size_t offset = 0) {
    ReadProcessMemory(process, static_cast<char*>(memory) + offset, data, size, nullptr);
  }
  char* at(size_t offset) { return static_cast<char*>(memory) + offset; }
};

void printControl(HWND main, const qelvo::ControlSpec& c) {
  HWND h = control(main, c.id);
  LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
  printUtf8(std::wstring(c.name));
  printf("\t%d\t%d\t", (style & WS_VISIBLE) ? 1 : 0, (style & WS_DISABLED) ? 0 : 1);
  printUtf8(textOf(h));
  printf("\n");
}

int listRows(HWND list) {
  auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  Remote remote(list, 8192);
  for (int row = 0; row < count; ++row) {
    LVITEMW item{};
    item.pszText = reinterpret_cast<LPWSTR>(remote.at(sizeof(LVITEMW)));
    item.cchTextMax = 1024;
    remote.write(&item, sizeof item);
    auto length = static_cast<size_t>(SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                                   reinterpret_cast<LPARAM>(remote.memory)));
    std::wstring text(length, L'\0');
    remote.read(text.data(), length * sizeof(wchar_t), sizeof(LVITEMW));
    printUtf8(text);
    printf("\n");
  }
  return 0;
}

int rowRect(HWND list, int row) {
  Remote remote(list, sizeof(RECT));
  RECT r{LVIR_BOUNDS, 0, 0, 0};
  remote.write(&r, sizeof r);
  if (!SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote.memory)))
    return 1;
  remote.read(&r, sizeof r);
  MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
  printCentre(r);
  return 0;
}

HWND messageBox() { return FindWindowW(L"#32770", L"信息："); }

double fileTimeMs(const FILETIME& t) {
  return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
}

// When the process that owns the window was created, in ms.
bool processCreated(HWND h, double& createdMs) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return false;
  FILETIME created, exited, kernel, user;
  const BOOL ok = GetProcessTimes(process, &created, &exited, &kernel, &user);
  CloseHandle(process);
  createdMs = fileTimeMs(created);
  return ok != FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  // Rectangles in the screen's own pixels, as xdotool uses them, at any DPI.
  SetProcessDPIAware();
  if (argc < 2) return 2;
  std::string command = argv[1];

  if (command == "startup" && argc > 2) {
    const std::wstring cls = wideArg(2);
    const DWORD limit = argc > 3 ? static_cast<DWORD>(atoi(argv[3])) : 20000;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < limit) {
      HWND h = FindWindowW(cls.c_str(), nullptr);
      DWORD_PTR result = 0;
      if (h && SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result)) {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        double created = 0;
        if (!processCreated(h, created)) return 1;
        printf("%.0f\n", fileTimeMs(now) - created);
        return 0;
      }
      Sleep(1);
    }
    return 1;
  }
  if (command == "message") {
    HWND box = messageBox();
    if (!box) return 1;
    printUtf8(textOf(GetDlgItem(box, 0xFFFF)));
    printf("\n");
    return 0;
  }
  if (command == "closemessage") {
    HWND box = messageBox();
    if (!box) return 1;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return 0;
  }
  if (command == "find" && argc > 2) {
    HWND h = FindWindowW(nullptr, wideArg(2).c_str());
    if (!h) return 1;
    RECT r;
    GetWindowRect(h, &r);
    printf("%ld %ld %ld %ld %d %d\n", r.left, r.top, r.right - r.left, r.bottom - r.top, IsWindowVisible(h) ? 1 : 0,
           IsWindowEnabled(h) ? 1 : 0);
    return 0;
  }
  if (command == "at" && argc > 3) {
    HWND h = WindowFromPoint(POINT{atoi(argv[2]), atoi(argv[3])});
    if (!h) return 1;
    printUtf8(textOf(GetAncestor(h, GA_ROOT)));
    printf("\n");
    return 0;
  }
  if (command == "child" && argc > 4) {
    HWND h = FindWindowW(nullptr, wideArg(2).c_str());
    if (!h) return 1;
    std::wstring cls = wideArg(3);
    int n = atoi(argv[4]);
    HWND child = nullptr;
    for (int i = 0; i <= n; ++i) {
      child = FindWindowExW(h, child, cls.c_str(), nullptr);
      if (!child) return 1;
    }
    RECT r;
    GetWindowRect(child, &r);
    printCentre(r);
    return 0;
  }

  if (command == "trayicon") {
    // Wine's notification area: the first icon sits at the client area's top left.
    HWND tray = FindWindowW(nullptr, L"Wine System Tray");
    if (!tray) return 1;
    HWND icon = FindWindowExW(tray, nullptr, nullptr, nullptr);
    RECT r;
    if (icon) {
      GetWindowRect(icon, &r);
    } else {
      GetClientRect(tray, &r);
      MapWindowPoints(tray, nullptr, reinterpret_cast<POINT*>(&r), 2);
      r.right = r.left + GetSystemMetrics(SM_CXSMICON) + 4;
      r.bottom = r.top + GetSystemMetrics(SM_CYSMICON) + 4;
    }
    printCentre(r);
    return 0;
  }
  if (command == "menuitem" && argc > 3) {
    // Menus belong to their process: the item is found by dividing the menu
    // window's client area among its (plain, equally high) items.
    HWND menuWindow = FindWindowW(L"#32768", nullptr);
    if (!menuWindow || !IsWindowVisible(menuWindow)) return 1;
    RECT r;
    GetClientRect(menuWindow, &r);
    MapWindowPoints(menuWindow, nullptr, reinterpret_cast<POINT*>(&r), 2);
    int n = atoi(argv[2]);
    int count = atoi(argv[3]);
    LONG height = (r.bottom - r.top) / count;
    printf("%ld %ld\n", (r.left + r.right) / 2, r.top + n * height + height / 2);
    return 0;
  }
  if (command == "listitem" && argc > 3) {
    HWND h = FindWindowW(nullptr, wideArg(2).c_str());
    HWND list = h ? FindWindowExW(h, nullptr, L"ListBox", nullptr) : nullptr;
    if (!list) return 1;
    std::wstring item = wideArg(3);
    // List-box messages are carried across processes by the window system.
    auto index = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(item.c_str()));
    if (index == LB_ERR) return 1;
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
    printCentre(r);
    return 0;
  }

  HWND main = mainWindow();
  if (!main) {
    fprintf(stderr, "probe: no main window\n");
    return 1;
  }
  if (command == "texts") {
    for (const qelvo::ControlSpec& c : qelvo::kMainWindowControls) printControl(main, c);
    return 0;
  }
  const qelvo::Control list = qelvo::Control::ScriptList;
  if (command == "rows") return listRows(control(main, list));
  if (command == "toprow") {
    printf("%d\n", static_cast<int>(SendMessageW(control(main, list), LVM_GETTOPINDEX, 0, 0)));
    return 0;
  }
  if (command == "setclipboard" && argc > 2) {
    // Unicode text, as any program puts it there; "\n" in the argument is CR LF.
    std::wstring text;
    for (const wchar_t c : wideArg(2)) text += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    if (!OpenClipboard(nullptr)) return 1;
    EmptyClipboard();
    const bool placed = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    CloseClipboard();
    return placed ? 0 : 1;
  }
  if (command == "clipboard") {
    if (!OpenClipboard(nullptr)) return 1;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    std::wstring text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : L"";
    if (data) GlobalUnlock(data);
    CloseClipboard();
    printUtf8(text);
    return data ? 0 : 1;
  }
  if (command == "drop" && argc > 2) {
    // What the shell hands a window that accepts files: a DROPFILES block in the
    // window's own process (a fixed block is its own handle) and WM_DROPFILES.
    std::wstring names;
    for (int i = 2; i < argc; ++i) names += wideArg(i) + L'\0';
    names += L'\0';
    const size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    Remote remote(main, size);
    if (!remote.memory) return 1;
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    remote.write(&header, sizeof header);
    remote.write(names.data(), names.size() * sizeof(wchar_t), sizeof header);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(remote.memory), 0, SMTO_ABORTIFHUNG, 5000,
                        &result);
    remote.memory = nullptr;  // the window's DragFinish frees it, or leaves it to the process
    return 0;
  }
  if (command == "rowrect" && argc > 2) return rowRect(control(main, list), atoi(argv[2]));
  if (command == "shown") {
    printf("%d\n", IsWindowVisible(main) ? 1 : 0);
    return 0;
  }
  if (command == "awareness") {
    using ContextOf = HANDLE(WINAPI*)(HWND);
    using AwarenessOf = int(WINAPI*)(HANDLE);
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const auto contextOf =
        reinterpret_cast<ContextOf>(reinterpret_cast<void*>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
    const auto awarenessOf = reinterpret_cast<AwarenessOf>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    if (!contextOf || !awarenessOf) return 1;
    printf("%d\n", awarenessOf(contextOf(main)));
    return 0;
  }
  if (command == "close") {
    const DWORD limit = argc > 2 ? static_cast<DWORD>(atoi(argv[2])) : 10000;
    DWORD pid = 0;
    GetWindowThreadProcessId(main, &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return 1;
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    PostMessageW(main, WM_CLOSE, 0, 0);
    const DWORD waited = WaitForSingleObject(process, limit);
    QueryPerformanceCounter(&t1);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    printf("%.0f %lu\n", static_cast<double>(t1.QuadPart - t0.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart),
           code);
    return waited == WAIT_OBJECT_0 ? 0 : 1;
  }

  // The commands on one named control.
  if (argc < 3) return 2;
  const qelvo::ControlSpec* entry = controlNamed(wideArg(2));
  if (!entry) {
    fprintf(stderr, "probe: the main window has no control named %s\n", argv[2]);
    return 2;
  }
  HWND h = control(main, entry->id);
  if (command == "control") {
    printControl(main, *entry);
    return 0;
  }
  if (command == "rect") {
    RECT r;
    if (!GetWindowRect(h, &r)) return 1;
    printCentre(r);
    return 0;
  }
  if (command == "style") {
    printf("0x%lX\n", static_cast<unsigned long>(GetWindowLongPtrW(h, GWL_STYLE)));
    return 0;
  }
  if (command == "settext" && argc > 3) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wideArg(3).c_str()), SMTO_ABORTIFHUNG, 5000,
                        &result);
    return 0;
  }
  if (command == "command") {
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(static_cast<int>(entry->id), BN_CLICKED), reinterpret_cast<LPARAM>(h));
    return 0;
  }
  return 2;
}

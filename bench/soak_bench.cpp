// The soak's witness: what the running Qelvo holds, read from another process
// in the same wineserver, so the shipped exe is the one measured, unchanged.
// Under Wine 8 GetGuiResources and GetProcessHandleCount read 0, so:
//  - GDI objects: the live entries of the process's own GDI handle table, which
//    Wine keeps in the process's memory and names in its PEB
//    (GdiSharedHandleTable), read with ReadProcessMemory; stock objects left out;
//  - USER objects: its windows (top-level ones, hidden ones, message-only ones
//    and all their descendants), found by process id; menus, hooks and icons
//    cannot be seen from outside under Wine (an icon's bitmaps are GDI objects);
//  - kernel handles: its entries in the system's handle list, and its threads;
//  - memory: working set and private bytes as GetProcessMemoryInfo reports them.
// Usage: soak_bench counts   one line of name=value fields for the process that
//                            owns the QelvoMainWindow window; exit 1 when none
//        soak_bench top      the script list's first visible row
//        soak_bench self     the same counts for this process, before and after
//                            it makes and frees objects of each kind (a check
//                            that the witness sees what it claims to)
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Wine's layout of one GDI handle table entry (and Windows' own, on 64 bits).
struct GdiHandleEntry {
  uint64_t object;
  uint32_t owner;
  uint8_t extType;  // low 7 bits: the object's type; high bit: a stock object
  uint8_t generation;
  uint8_t type;  // 0: a free entry
  uint8_t flags;
  uint64_t userPointer;
};
static_assert(sizeof(GdiHandleEntry) == 24);
constexpr size_t kGdiTableEntries = 0x10000;
constexpr size_t kPebGdiTableOffset = sizeof(void*) == 8 ? 0xF8 : 0x94;

const char* gdiTypeName(unsigned extType) {
  switch (extType) {
    case 0x01: return "dc";
    case 0x41: return "memdc";
    case 0x21: return "enhmetadc";
    case 0x66: return "metadc";
    case 0x04: return "region";
    case 0x05: return "surface";
    case 0x09: return "bitmap";
    case 0x08: return "palette";
    case 0x0a: return "font";
    case 0x10: return "brush";
    case 0x30: return "pen";
    case 0x50: return "extpen";
    case 0x26: return "metafile";
    case 0x46: return "enhmetafile";
    default: return nullptr;
  }
}

struct GdiCount {
  int total = -1;
  std::map<std::string, int> byType;
};

GdiCount gdiObjects(HANDLE process) {
  GdiCount count;
  PROCESS_BASIC_INFORMATION info{};
  if (NtQueryInformationProcess(process, ProcessBasicInformation, &info, sizeof info, nullptr) != 0) return count;
  void* table = nullptr;
  if (!ReadProcessMemory(process, reinterpret_cast<char*>(info.PebBaseAddress) + kPebGdiTableOffset, &table,
                         sizeof table, nullptr) ||
      !table)
    return count;
  // Entries are handed out from the front; the table's untouched end is left
  // untouched, or reading it would add its pages to the working set measured.
  count.total = 0;
  std::vector<GdiHandleEntry> chunk(1024);
  for (size_t first = 0; first < kGdiTableEntries; first += chunk.size()) {
    if (!ReadProcessMemory(process, static_cast<GdiHandleEntry*>(table) + first, chunk.data(),
                           chunk.size() * sizeof(GdiHandleEntry), nullptr))
      return GdiCount{};
    bool everUsed = false;
    for (const GdiHandleEntry& e : chunk) {
      everUsed = everUsed || e.generation != 0;
      if (e.type == 0 || (e.extType & 0x80)) continue;
      ++count.total;
      const unsigned kind = e.extType & 0x7f;
      const char* name = gdiTypeName(kind);
      char other[16];
      if (!name) {
        snprintf(other, sizeof other, "type%02x", kind);
        name = other;
      }
      ++count.byType[name];
    }
    if (!everUsed && first > 0) break;
  }
  return count;
}

struct WindowCount {
  DWORD pid;
  int windows = 0;
};

BOOL CALLBACK countChild(HWND, LPARAM param) {
  ++reinterpret_cast<WindowCount*>(param)->windows;
  return TRUE;
}

void countTree(HWND top, WindowCount& count) {
  DWORD owner = 0;
  GetWindowThreadProcessId(top, &owner);
  if (owner != count.pid) return;
  ++count.windows;
  EnumChildWindows(top, countChild, reinterpret_cast<LPARAM>(&count));
}

BOOL CALLBACK countTopLevel(HWND h, LPARAM param) {
  countTree(h, *reinterpret_cast<WindowCount*>(param));
  return TRUE;
}

int windowsOf(DWORD pid) {
  WindowCount count{pid};
  EnumWindows(countTopLevel, reinterpret_cast<LPARAM>(&count));
  for (HWND h = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); h;
       h = FindWindowExW(HWND_MESSAGE, h, nullptr, nullptr))
    countTree(h, count);
  return count.windows;
}

// The system's handle list (SystemHandleInformation), entries of one process.
struct SystemHandleEntry {
  ULONG ownerPid;
  BYTE objectType;
  BYTE flags;
  USHORT handle;
  PVOID object;
  ACCESS_MASK access;
};

int kernelHandlesOf(DWORD pid) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    ULONG needed = 0;
    const NTSTATUS status = NtQuerySystemInformation(static_cast<SYSTEM_INFORMATION_CLASS>(16), buffer.data(),
                                                     static_cast<ULONG>(buffer.size()), &needed);
    if (status == static_cast<NTSTATUS>(0xC0000004L)) {  // STATUS_INFO_LENGTH_MISMATCH
      buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
      continue;
    }
    if (status != 0) return -1;
    break;
  }
  ULONG entries = 0;
  memcpy(&entries, buffer.data(), sizeof entries);
  const auto* first = reinterpret_cast<const SystemHandleEntry*>(buffer.data() + sizeof(void*));
  int count = 0;
  for (ULONG i = 0; i < entries; ++i) count += first[i].ownerPid == pid ? 1 : 0;
  return count;
}

int threadsOf(DWORD pid) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    count += entry.th32OwnerProcessID == pid ? 1 : 0;
  CloseHandle(snapshot);
  return count;
}

void printCounts(HANDLE process, DWORD pid) {
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
  const GdiCount gdi = gdiObjects(process);
  printf("pid=%lu working_set_kb=%llu private_kb=%llu gdi=%d windows=%d kernel_handles=%d threads=%d "
         "gui_resources_gdi=%lu gui_resources_user=%lu handle_count=%ld gdi_types=",
         pid, static_cast<unsigned long long>(memory.WorkingSetSize / 1024),
         static_cast<unsigned long long>(memory.PrivateUsage / 1024), gdi.total, windowsOf(pid), kernelHandlesOf(pid),
         threadsOf(pid), GetGuiResources(process, GR_GDIOBJECTS), GetGuiResources(process, GR_USEROBJECTS),
         [&] {
           DWORD n = 0;
           return GetProcessHandleCount(process, &n) ? static_cast<long>(n) : -1L;
         }());
  const char* separator = "";
  for (const auto& [name, n] : gdi.byType) {
    printf("%s%s:%d", separator, name.c_str(), n);
    separator = ",";
  }
  printf("\n");
}

HWND qelvoWindow() { return FindWindowW(L"QelvoMainWindow", nullptr); }

// Makes and frees one object of each kind the witness claims to see, printing
// the counts between, so a reader can check the witness on this Wine.
int selfCheck() {
  const DWORD pid = GetCurrentProcessId();
  HANDLE self = GetCurrentProcess();
  printf("before: ");
  printCounts(self, pid);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HWND window = CreateWindowExW(0, L"STATIC", L"soak", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, L"STATIC", L"child", WS_CHILD, 0, 0, 5, 5, window, nullptr, nullptr, nullptr);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  printf("with a brush, a bitmap, a memory DC, two windows and an event: ");
  printCounts(self, pid);
  DestroyWindow(child);
  DestroyWindow(window);
  DeleteDC(dc);
  DeleteObject(bitmap);
  DeleteObject(brush);
  CloseHandle(event);
  printf("after freeing them: ");
  printCounts(self, pid);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "self") return selfCheck();
  HWND main = qelvoWindow();
  if (!main) return 1;
  if (command == "top") {
    HWND list = FindWindowExW(main, nullptr, WC_LISTVIEWW, nullptr);
    if (!list) return 1;
    printf("%ld\n", static_cast<long>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0)));
    return 0;
  }
  if (command != "counts") return 2;
  DWORD pid = 0;
  GetWindowThreadProcessId(main, &pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) return 1;
  printCounts(process, pid);
  CloseHandle(process);
  return 0;
}

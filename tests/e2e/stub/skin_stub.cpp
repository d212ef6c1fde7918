// Another program's library under our library's name: SkinH_EL.dll in its own
// export table (skin_stub.def), with the two entry points the program calls,
// skinning nothing. Whoever loads it leaves a mark: an empty file named like
// it plus ".loaded", beside it. Built a second time as marked_stub, it also
// carries our library's identity record: a file that a look at its exports
// alone would take for ours.
#include <windows.h>

#include <cwchar>

#ifdef QELVO_STUB_CARRIES_MARK
#include "skinlib/library_identity.h"

extern "C" __declspec(dllexport) const qelvo::skin::LibraryIdentityRecord QelvoSkinIdentity =
    qelvo::skin::kLibraryIdentity;
#endif

extern "C" __declspec(dllexport) int WINAPI SkinH_AttachRes(const unsigned char*, int, const char*,
                                                            int, int, int) {
  return 1;
}

extern "C" __declspec(dllexport) int WINAPI SkinH_SetAero(int) { return 1; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t mark[MAX_PATH + 8];
    const DWORD length = GetModuleFileNameW(instance, mark, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
      std::wcscpy(mark + length, L".loaded");
      HANDLE file = CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
  }
  return TRUE;
}

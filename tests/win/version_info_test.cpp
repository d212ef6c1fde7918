// The version resources of the files we ship, read back the way a file's
// properties read them: from the tested 64-bit build and the shipped 32-bit one.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "qelvo_version.h"

namespace {

// One row per file: where it is, and the exact strings and file type its version resource must
// hold.
struct VersionedFile {
  const char* path;  // a Wine path, ASCII
  const wchar_t* description;
  const wchar_t* originalName;
  DWORD fileType;
};

// Program and library expect the same values in the tested and the shipped build, so a resource
// that differs in one build fails under that build's path.
const VersionedFile kFiles[] = {
    {QELVO_TESTED_PROGRAM, L"Qelvo macro tool", L"Qelvo.exe", VFT_APP},
    {QELVO_TESTED_LIBRARY, L"Qelvo skinning library", L"SkinH_EL.dll", VFT_DLL},
    {QELVO_SHIPPED_PROGRAM, L"Qelvo macro tool", L"Qelvo.exe", VFT_APP},
    {QELVO_SHIPPED_LIBRARY, L"Qelvo skinning library", L"SkinH_EL.dll", VFT_DLL},
};

// Widens each char on its own with no code page conversion, so the result is right for ASCII only.
std::wstring ascii(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

std::wstring stringValue(const std::vector<BYTE>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  // The key names the string table by language and code page in hex: 0804, then 04b0, which is
  // 1200. The translation entry checked in the test holds the same pair.
  const std::wstring key = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
  // An absent or empty string comes back as a visible marker, so the failed comparison says what
  // went wrong.
  if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || !value || length == 0) return L"<missing>";
  return static_cast<const wchar_t*>(value);
}

TEST(VersionInfo, EveryShippedFileCarriesTheProductsVersion) {
  // "1.0.0.0" from project(VERSION) as the four numbers of the fixed part.
  unsigned parts[4] = {};
  ASSERT_EQ(sscanf(QELVO_VERSION_TEXT, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]), 4);
  const DWORD high = MAKELONG(parts[1], parts[0]);
  const DWORD low = MAKELONG(parts[3], parts[2]);

  for (const VersionedFile& file : kFiles) {
    SCOPED_TRACE(file.path);
    const std::wstring path = ascii(file.path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource (error " << GetLastError() << ")";
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    // The queries return pointers into block, which must therefore outlive every use of them.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, file.fileType);

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                               &length));
    // Four bytes are one pair of WORDs, language then code page; a second translation would make
    // it eight and fail here.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0804);
    EXPECT_EQ(translation[1], 1200);

    EXPECT_EQ(stringValue(block, L"ProductName"), L"Qelvo");
    EXPECT_EQ(stringValue(block, L"ProductVersion"), ascii(QELVO_VERSION_TEXT));
    EXPECT_EQ(stringValue(block, L"FileVersion"), ascii(QELVO_VERSION_TEXT));
    EXPECT_EQ(stringValue(block, L"FileDescription"), file.description);
    EXPECT_EQ(stringValue(block, L"OriginalFilename"), file.originalName);
    EXPECT_EQ(stringValue(block, L"LegalCopyright"), ascii(QELVO_COPYRIGHT));
  }
}

}  // namespace

// The skin loader against a fresh folder on disk, with the libraries of this
// build: the program's own (embedded), ours as earlier programs wrote it
// (tests/unversioned) and another program's of that name (skin_stub, which
// marks every load; marked_stub, the same carrying our identity record).
// Nothing here attaches a skin: the loads that do are the end-to-end test's,
// with the real program.
#include "app/skin_loader_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "skinlib/embedded_skin.h"
#include "skinlib/library_identity.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

fs::path testProgramFolder() {
  wchar_t buffer[MAX_PATH * 2];
  return fs::path(std::wstring(buffer, GetModuleFileNameW(nullptr, buffer, MAX_PATH * 2))).parent_path();
}

Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const Bytes& currentLibrary() {
  static const Bytes bytes(embeddedSkinLibrary().begin(), embeddedSkinLibrary().end());
  return bytes;
}
const Bytes& unversionedLibrary() {
  static const Bytes bytes = readBytes(testProgramFolder() / "unversioned" / "SkinH_EL.dll");
  return bytes;
}
fs::path foreignLibraryPath() { return testProgramFolder() / "skin_stub.dll"; }
fs::path markedForeignLibraryPath() { return testProgramFolder() / "marked_stub.dll"; }

// The program's library as another build of ours: only its time stamp differs.
Bytes otherBuildOfOurs() {
  Bytes bytes = currentLibrary();
  const std::size_t pe = bytes[0x3C] | bytes[0x3D] << 8;
  bytes[pe + 8] ^= 0x5A;
  return bytes;
}

// Ours, but taking another interface than the program hands over.
Bytes oursForAnotherInterface() {
  Bytes bytes = currentLibrary();
  const auto& mark = skin::kLibraryIdentity.mark;
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin(mark), std::end(mark));
  EXPECT_NE(at, bytes.end());
  if (at != bytes.end()) at[sizeof mark] = static_cast<unsigned char>(skin::kLibraryInterface + 1);
  return bytes;
}

Bytes cutShort() { return Bytes(currentLibrary().begin(), currentLibrary().begin() + currentLibrary().size() / 2); }

// A fresh folder for each test, removed with everything in it afterwards.
class SkinLibraryFolder : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = fs::path(temp) / (L"qelvo-skin-loader-" + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder_, ignored))
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(folder_, ignored);
  }

  fs::path library() const { return folder_ / "SkinH_EL.dll"; }
  DWORD attributes() const { return GetFileAttributesW(library().c_str()); }
  std::vector<std::wstring> entries() const {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
  }
  SkinLibraryFile place(UniqueFileHandle& held) const { return placeSkinLibrary(library(), embeddedSkinLibrary(), held); }

  fs::path folder_;
};

struct Case {
  const char* what;
  std::function<void(const fs::path&)> put;  // what lies at the library's path before the start
  SkinLibraryFile expected;
  std::function<Bytes()> after;  // the file's bytes afterwards
};

void putBytes(const fs::path& path, const Bytes& bytes) { writeBytes(path, bytes); }

TEST_F(SkinLibraryFolder, WhatIsThereDecidesAndOnlyOursIsReplaced) {
  const Case cases[] = {
      {"nothing", [](const fs::path&) {}, SkinLibraryFile::current, currentLibrary},
      {"the current library", [](const fs::path& p) { putBytes(p, currentLibrary()); }, SkinLibraryFile::current,
       currentLibrary},
      {"ours as earlier programs wrote it", [](const fs::path& p) { putBytes(p, unversionedLibrary()); },
       SkinLibraryFile::current, currentLibrary},
      {"another build of ours", [](const fs::path& p) { putBytes(p, otherBuildOfOurs()); },
       SkinLibraryFile::current, currentLibrary},
      {"ours for another interface", [](const fs::path& p) { putBytes(p, oursForAnotherInterface()); },
       SkinLibraryFile::current, currentLibrary},
      {"ours cut short", [](const fs::path& p) { putBytes(p, cutShort()); }, SkinLibraryFile::notOurs, cutShort},
      {"another program's library", [](const fs::path& p) { fs::copy_file(foreignLibraryPath(), p); },
       SkinLibraryFile::notOurs, [] { return readBytes(foreignLibraryPath()); }},
      {"a text", [](const fs::path& p) { putBytes(p, Bytes{'M', 'Z', '\n'}); }, SkinLibraryFile::notOurs,
       [] { return Bytes{'M', 'Z', '\n'}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(library());
    c.put(library());
    const DWORD before = attributes();
    const bool replaced = before == INVALID_FILE_ATTRIBUTES || readBytes(library()) != c.after();
    UniqueFileHandle held;
    EXPECT_EQ(place(held), c.expected);
    EXPECT_EQ(static_cast<bool>(held), c.expected == SkinLibraryFile::current);
    held.reset();
    EXPECT_EQ(readBytes(library()), c.after());
    EXPECT_EQ(entries(), std::vector<std::wstring>{L"SkinH_EL.dll"}) << "nothing else is left in the folder";
    if (replaced) {
      // Wine reports every file with the archive bit: only hidden is ours to set.
      EXPECT_EQ(attributes() & ~FILE_ATTRIBUTE_ARCHIVE, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    } else {
      EXPECT_EQ(attributes(), before) << "a file left in place keeps its attributes";
    }
  }
}

TEST_F(SkinLibraryFolder, AFolderAtThePathIsLeftAlone) {
  fs::create_directory(library());
  UniqueFileHandle held;
  EXPECT_EQ(place(held), SkinLibraryFile::notOurs);
  EXPECT_TRUE(fs::is_directory(library()));
}

// Where the library cannot be replaced (here a read-only file, the user's "do
// not overwrite"; the end-to-end test has a read-only folder), only the
// program's own bytes are used: a library merely known as ours is not.
TEST_F(SkinLibraryFolder, WhatCannotBeReplacedIsUsedOnlyWhenItIsTheProgramsOwn) {
  struct Blocked {
    const char* what;
    Bytes bytes;
    SkinLibraryFile expected;
  };
  const Blocked cases[] = {
      {"the current library", currentLibrary(), SkinLibraryFile::current},
      {"ours as earlier programs wrote it", unversionedLibrary(), SkinLibraryFile::notWritten},
      {"another build of ours (one byte changed)", otherBuildOfOurs(), SkinLibraryFile::notWritten},
      {"ours for another interface", oursForAnotherInterface(), SkinLibraryFile::notWritten},
  };
  for (const Blocked& c : cases) {
    SCOPED_TRACE(c.what);
    SetFileAttributesW(library().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove(library());
    writeBytes(library(), c.bytes);
    SetFileAttributesW(library().c_str(), FILE_ATTRIBUTE_READONLY);
    UniqueFileHandle held;
    EXPECT_EQ(place(held), c.expected);
    EXPECT_EQ(static_cast<bool>(held), c.expected == SkinLibraryFile::current);
    held.reset();
    EXPECT_EQ(readBytes(library()), c.bytes);
    EXPECT_EQ(entries(), std::vector<std::wstring>{L"SkinH_EL.dll"}) << "no new file is left behind";
  }
}

// Another program's library that carries our identity record, read-only so
// that it cannot be replaced: its code never runs.
TEST_F(SkinLibraryFolder, AReadOnlyFileThatCarriesOurMarkIsNeverLoaded) {
  ASSERT_TRUE(skin::identifyLibrary(readBytes(markedForeignLibraryPath()))) << "the stub passes for ours";
  fs::copy_file(markedForeignLibraryPath(), library());
  SetFileAttributesW(library().c_str(), FILE_ATTRIBUTE_READONLY);
  SkinLoader loader(library(), embeddedSkinLibrary(), embeddedSkin());
  loader.applySkin();
  loader.enableSkinAero();
  EXPECT_FALSE(loader.skinned());
  EXPECT_EQ(loader.unskinnedNote(), "程序文件夹不可写入，未能放置皮肤库 SkinH_EL.dll：界面以系统样式显示。");
  EXPECT_FALSE(fs::exists(library().wstring() + L".loaded")) << "its DllMain ran";
  EXPECT_EQ(readBytes(library()), readBytes(markedForeignLibraryPath()));
  // Loaded, it would stay mapped and keep the folder from going.
  if (const HMODULE loaded = GetModuleHandleW(library().c_str())) FreeLibrary(loaded);
}

// A link at the library's path may lead anywhere and be turned elsewhere
// between a look and a load: it is left alone and never loaded, even when it
// leads to the program's own library.
TEST_F(SkinLibraryFolder, ALinkAtThePathIsNotOurs) {
  const fs::path target = folder_ / "elsewhere.dll";
  writeBytes(target, currentLibrary());
  constexpr DWORD kAllowUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  CreateSymbolicLinkW(library().c_str(), target.c_str(), kAllowUnprivileged) ||
      CreateSymbolicLinkW(library().c_str(), target.c_str(), 0);
  const DWORD made = attributes();
  if (made == INVALID_FILE_ATTRIBUTES || !(made & FILE_ATTRIBUTE_REPARSE_POINT))
    GTEST_SKIP() << "this system made no symbolic link (Wine 8 reports success and makes none, and has no "
                    "reparse points): the case is not tried here";
  UniqueFileHandle held;
  EXPECT_EQ(place(held), SkinLibraryFile::notOurs);
  EXPECT_FALSE(held);
  EXPECT_TRUE(attributes() & FILE_ATTRIBUTE_REPARSE_POINT) << "the link is left as it is";
  SkinLoader loader(library(), embeddedSkinLibrary(), embeddedSkin());
  loader.applySkin();
  EXPECT_FALSE(loader.skinned());
}

TEST_F(SkinLibraryFolder, AFolderThatTakesNoFileLeavesTheProgramUnskinned) {
  const fs::path missing = folder_ / "gone" / "SkinH_EL.dll";
  UniqueFileHandle held;
  EXPECT_EQ(placeSkinLibrary(missing, embeddedSkinLibrary(), held), SkinLibraryFile::notWritten);
  EXPECT_FALSE(held);

  SkinLoader loader(missing, embeddedSkinLibrary(), embeddedSkin());
  loader.applySkin();
  loader.enableSkinAero();
  EXPECT_FALSE(loader.skinned());
  EXPECT_EQ(loader.unskinnedNote(), "程序文件夹不可写入，未能放置皮肤库 SkinH_EL.dll：界面以系统样式显示。");
}

// What was checked is what gets loaded: no one can change, move or delete the
// file in between, and the system's loader can still read it.
TEST_F(SkinLibraryFolder, TheCheckedFileIsHeldUnchangeableAndLoadable) {
  UniqueFileHandle held;
  ASSERT_EQ(place(held), SkinLibraryFile::current);
  EXPECT_EQ(CreateFileW(library().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileW(library().c_str()));
  EXPECT_FALSE(MoveFileExW(library().c_str(), (folder_ / "moved.dll").c_str(), 0));
  const HMODULE loaded = LoadLibraryExW(library().c_str(), nullptr, 0);
  ASSERT_NE(loaded, nullptr) << GetLastError();
  EXPECT_NE(GetProcAddress(loaded, "SkinH_AttachRes"), nullptr);
  FreeLibrary(loaded);
}

TEST_F(SkinLibraryFolder, AnotherProgramsLibraryIsNeverLoaded) {
  fs::copy_file(foreignLibraryPath(), library());
  SkinLoader loader(library(), embeddedSkinLibrary(), embeddedSkin());
  loader.applySkin();
  loader.enableSkinAero();
  EXPECT_FALSE(loader.skinned());
  EXPECT_EQ(loader.unskinnedNote(),
            "程序文件夹中的 SkinH_EL.dll 不是本程序的皮肤库，没有加载它：界面以系统样式显示。");
  EXPECT_FALSE(fs::exists(library().wstring() + L".loaded")) << "its DllMain ran";
  // The mark is real: loading it does leave one.
  const HMODULE loaded = LoadLibraryExW(library().c_str(), nullptr, 0);
  ASSERT_NE(loaded, nullptr);
  FreeLibrary(loaded);
  EXPECT_TRUE(fs::exists(library().wstring() + L".loaded"));
}

TEST(SkinLibraryIdentity, TheProgramsLibraryAndEarlierOnesAreOursAndTheOtherIsNot) {
  const auto own = skin::identifyLibrary(embeddedSkinLibrary());
  ASSERT_TRUE(own);
  EXPECT_EQ(own->machine, sizeof(void*) == 8 ? 0x8664 : 0x14C);
  EXPECT_EQ(own->interfaceVersion, skin::kLibraryInterface);
  EXPECT_TRUE(own->carriesRecord);
  EXPECT_EQ(skin::identifyLibrary(unversionedLibrary()),
            (skin::LibraryIdentity{own->machine, skin::kLibraryInterface, false}));
  EXPECT_FALSE(skin::identifyLibrary(readBytes(foreignLibraryPath())));
}

}  // namespace
}  // namespace qelvo

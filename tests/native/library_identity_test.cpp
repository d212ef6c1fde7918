/*
 * Checks when identifyLibrary recognises a file as one of this program's libraries. Each test
 * describes a library in a MadeUpLibrary, lets libraryImage turn it into the bytes of a file and
 * passes those to identifyLibrary, which gives a LibraryIdentity or an empty result. Two
 * descriptions are accepted as they stand, withRecord and unversioned; the refusals come from
 * changing one detail of a description, cutting or lengthening the bytes, or patching a header
 * field.
 */
#include "skinlib/library_identity.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/library_image.h"

namespace qelvo::skin {
namespace {

using namespace std::string_literals;
using test::identityRecord;
using test::libraryImage;
using test::MadeUpLibrary;

MadeUpLibrary withRecord() {
  MadeUpLibrary library;
  library.record = identityRecord();
  return library;
}

// As the program wrote it before the record: the two entry points, the skin format inside.
MadeUpLibrary unversioned() {
  MadeUpLibrary library;
  // The s suffix keeps the zero bytes inside the text; as a plain C string it would end after
  // "font.face" and lose the skin header.
  library.data = "font.face\0qelvo-skin 1\0end"s;
  return library;
}

TEST(LibraryIdentity, KnowsOursByItsRecordOrAsTheLibrariesWrittenBeforeIt) {
  EXPECT_EQ(identifyLibrary(libraryImage(withRecord())), (LibraryIdentity{0x8664, kLibraryInterface, true}));
  EXPECT_EQ(identifyLibrary(libraryImage(unversioned())), (LibraryIdentity{0x8664, kLibraryInterface, false}));

  // The identity carries the machine from the header, so this one must report 0x14C, not 0x8664.
  MadeUpLibrary narrow = withRecord();
  narrow.wide = false;
  narrow.machine = 0x14C;
  EXPECT_EQ(identifyLibrary(libraryImage(narrow)), (LibraryIdentity{0x14C, kLibraryInterface, true}));

  // A later library of ours: its own interface number, whatever its entry points.
  MadeUpLibrary later;
  // With a record the entry points no longer decide; without one, a changed list is refused, as
  // the next test shows.
  later.entryPoints = {"SkinH_Attach2"};
  later.record = identityRecord(7);
  EXPECT_EQ(identifyLibrary(libraryImage(later)), (LibraryIdentity{0x8664, 7, true}));

  MadeUpLibrary signedLibrary = withRecord();
  // Certificate bytes lengthen the file legitimately, unlike the stray byte added in the cut-short
  // test.
  signedLibrary.certificateBytes = 0x300;
  EXPECT_TRUE(identifyLibrary(libraryImage(signedLibrary)));
}

TEST(LibraryIdentity, AnythingElseIsNotOurs) {
  struct Case {
    const char* what;
    std::function<void(MadeUpLibrary&)> change;
  };
  const Case cases[] = {
      // The other program's library has our name and entry points, and more of them.
      {"our name and entry points only", [](MadeUpLibrary& s) { s.data.clear(); }},
      {"more entry points", [](MadeUpLibrary& s) { s.entryPoints.push_back("SkinH_Detach"); }},
      {"one entry point missing", [](MadeUpLibrary& s) { s.entryPoints.pop_back(); }},
      {"another library name", [](MadeUpLibrary& s) { s.dllName = "SkinH_EL2.dll"; }},
      {"the name in other case", [](MadeUpLibrary& s) { s.dllName = "skinh_el.dll"; }},
      {"a program, not a library", [](MadeUpLibrary& s) { s.characteristics = 0x0002; }},
      {"a record with another mark", [](MadeUpLibrary& s) {
         s.record = identityRecord();
         // The skin header is still in the data, so a spoilt record must not pass as a library
         // without one.
         s.record->mark[0] = 'Q';
       }},
      {"another library's record name, with the skin header",
       [](MadeUpLibrary& s) { s.entryPoints.push_back("QelvoSkinIdentity2"); }},
  };
  for (const Case& c : cases) {
    // A fresh library for each case keeps the changes from adding up.
    MadeUpLibrary library = unversioned();
    c.change(library);
    EXPECT_FALSE(identifyLibrary(libraryImage(library))) << c.what;
  }
  EXPECT_FALSE(identifyLibrary({})) << "no bytes";
  const std::string text = "MZ this is not a library";
  EXPECT_FALSE(identifyLibrary({reinterpret_cast<const unsigned char*>(text.data()), text.size()})) << "text";
}

TEST(LibraryIdentity, AFileCutShortOrLongerThanItsImageIsNotOurs) {
  MadeUpLibrary signedLibrary = unversioned();
  signedLibrary.certificateBytes = 0x100;
  for (const MadeUpLibrary& library : {withRecord(), unversioned(), signedLibrary}) {
    const std::vector<unsigned char> whole = libraryImage(library);
    // Unless the whole image is recognised, refusing its cuts proves nothing.
    ASSERT_TRUE(identifyLibrary(whole));
    for (std::size_t length = 0; length < whole.size(); ++length)
      ASSERT_FALSE(identifyLibrary(std::span(whole).first(length))) << "cut to " << length << " of " << whole.size();
    std::vector<unsigned char> longer = whole;
    longer.push_back(0);
    EXPECT_FALSE(identifyLibrary(longer));
  }
}

TEST(LibraryIdentity, HeadersThatPointOutsideTheFileAreNotOurs) {
  const std::vector<unsigned char> good = libraryImage(withRecord());
  // The second term is the file header, the third the 64-bit optional header; each section header
  // after them takes 40 bytes, so sections + 40 is the second one.
  const std::size_t sections = 0x44 + 20 + 240;
  struct Patch {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  const Patch patches[] = {
      {"header offset past the end", 0x3C, 0xFFFFFFF0},
      {"no sections", 0x46, 0},
      {"a section's bytes past the end", sections + 40 + 16, 0x10000},
      {"a section's bytes inside the headers", sections + 40 + 20, 0x100},
      {"a section's bytes at an offset that wraps", sections + 40 + 20, 0xFFFFFE00},
      {"the export table outside every section", 0x44 + 20 + 112, 0x9000},
      {"names beyond any library of ours", 0x400 + 24, 0x7FFFFFFF},
      {"a name pointer outside every section", 0x400 + 32, 0x3FF0},
  };
  for (const Patch& p : patches) {
    std::vector<unsigned char> bytes = good;
    // Writes four bytes, lowest first: 0x9000 becomes 00 90 00 00. At 0x46 this also overwrites
    // two bytes after the section count.
    for (int i = 0; i < 4; ++i) bytes[p.at + i] = static_cast<unsigned char>(p.value >> (8 * i));
    EXPECT_FALSE(identifyLibrary(bytes)) << p.what;
  }
}

}  // namespace
}  // namespace qelvo::skin

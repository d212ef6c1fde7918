#pragma once
// How the program knows a file named SkinH_EL.dll as a skin library of its own,
// from the file's bytes alone: one that it may replace with the library it
// carries. It loads only that one, compared byte for byte, never a file merely
// known as ours.
//
// Ours is a whole Windows library (every section and certificate within the
// file, nothing cut off or left over) named SkinH_EL.dll in its own export
// table and exporting our two entry points, and either
// - exporting the identity record below, whose mark and interface number are
//   read from the file, or
// - from the libraries written before the record existed: exporting exactly
//   the two entry points and holding the skin format's header "qelvo-skin 1".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qelvo::skin {

inline constexpr char kLibraryFileName[] = "SkinH_EL.dll";
inline constexpr char kIdentityExport[] = "QelvoSkinIdentity";

// What the library takes: SkinH_AttachRes with a skin of format "qelvo-skin 1"
// and SkinH_SetAero. A library that takes anything else has another number.
inline constexpr std::uint32_t kLibraryInterface = 1;

// The record the library exports under kIdentityExport, as it lies in the file.
struct LibraryIdentityRecord {
  char mark[16];
  std::uint32_t interfaceVersion;
};
static_assert(sizeof(LibraryIdentityRecord) == 20);

// This build's record: its mark is what every library of ours carries.
inline constexpr LibraryIdentityRecord kLibraryIdentity = {"qelvo skin lib", kLibraryInterface};

// Larger files are not ours; the program's library is a small fraction of this.
inline constexpr std::size_t kLargestLibraryFile = 16u << 20;

struct LibraryIdentity {
  std::uint16_t machine = 0;            // the image's machine field: 0x14C i386, 0x8664 x64
  std::uint32_t interfaceVersion = 0;   // kLibraryInterface for the libraries without a record
  bool carriesRecord = false;

  friend bool operator==(const LibraryIdentity&, const LibraryIdentity&) = default;
};

// The identity of a library of ours; nullopt for anything else (another
// program's library, a damaged or cut-short file, any other bytes). Reads
// nothing beyond the span.
std::optional<LibraryIdentity> identifyLibrary(std::span<const unsigned char> file);

}  // namespace qelvo::skin

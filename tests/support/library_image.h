/*
 * Turns a MadeUpLibrary description into the bytes of a PE file. The data section is laid out
 * first, since its size fixes the buffer's length and its export size goes into the headers.
 * Headers, code and data are then written at fixed offsets into a zeroed buffer, so a field nobody
 * sets reads as zero. Certificates come last, past the end of the sections.
 */
#pragma once
// A small Windows library file made byte by byte, for the tests of the skin
// library's identity: the headers, a code section, and a data section with the
// export table, the exported identity record and any other bytes asked for;
// optionally certificates after the image. Portable: the native tests and the
// fuzzer use it.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "skinlib/library_identity.h"

namespace qelvo::test {

struct MadeUpLibrary {
  bool wide = true;                  // a 64-bit image (PE32+), else a 32-bit one
  // Independent of `wide`, which alone picks the optional header's layout, so a test can make the
  // two disagree.
  std::uint16_t machine = 0x8664;
  std::uint16_t characteristics = 0x2002;  // an executable image that is a DLL
  std::string dllName = "SkinH_EL.dll";
  std::vector<std::string> entryPoints = {"SkinH_AttachRes", "SkinH_SetAero"};
  std::optional<skin::LibraryIdentityRecord> record;  // exported as kIdentityExport when set
  std::string data;                  // more bytes in the data section
  std::uint32_t certificateBytes = 0;
};

inline skin::LibraryIdentityRecord identityRecord(std::uint32_t interfaceVersion = skin::kLibraryInterface) {
  skin::LibraryIdentityRecord record = skin::kLibraryIdentity;
  record.interfaceVersion = interfaceVersion;
  return record;
}

class LibraryImageWriter {
 public:
  static std::vector<unsigned char> write(const MadeUpLibrary& library) { return LibraryImageWriter(library).bytes_; }

 private:
  // The headers must fit in 0x200 bytes: with the 64-bit optional header and two section headers
  // they end at 0x198.
  static constexpr std::uint32_t kAlign = 0x200, kHeaders = 0x200;
  static constexpr std::uint32_t kCodeRva = 0x1000, kDataRva = 0x2000;

  explicit LibraryImageWriter(const MadeUpLibrary& library) {
    // Must run before the directory is filled in: it also sets exportSize_.
    const std::vector<unsigned char> data = dataSection(library);
    const std::uint32_t dataRaw = roundUp(static_cast<std::uint32_t>(data.size()));
    bytes_.assign(kHeaders + kAlign + dataRaw, 0);
    put16(0, 0x5A4D);
    put32(0x3C, 0x40);
    put32(0x40, 0x00004550);
    const std::uint32_t coff = 0x44;
    // 16 directories of 8 bytes after 112 or 96 bytes of fields: 240 or 224.
    const std::uint16_t optionalSize = library.wide ? 240 : 224;
    put16(coff, library.machine);
    put16(coff + 2, 2);
    put16(coff + 16, optionalSize);
    put16(coff + 18, library.characteristics);
    const std::uint32_t optional = coff + 20;
    put16(optional, library.wide ? 0x20B : 0x10B);
    put32(optional + 32, 0x1000);  // section alignment
    put32(optional + 36, kAlign);
    put32(optional + 56, kDataRva + 0x1000);  // size of image
    put32(optional + 60, kHeaders);
    const std::uint32_t directories = optional + (library.wide ? 112 : 96);
    put32(directories - 4, 16);
    put32(directories, kDataRva);
    put32(directories + 4, exportSize_);
    section(optional + optionalSize, ".text", kCodeRva, kAlign, kHeaders);
    section(optional + optionalSize + 40, ".rdata", kDataRva, dataRaw, kHeaders + kAlign);
    // 0xC3 is a near return on x86 and x64, so every exported address in the code section holds
    // one.
    std::memset(bytes_.data() + kHeaders, 0xC3, kAlign);
    std::memcpy(bytes_.data() + kHeaders + kAlign, data.data(), data.size());
    if (library.certificateBytes) {
      // Unlike the other directories, this one takes a file offset, not an RVA; it is read before
      // the resize, while the size still marks where the certificates start.
      put32(directories + 32, static_cast<std::uint32_t>(bytes_.size()));
      put32(directories + 36, library.certificateBytes);
      bytes_.resize(bytes_.size() + library.certificateBytes, 0x5A);
    }
  }

  // The export directory, its three tables, the names, the record and the extra bytes.
  std::vector<unsigned char> dataSection(const MadeUpLibrary& library) {
    std::vector<std::string> names = library.entryPoints;
    // Goes last, so that its function slot is count - 1 below.
    if (library.record) names.push_back(skin::kIdentityExport);
    const auto count = static_cast<std::uint32_t>(names.size());
    // The tables follow the 40-byte directory: with three names they start at 40, 52 and 64, and
    // the strings at 70.
    const std::uint32_t functions = 40, namePointers = functions + 4 * count, ordinals = namePointers + 4 * count;
    std::vector<unsigned char> out(ordinals + 2 * count, 0);
    auto at32 = [&](std::uint32_t offset, std::uint32_t value) {
      for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    // Appends a zero-ended string and returns its RVA; `out` may reallocate, so at32 indexes it
    // afresh each time.
    auto text = [&](const std::string& s) {
      const auto offset = static_cast<std::uint32_t>(out.size());
      out.insert(out.end(), s.begin(), s.end());
      out.push_back(0);
      return kDataRva + offset;
    };
    at32(12, text(library.dllName));
    at32(16, 1);
    at32(20, count);
    at32(24, count);
    at32(28, kDataRva + functions);
    at32(32, kDataRva + namePointers);
    at32(36, kDataRva + ordinals);
    for (std::uint32_t i = 0; i < count; ++i) {
      at32(namePointers + 4 * i, text(names[i]));
      out[ordinals + 2 * i] = static_cast<unsigned char>(i);
      // Entry points lie 16 bytes apart: 0x1000, 0x1010, 0x1020.
      at32(functions + 4 * i, kCodeRva + 16 * i);
    }
    // Taken before the record is added: an exported address inside the export directory's range
    // counts as a forwarder string, so the record must lie beyond it.
    exportSize_ = static_cast<std::uint32_t>(out.size());
    if (library.record) {
      // Rounds up to a multiple of 4, such as 70 to 72.
      out.resize((out.size() + 3) & ~std::size_t{3});
      // Replaces the code address the loop gave the record's name with its place in the data
      // section.
      at32(functions + 4 * (count - 1), kDataRva + static_cast<std::uint32_t>(out.size()));
      const auto* record = reinterpret_cast<const unsigned char*>(&*library.record);
      out.insert(out.end(), record, record + sizeof *library.record);
    }
    out.insert(out.end(), library.data.begin(), library.data.end());
    return out;
  }

  void section(std::uint32_t at, const char* name, std::uint32_t rva, std::uint32_t rawSize, std::uint32_t rawOffset) {
    // Copies no terminator; the field is 8 bytes, already zero, so longer names would run into the
    // sizes.
    std::memcpy(bytes_.data() + at, name, std::strlen(name));
    put32(at + 8, rawSize);
    put32(at + 12, rva);
    put32(at + 16, rawSize);
    put32(at + 20, rawOffset);
  }
  // 0 stays 0, 1 gives 0x200, 0x201 gives 0x400.
  static std::uint32_t roundUp(std::uint32_t n) { return (n + kAlign - 1) / kAlign * kAlign; }
  void put16(std::uint32_t at, std::uint32_t v) {
    bytes_[at] = static_cast<unsigned char>(v);
    bytes_[at + 1] = static_cast<unsigned char>(v >> 8);
  }
  void put32(std::uint32_t at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  }

  std::vector<unsigned char> bytes_;
  std::uint32_t exportSize_ = 0;
};

inline std::vector<unsigned char> libraryImage(const MadeUpLibrary& library) { return LibraryImageWriter::write(library); }

}  // namespace qelvo::test

#include "skinlib/library_identity.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace qelvo::skin {
namespace {

// The header of the skin format the libraries without a record parse.
constexpr std::string_view kSkinHeader = "qelvo-skin 1";

// Bounds that no library of ours comes near; past them the file is not ours.
constexpr std::uint32_t kMostSections = 96;  // the image format's own limit
constexpr std::uint32_t kMostExportNames = 4096;
constexpr std::size_t kLongestExportName = 256;

struct Section {
  std::uint32_t virtualAddress, rawSize, rawOffset;
};

// Little-endian reads of a file whose every offset is checked before use.
class FileBytes {
 public:
  explicit FileBytes(std::span<const unsigned char> bytes) : bytes_(bytes) {}

  bool within(std::uint64_t at, std::uint64_t length) const {
    return at <= bytes_.size() && length <= bytes_.size() - at;
  }
  // Only for offsets `within` has passed: they fit a size_t on every target.
  std::uint32_t u16(std::uint64_t at) const {
    const auto i = static_cast<std::size_t>(at);
    return bytes_[i] | (std::uint32_t{bytes_[i + 1]} << 8);
  }
  std::uint32_t u32(std::uint64_t at) const { return u16(at) | (u16(at + 2) << 16); }
  std::span<const unsigned char> at(std::uint64_t offset, std::uint64_t length) const {
    return bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::span<const unsigned char> bytes_;
};

class Image {
 public:
  // The headers of a whole image: every section's bytes lie in the file, after
  // the headers, and the file ends where the last of them (or the certificates) ends.
  static std::optional<Image> read(const FileBytes& file);

  std::uint16_t machine() const { return machine_; }
  std::uint32_t exportRva() const { return exportRva_; }
  std::uint32_t exportSize() const { return exportSize_; }

  // The file offset of `length` bytes at `rva`, all within one section's bytes.
  std::optional<std::uint64_t> offsetOf(std::uint64_t rva, std::uint64_t length) const {
    const Section* s = sectionOf(rva);
    if (!s || length > s->rawSize - (rva - s->virtualAddress)) return std::nullopt;
    return s->rawOffset + (rva - s->virtualAddress);
  }

  // The NUL-terminated name at `rva`, within one section and of a sane length.
  std::optional<std::string_view> nameAt(const FileBytes& file, std::uint64_t rva) const {
    const Section* s = sectionOf(rva);
    if (!s) return std::nullopt;
    const std::uint64_t into = rva - s->virtualAddress;
    const auto bytes = file.at(s->rawOffset + into, std::min<std::uint64_t>(s->rawSize - into, kLongestExportName));
    const auto* text = reinterpret_cast<const char*>(bytes.data());
    const std::size_t length = std::string_view(text, bytes.size()).find('\0');
    if (length == std::string_view::npos) return std::nullopt;
    return std::string_view(text, length);
  }

 private:
  // The section whose file bytes hold the byte at `rva`.
  const Section* sectionOf(std::uint64_t rva) const {
    for (const Section& s : sections_)
      if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize) return &s;
    return nullptr;
  }

  std::uint16_t machine_ = 0;
  std::uint32_t exportRva_ = 0, exportSize_ = 0;
  std::vector<Section> sections_;
};

std::optional<Image> Image::read(const FileBytes& file) {
  constexpr std::uint32_t kExecutable = 0x0002, kDll = 0x2000;
  if (!file.within(0, 64) || file.u16(0) != 0x5A4D) return std::nullopt;  // "MZ"
  const std::uint64_t pe = file.u32(0x3C);
  if (!file.within(pe, 24) || file.u32(pe) != 0x00004550) return std::nullopt;  // "PE\0\0"
  Image image;
  image.machine_ = static_cast<std::uint16_t>(file.u16(pe + 4));
  const std::uint32_t sectionCount = file.u16(pe + 6);
  const std::uint32_t optionalSize = file.u16(pe + 20);
  const std::uint32_t characteristics = file.u16(pe + 22);
  if ((characteristics & (kExecutable | kDll)) != (kExecutable | kDll)) return std::nullopt;

  const std::uint64_t optional = pe + 24;
  if (!file.within(optional, optionalSize) || optionalSize < 64) return std::nullopt;
  std::uint32_t countAt = 0;
  switch (file.u16(optional)) {
    case 0x10B: countAt = 92; break;   // 32-bit image
    case 0x20B: countAt = 108; break;  // 64-bit image
    default: return std::nullopt;
  }
  const std::uint32_t directoriesAt = countAt + 4;
  if (optionalSize < directoriesAt) return std::nullopt;
  const std::uint32_t directories = std::min(file.u32(optional + countAt), (optionalSize - directoriesAt) / 8);
  auto directory = [&](std::uint32_t index, std::uint32_t& where, std::uint32_t& size) {
    where = size = 0;
    if (index >= directories) return;
    where = file.u32(optional + directoriesAt + 8 * index);
    size = file.u32(optional + directoriesAt + 8 * index + 4);
  };
  directory(0, image.exportRva_, image.exportSize_);
  std::uint32_t certificatesAt = 0, certificatesSize = 0;  // a file offset, unlike the others
  directory(4, certificatesAt, certificatesSize);

  const std::uint64_t headersSize = file.u32(optional + 60);
  const std::uint64_t table = optional + optionalSize;
  if (sectionCount == 0 || sectionCount > kMostSections || table + 40 * sectionCount > headersSize ||
      !file.within(0, headersSize))
    return std::nullopt;

  std::uint64_t end = headersSize;
  for (std::uint32_t i = 0; i < sectionCount; ++i) {
    const std::uint64_t at = table + 40 * i;
    const Section s{file.u32(at + 12), file.u32(at + 16), file.u32(at + 20)};
    if (s.rawSize != 0) {
      if (s.rawOffset < headersSize || !file.within(s.rawOffset, s.rawSize)) return std::nullopt;
      end = std::max<std::uint64_t>(end, std::uint64_t{s.rawOffset} + s.rawSize);
    }
    image.sections_.push_back(s);
  }
  if (certificatesSize != 0) {
    if (!file.within(certificatesAt, certificatesSize)) return std::nullopt;
    end = std::max<std::uint64_t>(end, std::uint64_t{certificatesAt} + certificatesSize);
  }
  if (end != file.size()) return std::nullopt;  // cut short, or something after the image
  return image;
}

bool holdsSkinHeader(std::span<const unsigned char> file) {
  const auto* first = reinterpret_cast<const char*>(file.data());
  return std::string_view(first, file.size()).find(kSkinHeader) != std::string_view::npos;
}

}  // namespace

std::optional<LibraryIdentity> identifyLibrary(std::span<const unsigned char> bytes) {
  if (bytes.size() > kLargestLibraryFile) return std::nullopt;
  const FileBytes file(bytes);
  const auto image = Image::read(file);
  if (!image || image->exportSize() < 40) return std::nullopt;
  const auto exports = image->offsetOf(image->exportRva(), 40);
  if (!exports) return std::nullopt;

  const auto dllName = image->nameAt(file, file.u32(*exports + 12));
  if (!dllName || *dllName != kLibraryFileName) return std::nullopt;
  const std::uint32_t functionCount = file.u32(*exports + 20);
  const std::uint32_t nameCount = file.u32(*exports + 24);
  if (nameCount > kMostExportNames || functionCount > kMostExportNames) return std::nullopt;
  const auto functions = image->offsetOf(file.u32(*exports + 28), 4ull * functionCount);
  const auto names = image->offsetOf(file.u32(*exports + 32), 4ull * nameCount);
  const auto ordinals = image->offsetOf(file.u32(*exports + 36), 2ull * nameCount);
  if (!functions || !names || !ordinals) return std::nullopt;

  bool attach = false, aero = false;
  std::uint32_t otherNames = 0;
  std::optional<std::uint32_t> recordRva;
  for (std::uint32_t i = 0; i < nameCount; ++i) {
    const auto name = image->nameAt(file, file.u32(*names + 4ull * i));
    if (!name) return std::nullopt;
    if (*name == "SkinH_AttachRes") {
      attach = true;
    } else if (*name == "SkinH_SetAero") {
      aero = true;
    } else if (*name == kIdentityExport) {
      const std::uint32_t ordinal = file.u16(*ordinals + 2ull * i);
      if (ordinal >= functionCount) return std::nullopt;
      recordRva = file.u32(*functions + 4ull * ordinal);
    } else {
      ++otherNames;
    }
  }

  LibraryIdentity identity;
  identity.machine = image->machine();
  if (recordRva) {
    // An address inside the export table would name another library's export.
    if (*recordRva - image->exportRva() < image->exportSize()) return std::nullopt;
    const auto record = image->offsetOf(*recordRva, sizeof(LibraryIdentityRecord));
    if (!record) return std::nullopt;
    const auto& mark = kLibraryIdentity.mark;
    if (std::memcmp(file.at(*record, sizeof mark).data(), mark, sizeof mark) != 0) return std::nullopt;
    identity.interfaceVersion = file.u32(*record + sizeof mark);
    identity.carriesRecord = true;
    return identity;
  }
  // Written before the record existed: our two entry points alone, and our skin format inside.
  if (!attach || !aero || otherNames != 0 || !holdsSkinHeader(bytes)) return std::nullopt;
  identity.interfaceVersion = kLibraryInterface;
  return identity;
}

}  // namespace qelvo::skin

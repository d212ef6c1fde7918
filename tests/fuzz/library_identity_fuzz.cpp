// Properties of the skin library's identity check that hold for any bytes: it
// reads nothing outside the file, and a file it takes for ours is never taken
// once cut short or made longer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "skinlib/library_identity.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/library_image.h"

using qelvo::fuzz::check;
using qelvo::skin::identifyLibrary;

namespace {

void checkWhole(const std::vector<unsigned char>& file, std::size_t cut) {
  if (!identifyLibrary(file)) return;
  check(!identifyLibrary(std::span(file).first(cut % file.size())), "a file cut short is not ours");
  check(!identifyLibrary(std::span(file).first(file.size() - 1)), "a file one byte short is not ours");
  std::vector<unsigned char> longer = file;
  longer.push_back(0);
  check(!identifyLibrary(longer), "a file longer than its image is not ours");
}

// Good libraries of ours for the input to damage: with the record or without, with certificates or without.
std::vector<unsigned char> goodLibrary(std::uint8_t pick) {
  qelvo::test::MadeUpLibrary library;
  if (pick & 1) library.record = qelvo::test::identityRecord();
  else library.data = std::string("qelvo-skin 1");
  if (pick & 2) library.certificateBytes = 0x80;
  if (pick & 4) library.wide = false, library.machine = 0x14C;
  return qelvo::test::libraryImage(library);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<unsigned char> input(data, data + size);
  checkWhole(input, size / 2);

  // The input's first bytes pick a good library and a place in it; the rest is written over it there.
  if (size >= 3) {
    std::vector<unsigned char> file = goodLibrary(data[0]);
    std::size_t at = (std::size_t{data[1]} << 8 | data[2]) % file.size();
    for (std::size_t i = 3; i < size && at < file.size(); ++i, ++at) file[at] = data[i];
    check(identifyLibrary(file).has_value() || size > 3, "a good library untouched is ours");
    checkWhole(file, std::size_t{data[1]} * 7 + data[2]);
  }
  return 0;
}

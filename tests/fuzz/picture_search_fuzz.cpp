// The search against the plainest search there is: every place, every pixel.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "script/picture_search.h"
#include "tests/fuzz/fuzz_check.h"

using namespace qelvo;
using qelvo::fuzz::check;

namespace {

bool plainMatch(const Picture& picture, const Picture& screen, int32_t x, int32_t y, int tolerance) {
  for (int32_t py = 0; py < picture.height; ++py)
    for (int32_t px = 0; px < picture.width; ++px)
      for (int shift : {0, 8, 16}) {
        const int a = int((picture.view().at(px, py) >> shift) & 0xFF);
        const int b = int((screen.view().at(x + px, y + py) >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
      }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const int tolerance = data[0] % 4 == 0 ? data[0] : data[0] % 3;
  Picture picture{1 + data[1] % 5, 1 + data[2] % 4, {}};
  Picture screen{1 + data[3] % 24, 1 + data[4] % 16, {}};
  data += 5;
  size -= 5;
  // Few colours, so that places match and nearly match.
  size_t at = 0;
  const auto next = [&] {
    const uint8_t byte = size ? data[at++ % size] : 0;
    return uint32_t(byte & 3) * 0x010101u + (byte & 0x80 ? 0xAB000000u : 0u);
  };
  for (int32_t i = 0; i < picture.width * picture.height; ++i) picture.pixels.push_back(next());
  for (int32_t i = 0; i < screen.width * screen.height; ++i) screen.pixels.push_back(next());

  std::optional<PixelPlace> plain;
  for (int32_t y = 0; !plain && y + picture.height <= screen.height; ++y)
    for (int32_t x = 0; !plain && x + picture.width <= screen.width; ++x)
      if (plainMatch(picture, screen, x, y, tolerance)) plain = PixelPlace{x, y};
  check(PictureSearch(picture, uint8_t(tolerance)).findIn(screen.view()) == plain, "the topmost, leftmost match");
  return 0;
}

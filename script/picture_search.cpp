#include "script/picture_search.h"

#include <algorithm>
#include <cstdlib>

namespace qelvo {
namespace {

uint32_t channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFFu; }

uint32_t channelDistance(uint32_t a, uint32_t b) {
  uint32_t sum = 0;
  for (int shift : {0, 8, 16}) sum += static_cast<uint32_t>(std::abs(int(channel(a, shift)) - int(channel(b, shift))));
  return sum;
}

// Each channel of the pixel within the tolerance of the wanted one's: |d| <= t
// is d + t in [0, 2t], one unsigned compare a channel.
inline bool within(uint32_t pixel, uint32_t wanted, uint32_t tolerance) {
  const uint32_t span = 2 * tolerance;
  return channel(pixel, 0) - channel(wanted, 0) + tolerance <= span &&
         channel(pixel, 8) - channel(wanted, 8) + tolerance <= span &&
         channel(pixel, 16) - channel(wanted, 16) + tolerance <= span;
}

}  // namespace

// The order of the looks decides the speed: a place is given up at its first
// pixel that differs. The rarest colour of the picture goes first (on a screen
// it is the least likely to be anywhere), then the pixel least like it (on a
// screen of near-matches, where the first passes everywhere, the second fails),
// then every pixel row by row.
PictureSearch::PictureSearch(const Picture& picture, uint8_t tolerance)
    : width_(picture.width), height_(picture.height), tolerance_(tolerance) {
  const size_t count = size_t(std::max(width_, 0)) * size_t(std::max(height_, 0));
  if (count == 0 || picture.pixels.size() < count) {
    width_ = height_ = 0;
    return;
  }
  pixels_.assign(picture.pixels.begin(), picture.pixels.begin() + std::ptrdiff_t(count));
  for (uint32_t& c : pixels_) c &= 0xFFFFFFu;
  std::vector<uint32_t> sorted = pixels_;
  std::sort(sorted.begin(), sorted.end());
  uint32_t rarest = sorted.front();
  size_t rarestCount = count + 1;
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    if (j - i < rarestCount) rarestCount = j - i, rarest = sorted[i];
    i = j;
  }
  const size_t first = size_t(std::find(pixels_.begin(), pixels_.end(), rarest) - pixels_.begin());
  size_t unlike = first;
  uint32_t unlikeDistance = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t distance = channelDistance(pixels_[i], rarest);
    if (distance > unlikeDistance) unlikeDistance = distance, unlike = i;
  }
  const auto probeAt = [&](size_t i) {
    return Probe{int32_t(i % size_t(width_)), int32_t(i / size_t(width_)), pixels_[i]};
  };
  probes_.push_back(probeAt(first));
  if (unlike != first) probes_.push_back(probeAt(unlike));
}

bool PictureSearch::matchesAt(const PixelView& screen, int32_t x, int32_t y) const {
  for (const Probe& probe : probes_) {
    if (!within(screen.at(x + probe.x, y + probe.y), probe.colour, tolerance_)) return false;
  }
  const uint32_t* wanted = pixels_.data();
  for (int32_t py = 0; py < height_; ++py) {
    for (int32_t px = 0; px < width_; ++px, ++wanted) {
      const uint32_t pixel = screen.at(x + px, y + py);
      if (!within(pixel, *wanted, tolerance_)) return false;
    }
  }
  return true;
}

std::optional<PixelPlace> PictureSearch::findIn(const PixelView& screen) const {
  if (pixels_.empty() || !screen.pixels || width_ > screen.width || height_ > screen.height) return std::nullopt;
  // The first probe's row read straight through: most places end at it.
  const Probe& first = probes_.front();
  const int32_t places = screen.width - width_ + 1;
  for (int32_t y = 0; y + height_ <= screen.height; ++y) {
    const uint32_t* row = screen.pixels + size_t(y + first.y) * size_t(screen.stride) + size_t(first.x);
    for (int32_t x = 0; x < places; ++x) {
      const bool candidate = tolerance_ == 0 ? ((row[x] ^ first.colour) & 0xFFFFFFu) == 0
                                             : within(row[x], first.colour, tolerance_);
      if (candidate && matchesAt(screen, x, y)) return PixelPlace{x, y};
    }
  }
  return std::nullopt;
}

}  // namespace qelvo

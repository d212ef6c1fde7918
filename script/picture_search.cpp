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

bool within(uint32_t pixel, uint32_t wanted, uint32_t tolerance) {
  for (int shift : {0, 8, 16}) {
    if (static_cast<uint32_t>(std::abs(int(channel(pixel, shift)) - int(channel(wanted, shift)))) > tolerance)
      return false;
  }
  return true;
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
    Probe probe{int32_t(i % size_t(width_)), int32_t(i / size_t(width_)), 0, 0};
    for (int shift : {0, 8, 16}) {
      const uint32_t c = channel(pixels_[i], shift);
      probe.low |= (c > tolerance_ ? c - tolerance_ : 0u) << shift;
      probe.high |= std::min<uint32_t>(c + tolerance_, 255u) << shift;
    }
    return probe;
  };
  probes_.push_back(probeAt(first));
  if (unlike != first) probes_.push_back(probeAt(unlike));
}

bool PictureSearch::matchesAt(const PixelView& screen, int32_t x, int32_t y) const {
  for (const Probe& probe : probes_) {
    const uint32_t pixel = screen.at(x + probe.x, y + probe.y);
    for (int shift : {0, 8, 16}) {
      const uint32_t c = channel(pixel, shift);
      if (c < channel(probe.low, shift) || c > channel(probe.high, shift)) return false;
    }
  }
  const uint32_t* wanted = pixels_.data();
  for (int32_t py = 0; py < height_; ++py) {
    for (int32_t px = 0; px < width_; ++px, ++wanted) {
      const uint32_t pixel = screen.at(x + px, y + py);
      if (tolerance_ == 0 ? pixel != *wanted : !within(pixel, *wanted, tolerance_)) return false;
    }
  }
  return true;
}

std::optional<PixelPlace> PictureSearch::findIn(const PixelView& screen) const {
  if (pixels_.empty() || !screen.pixels || width_ > screen.width || height_ > screen.height) return std::nullopt;
  for (int32_t y = 0; y + height_ <= screen.height; ++y)
    for (int32_t x = 0; x + width_ <= screen.width; ++x)
      if (matchesAt(screen, x, y)) return PixelPlace{x, y};
  return std::nullopt;
}

}  // namespace qelvo

#pragma once
// Finding a small picture on a larger one (the screen), pixel by pixel, with a
// tolerance per colour channel.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qelvo {

// Larger pictures are refused before they are decoded: a side of 4096 pixels
// is 64 MiB at most, and larger than any screen a search could cover.
inline constexpr int32_t kMostPictureSide = 4096;

// Pixels as 0x00RRGGBB, rows top-down; the top byte is ignored wherever read
// (a 32-bit DIB section of the screen leaves it undefined).
struct PixelView {
  const uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;  // pixels from the start of one row to the next
  uint32_t at(int32_t x, int32_t y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)] & 0xFFFFFFu;
  }
};

// A picture that owns its pixels.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // width * height, 0x00RRGGBB, rows top-down
  PixelView view() const { return {pixels.data(), width, height, width}; }
};

// A place on a view, in its pixels: the top-left corner of a match.
struct PixelPlace {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const PixelPlace&, const PixelPlace&) = default;
};

// Prepared once per picture and tolerance, used for many searches.
class PictureSearch {
 public:
  PictureSearch(const Picture& picture, uint8_t tolerance);
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // The topmost, then leftmost, place where every pixel of the picture matches
  // (each channel within the tolerance); none when the picture does not fit.
  std::optional<PixelPlace> findIn(const PixelView& screen) const;

 private:
  // A pixel looked at before the others.
  struct Probe {
    int32_t x = 0, y = 0;
    uint32_t colour = 0;
  };
  bool matchesAt(const PixelView& screen, int32_t x, int32_t y) const;

  int32_t width_ = 0;
  int32_t height_ = 0;
  uint32_t tolerance_ = 0;
  std::vector<uint32_t> pixels_;  // the picture's, top byte cleared
  std::vector<Probe> probes_;     // the pixels most likely to differ; the others follow row by row
};

}  // namespace qelvo

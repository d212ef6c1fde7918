#include "script/picture_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qelvo {
namespace {

// A picture from rows of letters, each letter a colour.
Picture pictureOf(const std::vector<std::string>& rows) {
  Picture picture;
  picture.height = int32_t(rows.size());
  picture.width = rows.empty() ? 0 : int32_t(rows[0].size());
  for (const std::string& row : rows)
    for (char c : row) picture.pixels.push_back(c == '.' ? 0x000000u : 0x101010u * uint32_t(c - 'a' + 1));
  return picture;
}

Picture filled(int32_t width, int32_t height, uint32_t colour) {
  return Picture{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), colour)};
}

void paint(Picture& screen, const Picture& picture, int32_t x, int32_t y) {
  for (int32_t py = 0; py < picture.height; ++py)
    for (int32_t px = 0; px < picture.width; ++px)
      screen.pixels[size_t(y + py) * size_t(screen.width) + size_t(x + px)] = picture.view().at(px, py);
}

const Picture kButton = pictureOf({"abc", "dea", "cbf"});

TEST(PictureSearch, FindsTheTopmostThenLeftmostPlaceWhereEveryPixelMatches) {
  struct Case {
    const char* what;
    std::vector<PixelPlace> painted;
    std::optional<PixelPlace> found;
  };
  const std::vector<Case> cases = {
      {"nowhere", {}, std::nullopt},
      {"in the middle", {{7, 5}}, PixelPlace{7, 5}},
      {"at the top-left corner", {{0, 0}}, PixelPlace{0, 0}},
      {"against the right and bottom edges", {{17, 13}}, PixelPlace{17, 13}},
      {"higher wins over further left", {{15, 2}, {1, 3}}, PixelPlace{15, 2}},
      {"on one row, further left wins", {{12, 4}, {4, 4}}, PixelPlace{4, 4}},
      {"overlapping copies", {{5, 5}, {6, 5}}, PixelPlace{5, 5}},
  };
  for (const Case& c : cases) {
    Picture screen = filled(20, 16, 0x808080);
    for (auto it = c.painted.rbegin(); it != c.painted.rend(); ++it) paint(screen, kButton, it->x, it->y);
    EXPECT_EQ(PictureSearch(kButton, 0).findIn(screen.view()), c.found) << c.what;
  }
}

TEST(PictureSearch, EachChannelMayDifferByTheToleranceAndNoMore) {
  struct Case {
    uint32_t shift;  // the channel changed
    int32_t by;
    uint8_t tolerance;
    bool found;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, true},    {0, 1, 0, false},   {0, 16, 16, true},  {0, 17, 16, false}, {8, -16, 16, true},
      {8, -17, 16, false}, {16, 16, 16, true}, {16, 17, 16, false}, {16, 100, 100, true},
  };
  const Picture picture = filled(4, 3, 0x606060);
  for (const Case& c : cases) {
    Picture shown = picture;
    shown.pixels[5] = uint32_t(int32_t(0x60 + c.by) & 0xFF) << c.shift | (0x606060u & ~(0xFFu << c.shift));
    Picture screen = filled(10, 10, 0xFFFFFF);
    paint(screen, shown, 3, 4);
    const auto found = PictureSearch(picture, c.tolerance).findIn(screen.view());
    EXPECT_EQ(found.has_value(), c.found) << "channel " << c.shift / 8 << " by " << c.by << " tolerance "
                                          << int(c.tolerance);
    if (c.found) {
      EXPECT_EQ(found, (PixelPlace{3, 4}));
    }
  }
}

// The near-matches of a screen of one colour that is the picture's own: every
// place matches but the picture's one other pixel.
TEST(PictureSearch, AScreenOfNearMatchesHasTheOnePlaceThatMatches) {
  Picture picture = filled(8, 8, 0x2040A0);
  picture.pixels.back() = 0x2040A1;
  Picture screen = filled(64, 48, 0x2040A0);
  EXPECT_EQ(PictureSearch(picture, 0).findIn(screen.view()), std::nullopt);
  screen.pixels[size_t(40) * 64 + 50] = 0x2040A1;
  EXPECT_EQ(PictureSearch(picture, 0).findIn(screen.view()), (PixelPlace{43, 33}));
}

TEST(PictureSearch, APictureThatDoesNotFitOrHasNoPixelsIsNowhere) {
  const Picture screen = filled(5, 4, 0x123456);
  EXPECT_EQ(PictureSearch(filled(5, 4, 0x123456), 0).findIn(screen.view()), (PixelPlace{0, 0}));
  EXPECT_EQ(PictureSearch(filled(6, 1, 0x123456), 0).findIn(screen.view()), std::nullopt);
  EXPECT_EQ(PictureSearch(filled(1, 5, 0x123456), 0).findIn(screen.view()), std::nullopt);
  EXPECT_EQ(PictureSearch(Picture{}, 0).findIn(screen.view()), std::nullopt);
  EXPECT_EQ(PictureSearch(filled(1, 1, 0x123456), 0).findIn(PixelView{}), std::nullopt);
}

// A capture's rows may be longer than its width, and its top byte is undefined.
TEST(PictureSearch, ReadsAViewByItsStrideAndIgnoresTheTopByte) {
  Picture wide = filled(12, 6, 0xFF000000u);  // the right 4 columns are beyond the view
  paint(wide, kButton, 5, 2);
  for (uint32_t& pixel : wide.pixels) pixel |= 0xAB000000u;
  const PixelView view{wide.pixels.data(), 8, 6, 12};
  EXPECT_EQ(PictureSearch(kButton, 0).findIn(view), (PixelPlace{5, 2}));
  paint(wide, kButton, 9, 0);  // only beyond the view's width
  EXPECT_EQ(PictureSearch(kButton, 0).findIn(PixelView{wide.pixels.data(), 8, 3, 12}), std::nullopt);
}

}  // namespace
}  // namespace qelvo

#include "base/dpi_scale.h"

#include <gtest/gtest.h>

namespace qelvo {
namespace {

struct ScaleCase {
  int value, dpi, expected;
};

TEST(DpiScale, RoundsToNearestWithHalvesAwayFromZero) {
  const ScaleCase cases[] = {
      {670, 96, 670},   {670, 144, 1005}, {384, 120, 480},  {12, 144, 18},    {12, 120, 15},
      {1, 144, 2},      // 1.5 goes up
      {-1, 144, -2},    // and its negative down: mirrored positions stay mirrored
      {3, 120, 4},      // 3.75
      {5, 120, 6},      // 6.25
      {-349, 144, -524},  // -523.5
      {0, 192, 0},      {23, 192, 46},    {63, 144, 95},    {-88, 120, -110},
      {2000000, 192, 4000000},  // no overflow on the way
  };
  for (const ScaleCase& c : cases) {
    EXPECT_EQ(scaleToDpi(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi;
  }
}

TEST(DpiScale, BoxesScaleOriginAndSizeEachOnTheirOwn) {
  // Four buttons of one size in a row keep one size at 150 %.
  EXPECT_EQ(scaleToDpi(ScaledBox{466, 314, 62, 32}, 144), (ScaledBox{699, 471, 93, 48}));
  EXPECT_EQ(scaleToDpi(ScaledBox{528, 314, 62, 32}, 144), (ScaledBox{792, 471, 93, 48}));
  EXPECT_EQ(scaleToDpi(ScaledBox{9, 6, 390, 293}, 96), (ScaledBox{9, 6, 390, 293}));
}

}  // namespace
}  // namespace qelvo

/*
 * Checks the arithmetic that fits a skin to a DPI: lengths scaled from their size at 96, font
 * heights worked out from point sizes, and metricsAt, which gathers both into one Metrics value.
 */
#include <gtest/gtest.h>

#include "skinlib/skin_metrics.h"

namespace qelvo::skin {
namespace {

struct ScaleCase {
  int value, dpi, expected;
};

TEST(SkinScaled, RoundsToTheNearestWithHalvesAwayFromZero) {
  // At 144, 3 becomes 4.5 and gives 5, and -3 gives -5. A DPI of zero or below returns the value
  // unchanged.
  const ScaleCase cases[] = {
      {1, 96, 1},    {16, 96, 16},  {1, 120, 1},   {2, 120, 3},   {3, 120, 4},    {16, 120, 20},
      {1, 144, 2},   {4, 144, 6},   {16, 144, 24}, {3, 144, 5},   {1, 192, 2},    {16, 192, 32},
      {8, 72, 6},    {1, 48, 1},    {0, 144, 0},   {-4, 144, -6}, {-3, 144, -5},  {-1, 120, -1},
      {5, 0, 5},     {5, -144, 5},  {1000000, 960, 10000000},
  };
  for (const ScaleCase& c : cases) EXPECT_EQ(scaled(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi;
}

TEST(SkinFontHeight, IsThePointSizeAtTheDpiAsACharacterHeight) {
  // The height is points times DPI over 72, rounded and negated: 10 at 96 is 13.33 and gives -13.
  // In Windows fonts a negative height means character height, not cell height. A DPI of 0 counts
  // as 96.
  const ScaleCase cases[] = {
      {9, 96, -12},  {9, 120, -15}, {9, 144, -18}, {9, 192, -24}, {10, 96, -13},
      {10, 120, -17}, {10, 144, -20}, {11, 96, -15}, {6, 72, -6},  {9, 0, -12},
  };
  for (const ScaleCase& c : cases) EXPECT_EQ(fontHeight(c.value, c.dpi), c.expected) << c.value << " pt at " << c.dpi;
}

TEST(SkinMetrics, EveryLengthIsItsSizeAt96ScaledTheOneWay) {
  Skin skin;
  skin.fontSize = 9;
  skin.buttonRadius = 5;
  // Fields not named here keep their defaults, so the comparison also ties the defaults of Metrics
  // to the sizes at 96.
  const Metrics at96{.buttonRadius = 5, .fontHeight = -12};
  EXPECT_EQ(metricsAt(skin, 96), at96);
  EXPECT_EQ(metricsAt(skin, 0), at96);  // no DPI known: the base
  const Metrics at144{.dpi = 144,
                      .line = 2,
                      .defaultLine = 3,
                      .buttonRadius = 8,
                      .focusInset = 3,
                      .textInsetX = 3,
                      .textInsetY = 2,
                      .pressedShift = 2,
                      .groupRadius = 6,
                      .captionLeft = 12,
                      .captionPad = 6,
                      .arrowWidth = 24,
                      .arrowRight = 3,
                      .chevron = 3,
                      .chevronStroke = 3,
                      .listTextInset = 5,
                      .fontHeight = -18};
  EXPECT_EQ(metricsAt(skin, 144), at144);
}

}  // namespace
}  // namespace qelvo::skin

#include "skinlib/skin_metrics.h"

#include <cstdint>

namespace qelvo::skin {
namespace {

int roundedRatio(int value, int num, int den) {
  const std::int64_t product = static_cast<std::int64_t>(value) * num;
  const std::int64_t half = den / 2;
  return static_cast<int>(product >= 0 ? (product + half) / den : -((-product + half) / den));
}

int validDpi(int dpi) { return dpi > 0 ? dpi : kBaseDpi; }

}  // namespace

int scaled(int pixels, int dpi) { return roundedRatio(pixels, validDpi(dpi), kBaseDpi); }

int fontHeight(int points, int dpi) { return -roundedRatio(points, validDpi(dpi), 72); }

Metrics metricsAt(const Skin& skin, int dpi) {
  Metrics m;
  m.buttonRadius = skin.buttonRadius;
  m.dpi = validDpi(dpi);
  for (int* length : {&m.line, &m.defaultLine, &m.buttonRadius, &m.focusInset, &m.textInsetX, &m.textInsetY,
                      &m.pressedShift, &m.groupRadius, &m.captionLeft, &m.captionPad, &m.arrowWidth, &m.arrowRight,
                      &m.chevron, &m.chevronStroke, &m.listTextInset})
    *length = scaled(*length, m.dpi);
  m.fontHeight = fontHeight(skin.fontSize, m.dpi);
  return m;
}

}  // namespace qelvo::skin

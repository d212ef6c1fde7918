#include "skinlib/skin_metrics.h"

#include "base/dpi_scale.h"

namespace qelvo::skin {
namespace {

int validDpi(int dpi) { return dpi > 0 ? dpi : kBaseDpi; }

}  // namespace

int scaled(int pixels, int dpi) { return scaleToDpi(pixels, validDpi(dpi)); }

int fontHeight(int points, int dpi) { return -mulDivRounded(points, validDpi(dpi), 72); }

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

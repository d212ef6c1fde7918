#pragma once
// The library's pixel sizes at a DPI. Each is its size at 96 DPI times dpi / 96,
// rounded one way everywhere, so what is drawn at 144 DPI is what is drawn at 96
// enlarged by half, and a window on a 150 % display is as crisp as at 100 %.
#include "base/dpi_scale.h"
#include "skinlib/skin_format.h"

namespace qelvo::skin {

inline constexpr int kBaseDpi = kLayoutDpi;

// pixels at 96 DPI -> pixels at dpi, to the nearest with halves away from zero
// (what MulDiv does). A dpi of 0 or less counts as 96.
int scaled(int pixels, int dpi);

// LOGFONT height of a font of this many points at dpi: negative, a character height.
int fontHeight(int points, int dpi);

struct Metrics {
  int dpi = kBaseDpi;
  int line = 1;             // outlines and frames, the focus ring, the group frame
  int defaultLine = 2;      // outline of the default push button
  int buttonRadius = 0;     // the skin's button.radius
  int focusInset = 2;       // focus ring from a button's edge
  int textInsetX = 2;       // button text from the left and right edges
  int textInsetY = 1;       // ... from the top and bottom edges
  int pressedShift = 1;     // button text moves down this much while pressed
  int groupRadius = 4;      // corners of a group box's frame
  int captionLeft = 8;      // group caption's background from the box's left edge
  int captionPad = 4;       // background on each side of the caption text
  int arrowWidth = 16;      // arrow part at the right of a drop-down list
  int arrowRight = 2;       // chevron's centre left of that part's centre
  int chevron = 2;          // chevron: half its height, a quarter of its width
  int chevronStroke = 2;    // thickness of its strokes
  int listTextInset = 3;    // drop-down text from the frame, and its left margin
  int fontHeight = 0;       // the skin font's LOGFONT height
  friend bool operator==(const Metrics&, const Metrics&) = default;
};

Metrics metricsAt(const Skin& skin, int dpi);

}  // namespace qelvo::skin

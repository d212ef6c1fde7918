#pragma once
// Lengths of the layout, which is drawn for 96 DPI, at another DPI.
namespace qelvo {

inline constexpr int kLayoutDpi = 96;

// value × numerator / denominator to the nearest whole, halves away from zero
// (MulDiv's rule), so that a length and its negative scale alike.
constexpr int mulDivRounded(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

// value × dpi / 96 by that rule, so off-window positions stay off.
constexpr int scaleToDpi(int value, int dpi) { return mulDivRounded(value, dpi, kLayoutDpi); }

// A rectangle of the layout at a DPI. Origin and size scale each on their own,
// so controls of one size keep one size and a row of them stays aligned.
struct ScaledBox {
  int x, y, width, height;
  friend bool operator==(const ScaledBox&, const ScaledBox&) = default;
};
constexpr ScaledBox scaleToDpi(ScaledBox box, int dpi) {
  return {scaleToDpi(box.x, dpi), scaleToDpi(box.y, dpi), scaleToDpi(box.width, dpi), scaleToDpi(box.height, dpi)};
}

}  // namespace qelvo

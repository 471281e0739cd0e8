#pragma once

#include <limits>

#include "utils/numbers.h"

namespace qz::import_rounding {

// A point size rounded half to even at a fixed number of places. Runs side by side mostly share
// their size, so the rounding is done again only when the size given differs from the one before.
class RoundedSize {
 public:
  explicit RoundedSize(int Places) : Places(Places) {}

  double of(double Size) {
    if (!(Size == Raw)) {
      Raw = Size;
      Rounded = numbers::round_half_even(Size, Places);
    }
    return Rounded;
  }

 private:
  int Places;
  double Raw = std::numeric_limits<double>::quiet_NaN();
  double Rounded = 0.0;
};

}  // namespace qz::import_rounding

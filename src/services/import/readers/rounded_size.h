#pragma once

#include <limits>

#include "utils/numbers.h"

namespace qz::import_rounding {

// A point size rounded half to even at a fixed number of places. Runs side by side mostly share
// their size, so the rounding is done again only when the size given differs from the one before.
class RoundedSize {
 public:
  explicit RoundedSize(int Places) : places_(Places) {}

  double of(double Size) {
    if (!(Size == raw_)) {
      raw_ = Size;
      rounded_ = numbers::round_half_even(Size, places_);
    }
    return rounded_;
  }

 private:
  int places_;
  double raw_ = std::numeric_limits<double>::quiet_NaN();
  double rounded_ = 0.0;
};

}  // namespace qz::import_rounding

// The message raised where an operation needs module code that this build does not hold yet
// (the caller sees which in the text).
#pragma once

namespace Velk::Tarvic {

inline constexpr int TVC_NOT_AVAILABLE = 80000290;

}  // namespace Velk::Tarvic

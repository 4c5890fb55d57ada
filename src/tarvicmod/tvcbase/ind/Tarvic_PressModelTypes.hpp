// Enumerations of the press model containers, stored as int. The names are those of the press model
// definition.
#pragma once

namespace Velk::Tarvic {

/// What kind of station of the line an operation is.
enum class LineComponentType : int {
    NONE = 0,
    DESTACKER = 1,
    TRANSFER = 2,
    PARTREMOVAL = 3,
    INTERMEDIATE = 4,
    PRESSSTATION = 5,
};

/// What a press geometry is.
enum class TVC_PressComponentTypes_t : int {
    NONE = 0,
    SLIDE = 1,
    BOLSTER = 2,
};

}  // namespace Velk::Tarvic

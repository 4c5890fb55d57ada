// Enumerations and function objects of the kinematic abstraction. The values are stored nowhere; they
// pass as given.
#pragma once

#include "geometry/Velk_Math.hpp"
#include "om/Velk_Object.hpp"
#include "system/Velk_UString.hpp"

#include <functional>
#include <map>
#include <set>

namespace Velk::Tarvic {

class KinematicComponent;

/// Which geometry of a component a search looks at.
enum KinematicGeometrySearchType : int {
    KINEMATIC_GEOMETRY_MOUNTED = 0,
    KINEMATIC_GEOMETRY_RESOLVED = 1,
};

/// The type of an axis: 1 linear, 2 rotary, 0 anything else (also an axis without host degree of freedom).
enum KinematicAxisType : int {
    KINEMATIC_AXIS_NONE = 0,
    KINEMATIC_AXIS_LINEAR = 1,
    KINEMATIC_AXIS_ROTARY = 2,
};

/// The host's verdict on a component name (QV_KIM_name_validate): 0 to 5 as the host gives them, 6 for
/// any other result.
enum KinematicComponentNameCheckType : int {
    KINEMATIC_NAME_VALID = 0,
    KINEMATIC_NAME_EMPTY = 1,
    KINEMATIC_NAME_TOO_LONG = 2,
    KINEMATIC_NAME_HAS_BLANK = 3,
    KINEMATIC_NAME_HAS_RESERVED_CHARACTER = 4,
    KINEMATIC_NAME_NOT_UTF8 = 5,
    KINEMATIC_NAME_UNKNOWN_VERDICT = 6,
};

/// Sets of geometry tags, ascending.
using TagSet = std::set<tag_t>;

/// Axis values by axis name, in ascending bytewise order of the names.
using AxisValueMap = std::map<UString, double, UString::BytewiseComparator>;

/// Traversal with placements: the component and its current absolute placement (valid during the call).
using KinematicComponentPlacementFunction = std::function<void(KinematicComponent*, Math::TransformMatrix*)>;
using KinematicComponentPlacementFunctionConst = std::function<void(KinematicComponent const*, Math::TransformMatrix*)>;
/// Plain traversal: answer true to visit nothing more below (and, in this host, after) the component.
using KinematicComponentFunction = std::function<bool(KinematicComponent*)>;
using KinematicComponentFunctionConst = std::function<bool(KinematicComponent const*)>;

}  // namespace Velk::Tarvic

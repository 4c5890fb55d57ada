// The kinematic geometry queries of Velk::Tarvic::Util that the adapters stand on. (The faceting
// functions of the same family live with the collision code.)
#pragma once

#include "tarvicmod/kinematic/ind/Tarvic_KinematicTypes.hpp"

#include <vector>

namespace Velk {
class QV_KIM_component;
}

namespace Velk::Tarvic::Util {

/// Appends the component's mounted geometry (host order, zero tags skipped) and, with recursive, that of
/// each child in turn, each child's own before its children's; duplicates stay. Nothing for null.
void GetCompGeometry(QV_KIM_component* component, bool recursive, std::vector<tag_t>& out);
/// The same walk into a set.
void CollectKimComponentGeometry(QV_KIM_component* component, bool recursive, TagSet& out);
/// Search type 0 inserts GetGeometry (recursive), 1 GetGeometryResolved (recursive); any other nothing.
void CollectKimComponentGeometry(KinematicComponent* component, bool recursive, KinematicGeometrySearchType searchType,
                                 TagSet& out);

}  // namespace Velk::Tarvic::Util

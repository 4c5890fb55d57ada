// The object queries: which operations, mount points, press geometries, cushion controls and machine
// adjustments a part's press model holds, and which press-line object owns a geometry. They hold no
// state, read everything afresh, write nothing and raise nothing of their own: a missing start object
// (no part, no setup, no press model root, a null operation) gives an empty answer. The pointers they
// return are valid until the next structural edit of the part.
#pragma once

#include "om/Velk_Object.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicTypes.hpp"

#include <functional>
#include <set>
#include <vector>

namespace Velk {
class PART_part;
class QV_KIM_component;
class SIM_KIM_main;
}

namespace Velk::Tarvic {
class TVCData;
class PressModelRoot;
class Operation;
class MountPoint;
class PressGeometry;
class CushionControl;
class MachineAdjustment;
class KinematicModel;
class KinematicComponent;
class ICoordinateSystem;
class LinearCam;
class RotaryCam;
class HydraulicLifter;
class UserMotion;
}  // namespace Velk::Tarvic

namespace Velk::Tarvic::Util {

template <class T>
using Predicate = std::function<bool(T const*)>;

/// The press model root of the part's simulation setup; null for a null part or a part without setup
/// (none is created).
PressModelRoot* FindPressModelRoot(PART_part const* part);
/// The root's line components, in its order.
std::vector<Operation*> FindOperations(PART_part const* part);

/// The operation's children for which the predicate holds (an empty predicate takes all), in its order,
/// adjacent duplicates removed. A
/// null operation gives nothing without calling the predicate.
std::vector<MountPoint*> FindMountPoints(Operation const* operation, Predicate<MountPoint> const& predicate);
std::vector<PressGeometry*> FindPressGeometry(Operation const* operation, Predicate<PressGeometry> const& predicate);
std::vector<CushionControl*> FindCushionControls(Operation const* operation,
                                                 Predicate<CushionControl> const& predicate);
std::vector<MachineAdjustment*> FindMachineAdjustments(Operation const* operation,
                                                       Predicate<MachineAdjustment> const& predicate);

/// Operation by operation, appended, then adjacent duplicates removed (the list is not sorted first, so
/// a press geometry shared by two operations that are not neighbours in the list stays twice).
std::vector<MountPoint*> FindMountPoints(PART_part const* part, Predicate<MountPoint> const& predicate);
std::vector<PressGeometry*> FindPressGeometry(PART_part const* part);
std::vector<CushionControl*> FindCushionControls(PART_part const* part);
/// The press model root's machine adjustments only (the root holds every machine adjustment of the
/// press model), in its order, without duplicate removal.
std::vector<MachineAdjustment*> FindMachineAdjustments(PART_part const* part);

/// The motions of the class (or a subclass: a hydraulic lifter is a linear cam) for which the predicate
/// holds (an empty predicate takes all), from the motion trees below the part's mount points: mount point
/// by mount point, depth first, a motion before the motions below it. No duplicate removal.
std::vector<LinearCam*> FindLinearCams(PART_part const* part, Predicate<LinearCam> const& predicate);
std::vector<RotaryCam*> FindRotaryCams(PART_part const* part, Predicate<RotaryCam> const& predicate);
std::vector<HydraulicLifter*> FindHydraulicLifters(PART_part const* part, Predicate<HydraulicLifter> const& predicate);
std::vector<UserMotion*> FindUserMotions(PART_part const* part, Predicate<UserMotion> const& predicate);
/// Every object TVCData::Traverse visits from root, root included.
std::set<TVCData*> CollectAllTVCData(TVCData* root);
/// The object whose IsGeometryAssociated(geometry, resolved) holds, searching from root without looking
/// below a match; of several matches, the one visited last. Null for a null root or tag 0.
TVCData* FindTVCDataObjectOfGeometry(TVCData* root, tag_t geometry, bool resolved);

/// The first component of the model, in traversal order, for which HasGeometry(geometry, searchType)
/// holds; null for a null model, tag 0, or no such component.
KinematicComponent* FindKinematicComponentOfGeometry(KinematicModel* model, tag_t geometry,
                                                     KinematicGeometrySearchType searchType);

/// The machine-kinematics main object of the part (tag 0: the session's root part): its first entity of
/// type 106, subtype 13; null when it has none.
SIM_KIM_main* FindKimMain(tag_t part);
/// The root component of that main object's kinematics; null when any step finds nothing.
QV_KIM_component* FindRootKimComp(tag_t part);
QV_KIM_component* FindRootKimComp(PART_part const* part);
/// Whether candidate is parent or lies below it; false when either is null.
bool IsChildComp(QV_KIM_component* parent, QV_KIM_component* candidate);
/// The OR of the classification bits of the component's user classes; a user class that is no
/// classification name adds nothing.
std::uint64_t GetTVCClassification(QV_KIM_component* component);

/// One coordinate system for each datum coordinate system feature of the part, in feature order. Empty
/// for a null part.
std::vector<Memory::SharedPtr<ICoordinateSystem>> FindDatumCoordinateSystemsInPart(PART_part const* part);
/// One junction coordinate system for each junction of the component, in the host's order; with
/// recursive, then those of each child in turn (each child with its own children before the next
/// child). Empty for a null component.
std::vector<Memory::SharedPtr<ICoordinateSystem>> FindJunctionsInComponent(QV_KIM_component* component, bool recursive);

}  // namespace Velk::Tarvic::Util

/*
 * Answers whether a motion takes part in the press cycle, and finds or sets the out-of-date flags
 * of motions in a kinematic component tree. Both static entry points accept null and hand the work
 * to helpers that get from a component to its motion through MotionDataOf. The search uses the
 * host's own traversal, while the marking recurses by itself because it must also leave the
 * subtree, from a cam drive over to the cam it drives.
 */
#include "tarvicmod/tvcbase/ind/Tarvic_MotionData.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicGeometryUtil.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_CamDrive.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Motion.hpp"

#include <set>
#include <vector>

namespace Velk::Tarvic {

VELK_OM_REGISTER(MotionData, "Velk::Tarvic::MotionData", 1000, 0x1, "Velk::Tarvic::InterfaceObject",
                 "Velk::Tarvic::MotionData", 3, nullptr, 46947589u);

void MotionData::InitCreate(tag_t part)
{
    // The base initialisation runs first, then the classification that GetDefaultClassifications
    // yields for the concrete class is set.
    TVCData::InitCreate(part);
    SetClassificationBits(GetDefaultClassifications());
}

bool MotionData::IsActive() const
{
    QV_KIM_component* const host = GetKimComp();
    if (GetKinematicComponent() == nullptr || host == nullptr)
        return false;
    // Geometry of lower components counts too, so a motion whose own component is empty stays
    // active as long as something below it carries geometry.
    std::vector<tag_t> geometry;
    Util::GetCompGeometry(host, true, geometry);
    return !geometry.empty();
}

UString MotionData::GetKinematicComponentName() const
{
    KinematicComponent* const component = GetKinematicComponent();
    return component != nullptr ? component->GetIDString() : UString();
}

namespace {

// Null for a component without an object and for one whose object is no motion, such as a plain
// container, so callers must test the result. The class check is what makes the static cast valid.
MotionData* MotionDataOf(QV_KIM_component const* component)
{
    OM::Object* const object = component->GetTvcData();
    if (object == nullptr || !object->IsOfClass(MotionDataClassId))
        return nullptr;
    return static_cast<MotionData*>(object);
}

bool AnyOutOfDateBelow(QV_KIM_component* component)
{
    bool found = false;
    component->Traverse(
        [](QV_KIM_component* at, void* context) {
            // The flag is only ever raised, so a current motion visited after an outdated one
            // cannot hide the hit.
            MotionData const* motion = MotionDataOf(at);
            if (motion != nullptr && motion->IsOutOfDate())
                *static_cast<bool*>(context) = true;
            return *static_cast<bool*>(context);
        },
        &found);
    return found;
}

// One set of object tags is shared by the whole recursion. A component without an object is not
// recorded, but its children are still walked.
void MarkOutOfDate(QV_KIM_component* component, std::set<tag_t>& visitedObjects)
{
    if (OM::Object* const object = component->GetTvcData()) {
        // A component whose object was handled already is not entered again: this is what ends a walk
        // that a drive leads back into a subtree it has been through.
        if (!visitedObjects.insert(object->GetOMTag()).second)
            return;
        if (MotionData* const motion = MotionDataOf(component)) {
            motion->SetOutOfDate(true);
            // Example: motion A carries a drive whose cam C lies in another branch. Marking A
            // reaches the drive, jumps to C and marks what is below it; if that leads back to A,
            // its tag is already in the set and the walk returns. A drive without a cam, or a cam
            // without a component, adds no jump.
            if (motion->IsOfClass(CamDriveClassId)) {
                Motion* const cam = static_cast<CamDrive*>(motion)->GetCam();
                if (QV_KIM_component* const camComponent = cam != nullptr ? cam->GetKimComp() : nullptr)
                    MarkOutOfDate(camComponent, visitedObjects);
            }
        }
    }
    for (QV_KIM_component* child : component->GetChildren())
        MarkOutOfDate(child, visitedObjects);
}

}  // namespace

bool MotionData::AnyMotionsOutOfDate(QV_KIM_component* component)
{
    return component != nullptr && AnyOutOfDateBelow(component);
}

void MotionData::SetDescendentMotionsOutOfDate(QV_KIM_component* component)
{
    if (component == nullptr)
        return;
    // The set lives for one call only, so a later call marks the same motions again.
    std::set<tag_t> visitedObjects;
    MarkOutOfDate(component, visitedObjects);
}

}  // namespace Velk::Tarvic

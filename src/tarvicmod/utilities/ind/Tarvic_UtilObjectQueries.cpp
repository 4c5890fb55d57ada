/*
 * Answers questions about a part by walking from its simulation setup to the press model root, the
 * operations, their mount points and the motions below them, and also by walking the host's
 * kinematics and features. The part-wide finders lean on FindPressModelRoot, directly or through
 * FindOperations, so a missing link at the start ends as an empty list. The press model and motion
 * finders return plain pointers to existing objects. The two coordinate system finders instead
 * create new adapters at each call and hand them out in shared pointers.
 */
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

#include "features/Velk_Features.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "part/Velk_Entity.hpp"
#include "part/Velk_Part.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/utilities/ind/Tarvic_DatumCoordinateSystemAdapter.hpp"
#include "tarvicmod/utilities/ind/Tarvic_QVKimJunctionCoordinateSystemAdapter.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifter.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCam.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCam.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotion.hpp"

#include <algorithm>

namespace Velk::Tarvic::Util {

namespace {

// Duplicates are removed after filtering, so elements that become neighbours through the filter
// collapse too: A, B, A with B rejected becomes A, A and then A alone. With B accepted, all three
// stay.
template <class T>
std::vector<T*> Filtered(std::vector<T*> const& list, Predicate<T> const& predicate)
{
    std::vector<T*> found;
    for (T* element : list) {
        // Calling an empty std::function throws, so emptiness is tested before the call.
        if (!predicate || predicate(element))
            found.push_back(element);
    }
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// Neighbours are compared across the border between operations as well: {A, B} followed by {B, C}
// gives A, B, C, while {A, B}, {C}, {A} keeps A twice.
template <class T, class PerOperation>
std::vector<T*> OverOperations(PART_part const* part, PerOperation const& perOperation)
{
    std::vector<T*> found;
    for (Operation* operation : FindOperations(part)) {
        // The result is held in a local so that begin and end below belong to the same vector; two
        // calls would give iterators of two different lists.
        std::vector<T*> const list = perOperation(operation);
        found.insert(found.end(), list.begin(), list.end());
    }
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

}  // namespace

PressModelRoot* FindPressModelRoot(PART_part const* part)
{
    // The null test must stay first, because HasInstance takes the part by reference. HasInstance
    // in turn guards GetInstance, whose result is used at once.
    if (part == nullptr || !SimulationSetup::HasInstance(*part))
        return nullptr;
    return SimulationSetup::GetInstance(*part)->GetPressModelRoot();
}

std::vector<Operation*> FindOperations(PART_part const* part)
{
    PressModelRoot const* root = FindPressModelRoot(part);
    return root ? root->GetLineComponents() : std::vector<Operation*>{};
}

std::vector<MountPoint*> FindMountPoints(Operation const* operation, Predicate<MountPoint> const& predicate)
{
    return operation ? Filtered(operation->GetMountPoints(), predicate) : std::vector<MountPoint*>{};
}

std::vector<PressGeometry*> FindPressGeometry(Operation const* operation, Predicate<PressGeometry> const& predicate)
{
    return operation ? Filtered(operation->GetPressGeometries(), predicate) : std::vector<PressGeometry*>{};
}

std::vector<CushionControl*> FindCushionControls(Operation const* operation,
                                                 Predicate<CushionControl> const& predicate)
{
    return operation ? Filtered(operation->GetCushionControls(), predicate) : std::vector<CushionControl*>{};
}

std::vector<MachineAdjustment*> FindMachineAdjustments(Operation const* operation,
                                                       Predicate<MachineAdjustment> const& predicate)
{
    return operation ? Filtered(operation->GetMachineAdjustments(), predicate) : std::vector<MachineAdjustment*>{};
}

std::vector<MountPoint*> FindMountPoints(PART_part const* part, Predicate<MountPoint> const& predicate)
{
    // Capturing the predicate by reference is enough: OverOperations runs the lambda before it
    // returns and does not store it. The inner call picks the overload for one operation, which
    // filters and also copes with a null operation.
    return OverOperations<MountPoint>(part, [&](Operation* operation) { return FindMountPoints(operation, predicate); });
}

std::vector<PressGeometry*> FindPressGeometry(PART_part const* part)
{
    return OverOperations<PressGeometry>(part, [](Operation* operation) { return operation->GetPressGeometries(); });
}

std::vector<CushionControl*> FindCushionControls(PART_part const* part)
{
    return OverOperations<CushionControl>(part, [](Operation* operation) { return operation->GetCushionControls(); });
}

std::vector<MachineAdjustment*> FindMachineAdjustments(PART_part const* part)
{
    PressModelRoot const* root = FindPressModelRoot(part);
    return root ? root->GetMachineAdjustments() : std::vector<MachineAdjustment*>{};
}

namespace {

// Appends to found instead of returning a list, so the recursion and the successive mount points
// of FindMotions share one vector and the visiting order is the result order. The class id and T
// must name the same class, since nothing else ties them together.
template <class T>
void WalkMotions(IMotionParent const& parent, int classId, Predicate<T> const& predicate, std::vector<T*>& found)
{
    for (Motion* motion : parent.GetChildMotionsRange()) {
        if (motion == nullptr)
            continue;
        if (motion->IsOfClass(classId)) {
            // The cast itself is unchecked; it relies on the IsOfClass test just made with the id
            // that belongs to T.
            T* const candidate = static_cast<T*>(motion);
            if (!predicate || predicate(candidate))
                found.push_back(candidate);
        }
        // The descent does not depend on whether this motion was taken: a rotary cam below a
        // linear cam is found although its parent has another class, and so are motions below one
        // the predicate rejected.
        WalkMotions(*motion, classId, predicate, found);
    }
}

template <class T>
std::vector<T*> FindMotions(PART_part const* part, int classId, Predicate<T> const& predicate)
{
    std::vector<T*> found;
    // The empty predicate takes every mount point; the caller's predicate applies to motions and
    // is used in the walk alone.
    for (MountPoint const* mountPoint : FindMountPoints(part, Predicate<MountPoint>{}))
        WalkMotions(*mountPoint, classId, predicate, found);
    return found;
}

}  // namespace

std::vector<LinearCam*> FindLinearCams(PART_part const* part, Predicate<LinearCam> const& predicate)
{
    // T is deduced from the predicate's type, so the class id passed beside it has to be that of
    // the same class. The same pairing holds in the three finders below.
    return FindMotions(part, LinearCamClassId, predicate);
}

std::vector<RotaryCam*> FindRotaryCams(PART_part const* part, Predicate<RotaryCam> const& predicate)
{
    return FindMotions(part, RotaryCamClassId, predicate);
}

std::vector<HydraulicLifter*> FindHydraulicLifters(PART_part const* part, Predicate<HydraulicLifter> const& predicate)
{
    return FindMotions(part, HydraulicLifterClassId, predicate);
}

std::vector<UserMotion*> FindUserMotions(PART_part const* part, Predicate<UserMotion> const& predicate)
{
    return FindMotions(part, UserMotionClassId, predicate);
}

std::set<TVCData*> CollectAllTVCData(TVCData* root)
{
    // A set keeps one entry for an object visited more than once. It iterates in pointer order, so
    // the traversal order is lost.
    std::set<TVCData*> all;
    if (root == nullptr)
        return all;
    root->Traverse([&all](TVCData* object) {
        all.insert(object);
        // True lets the traversal go on below this object; returning false would leave its
        // descendants out.
        return true;
    });
    return all;
}

TVCData* FindTVCDataObjectOfGeometry(TVCData* root, tag_t geometry, bool resolved)
{
    if (root == nullptr || geometry == 0)
        return nullptr;
    TVCData* found = nullptr;
    root->Traverse([&](TVCData* object) {
        if (object->IsGeometryAssociated(geometry, resolved)) {
            found = object;
            // False keeps the traversal from going below the match, but it still visits other
            // branches, where a later match overwrites found.
            return false;
        }
        return true;
    });
    return found;
}

KinematicComponent* FindKinematicComponentOfGeometry(KinematicModel* model, tag_t geometry,
                                                     KinematicGeometrySearchType searchType)
{
    if (model == nullptr || geometry == 0)
        return nullptr;
    KinematicComponent* found = nullptr;
    model->TraverseOnly([&](KinematicComponent* component) {
        if (component->HasGeometry(geometry, searchType)) {
            found = component;
            // The return value has the opposite sense to the Traverse callbacks above: here true
            // ends the walk, which is why the first match is the one kept.
            return true;
        }
        return false;
    });
    return found;
}

SIM_KIM_main* FindKimMain(tag_t part)
{
    tag_t const searched = part != 0 ? part : CONTEXT_ask_root_part();
    // There is a single look-up starting from 0 and no loop, so further entities of this type and
    // subtype are not considered.
    tag_t entity = 0;
    if (ES_cycle_entities_by_subtype(searched, RM_machine_kinematics_type, RM_machine_kinematics_main_subtype, &entity) != 0)
        return nullptr;
    // A typed look-up: an entity of that type that is no main object answers nothing.
    return static_cast<SIM_KIM_main*>(OM::TagToTypedPointer(entity, SIM_KIM_mainClassId));
}

QV_KIM_component* FindRootKimComp(tag_t part)
{
    SIM_KIM_main const* main = FindKimMain(part);
    SIM_KIM const* kim = main ? main->GetKim() : nullptr;
    // The count test keeps index 0 valid. When there are several root components, the first one is
    // the answer.
    if (kim == nullptr || kim->AskRootComponentCount() < 1)
        return nullptr;
    return kim->AskRootComponent(0);
}

QV_KIM_component* FindRootKimComp(PART_part const* part)
{
    // A null part has to stop here: handing on tag 0 would make FindKimMain search the session's
    // root part instead.
    return part ? FindRootKimComp(part->GetOMTag()) : nullptr;
}

bool IsChildComp(QV_KIM_component* parent, QV_KIM_component* candidate)
{
    if (parent == nullptr || candidate == nullptr)
        return false;
    return parent->IsAncestorOf(candidate);
}

std::uint64_t GetTVCClassification(QV_KIM_component* component)
{
    std::uint64_t mask = 0;
    if (component == nullptr)
        return mask;
    for (int i = 0; i < component->ask_user_class_count(); ++i) {
        UString name;
        // The name is used only when the host reports success for this index. OR keeps a repeated
        // class harmless: bits 0x1, 0x4 and 0x4 again give 0x5, where adding would give 0x9.
        if (component->ask_user_class_nth(i, name))
            mask |= TVCData::GetClassificationBit(name.utf8());
    }
    return mask;
}

std::vector<Memory::SharedPtr<ICoordinateSystem>> FindDatumCoordinateSystemsInPart(PART_part const* part)
{
    std::vector<Memory::SharedPtr<ICoordinateSystem>> found;
    CM_part* modellingPart = part ? PART_ask_cm_part_of_part_p(part) : nullptr;
    if (modellingPart == nullptr)
        return found;
    CM_feature_record_iterator* iterator = CM_feature_record_iteratorFactory::feature_record_iterator(modellingPart);
    FEATURE_RECORD* record = nullptr;
    // The loop ends on a failed step as well as on a null record, so the body can use the record
    // without a test.
    while (iterator->next(record) && record != nullptr) {
        if (record->ask_type().utf8() == FEATURE_datum_csys_type)
            found.push_back(MakeCoordinateSystemPointer(DatumCoordinateSystemAdapterFactory::Create(record)));
    }
    // The iterator was obtained for this call and is deleted once the loop is done; the adapters
    // were created from the records, not from it.
    OM_delete_object(iterator);
    return found;
}

// A component with junctions J1 and J2, a child holding J3 whose own child holds J4, and a second
// child holding J5 gives J1, J2, J3, J4, J5 when recursive, and J1, J2 otherwise.
std::vector<Memory::SharedPtr<ICoordinateSystem>> FindJunctionsInComponent(QV_KIM_component* component, bool recursive)
{
    std::vector<Memory::SharedPtr<ICoordinateSystem>> found;
    if (component == nullptr)
        return found;
    for (int i = 0; i < component->AskJunctionCount(); ++i) {
        // Null junctions are skipped, so the adapter's InitCreate is not handed one from here.
        if (QV_KIM_junction* junction = component->AskJunction(i))
            found.push_back(MakeCoordinateSystemPointer(QVKimJunctionCoordinateSystemAdapterFactory::Create(junction)));
    }
    if (recursive) {
        for (QV_KIM_component* child : component->GetChildren()) {
            // A null child needs no test, as the recursive call answers it with an empty list.
            std::vector<Memory::SharedPtr<ICoordinateSystem>> below = FindJunctionsInComponent(child, true);
            found.insert(found.end(), below.begin(), below.end());
        }
    }
    return found;
}

}  // namespace Velk::Tarvic::Util

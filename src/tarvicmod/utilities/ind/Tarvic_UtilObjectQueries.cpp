#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

#include "part/Velk_Part.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"

#include <algorithm>

namespace Velk::Tarvic::Util {

namespace {

template <class T>
std::vector<T*> Filtered(std::vector<T*> const& list, Predicate<T> const& predicate)
{
    std::vector<T*> found;
    for (T* element : list) {
        if (!predicate || predicate(element))
            found.push_back(element);
    }
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

template <class T, class PerOperation>
std::vector<T*> OverOperations(PART_part const* part, PerOperation const& perOperation)
{
    std::vector<T*> found;
    for (Operation* operation : FindOperations(part)) {
        std::vector<T*> const list = perOperation(operation);
        found.insert(found.end(), list.begin(), list.end());
    }
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

}  // namespace

PressModelRoot* FindPressModelRoot(PART_part const* part)
{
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

std::set<TVCData*> CollectAllTVCData(TVCData* root)
{
    std::set<TVCData*> all;
    if (root == nullptr)
        return all;
    root->Traverse([&all](TVCData* object) {
        all.insert(object);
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
            return false;
        }
        return true;
    });
    return found;
}

}  // namespace Velk::Tarvic::Util

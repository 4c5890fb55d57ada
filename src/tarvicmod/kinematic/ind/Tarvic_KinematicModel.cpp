#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"

#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_SessionHooks.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "update/Velk_Update.hpp"

#include <cstdint>
#include <unordered_map>

namespace Velk::Tarvic {

namespace {

// What the upkeep reads: the model (its components, its kinematics main, its adapter cache), the
// components (their host components, their trees), the tree nodes (geometry, parent, children, complete),
// the host kinematics (main, kinematics, components with their children and mounted geometry), the part
// occurrences (child occurrences and members), the entity occurrences (their prototypes) and the entities
// (whether a tag is an accepted body, by class and subtype).
bool const g_geometryTreeInputsWatched = [] {
    for (const char* name : {"Velk::Tarvic::KinematicModel", "Velk::Tarvic::KinematicComponent",
                             "Velk::Tarvic::GeometryComponent", "Velk::SIM_KIM_main", "Velk::QV_KIM",
                             "Velk::QV_KIM_component", "Velk::OCC_part_occurrence", "Velk::OCC_entity_occurrence",
                             "Velk::RM_entity"})
        OM::WatchChanges(name, kGeometryTreeWatchGroup);
    return true;
}();

// The models whose last upkeep changed nothing, wrote no log line and called no observer, with the stamp
// of kGeometryTreeWatchGroup after it and the checking level it ran under. Such an upkeep leaves every
// tree as the next one finds it, so while the stamp stays the next would change nothing, log nothing and
// write nothing but the values the nodes hold already. The stamp never goes back, so an entry left by a
// deleted model never matches a model made later at its address. Only host kinematics models whose
// components are all host adapters (those exact classes) are noted: what the group watches is what
// their traversals and geometry lists read, and another class may read anything.
struct UpToDate {
    std::uint64_t stamp = 0;
    int checkingLevel = 0;
};

std::unordered_map<KinematicModel const*, UpToDate>& UpToDateModels()
{
    static std::unordered_map<KinematicModel const*, UpToDate> models;
    return models;
}

OM::Internal::SessionResetHook const s_forgetUpToDateModels([] { UpToDateModels().clear(); });

}  // namespace

VELK_OM_REGISTER(KinematicModel, "Velk::Tarvic::KinematicModel", 1000, 0x1, "Velk::OM::VersionedObject",
                 "Velk::Tarvic::KinematicModel", 2, nullptr, 403119079u,
    VELK_OM_ATT(KinematicModel, m_kinematicComponents, 1001, 0xe04000, 0x12, 0x10000,
                "Velk::Tarvic::KinematicComponent", nullptr));

OM::UpdateResult KinematicModel::update()
{
    return {UpdateGeometryComponents() ? 1u : 0u, 0xFFFF};
}

void KinematicModel::Traverse(KinematicComponentPlacementFunction const&) const
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, Traverse);
}

void KinematicModel::TraverseConst(KinematicComponentPlacementFunctionConst const&) const
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, TraverseConst);
}

void KinematicModel::TraverseOnly(KinematicComponentFunction const&) const
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, TraverseOnly);
}

void KinematicModel::TraverseOnlyConst(KinematicComponentFunctionConst const&) const
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, TraverseOnlyConst);
}

void KinematicModel::ResetValuators()
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, ResetValuators);
}

void KinematicModel::DeleteValuators()
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, DeleteValuators);
}

void KinematicModel::SetAxesValues(AxisValueMap const&)
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, SetAxesValues);
}

void KinematicModel::SetAxisValue(UString const&, double)
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, SetAxisValue);
}

KinematicComponent* KinematicModel::SearchComponentByAxisName(UString const&) const
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, SearchComponentByAxisName);
}

bool KinematicModel::UpdateGeometryComponents()
{
    auto& upToDate = UpToDateModels();
    if (auto const found = upToDate.find(this); found != upToDate.end()) {
        if (found->second.stamp == OM::AskWatchedChangeStamp(kGeometryTreeWatchGroup) &&
            found->second.checkingLevel == MACH__checking_level)
            return false;
        upToDate.erase(found);
    }
    int const checkingLevel = MACH__checking_level;
    System::LogCapture log;
    bool onlyHostAdapters = GetOMClassId() == QVKimModelClassId;
    bool const changed = UpdateEveryGeometryComponent(onlyHostAdapters);
    // A change may have called observers, whose own changes would not be told apart from the upkeep's.
    if (!changed && onlyHostAdapters && log.Lines(System::LogChannel::System).empty() &&
        log.Lines(System::LogChannel::Developer).empty())
        upToDate[this] = {OM::AskWatchedChangeStamp(kGeometryTreeWatchGroup), checkingLevel};
    return changed;
}

bool KinematicModel::UpdateEveryGeometryComponent(bool& onlyHostAdapters)
{
    TagSet const excluded = GetDirectlyMountedGeometry();
    bool changed = false;
    TraverseOnly([&](KinematicComponent* component) {
        onlyHostAdapters = onlyHostAdapters && component->GetOMClassId() == QVKimComponentClassId;
        if (component->UpdateGeometryComponents(excluded)) {
            UPDATE_log_object_to_update(component);
            changed = true;
        }
        return false;
    });
    return changed;
}

TagSet KinematicModel::GetDirectlyMountedGeometry()
{
    TagSet mounted;
    TraverseOnly([&](KinematicComponent* component) {
        for (tag_t geometry : component->GetGeometry(false))
            mounted.insert(geometry);
        return false;
    });
    return mounted;
}

KinematicComponentNameCheckType KinematicModel::CheckIfValidComponentName(UString const&)
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, CheckIfValidComponentName);
}

UString KinematicModel::GenerateUniqueComponentName(UString const&)
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, GenerateUniqueComponentName);
}

KinematicComponent* KinematicModel::CreateKinematicComponent()
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, CreateKinematicComponent);
}

void KinematicModel::MoveKinematicComponent(KinematicComponent&, KinematicComponent&)
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, MoveKinematicComponent);
}

KinematicComponent* KinematicModel::GetRootComponent() const
{
    VELK_OM_ABSTRACT_METHOD(KinematicModel, GetRootComponent);
}

std::vector<KinematicComponent*> KinematicModel::GetKinematicComponents() const
{
    return OM::Pattern::List<KinematicComponent>(m_kinematicComponents);
}

OM::LinkSetIterator<KinematicComponent> KinematicModel::GetKinematicComponentsRange() const
{
    return OM::Pattern::Range<KinematicComponent>(m_kinematicComponents);
}

bool KinematicModel::AddKinematicComponent(KinematicComponent* component)
{
    return OM::Pattern::AddLink(this, m_kinematicComponentsAttId, component);
}

bool KinematicModel::RemoveKinematicComponent(KinematicComponent* component)
{
    return OM::Pattern::RemoveLink(this, m_kinematicComponentsAttId, component);
}

}  // namespace Velk::Tarvic

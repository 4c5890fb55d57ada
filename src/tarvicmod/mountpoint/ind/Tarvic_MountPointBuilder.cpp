#include "tarvicmod/mountpoint/ind/Tarvic_MountPointBuilder.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_SessionHooks.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"
#include "update/Velk_Update.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace Velk::Tarvic {

namespace {

constexpr int TVC_MOUNT_CANNOT_REMOVE_GEOMETRY = 80000163;

const bool g_messagesRegistered = [] {
    ERROR_register_message(TVC_MOUNT_CANNOT_REMOVE_GEOMETRY,
                           "A body to be mounted cannot be taken off the kinematic component that holds it.");
    return true;
}();

constexpr int kFilterDefault[] = {OnlyUnmounted};

// The mount map and the count of open builders, for the whole process. Entries name mount points by tag;
// a body is in the map only while some builder mounted it (a lookup never adds an entry, so a body that
// a builder unmounted counts as unmounted for every filter).
struct SharedMountMap {
    std::map<tag_t, tag_t> mountPointOfBody;
    int openBuilders = 0;
};

// Never destroyed: a builder still open when the process ends is closed by the object manager's own
// static destruction, which may run after this file's.
SharedMountMap& TheMap()
{
    static auto* map = new SharedMountMap;
    return *map;
}

// A part that closes takes its bodies and mount points out of the map (its builders close as their
// memory goes).
const OM::Internal::PartUnloadHook g_forgetPartMounts([](tag_t part) {
    std::erase_if(TheMap().mountPointOfBody, [part](auto const& entry) {
        return PART_ask_part_of_object(entry.first) == part || PART_ask_part_of_object(entry.second) == part;
    });
});

tag_t MountPointTagOf(tag_t body)
{
    auto const& entries = TheMap().mountPointOfBody;
    auto const found = entries.find(body);
    return found == entries.end() ? 0 : found->second;
}

// The press model's own objects: what they carry is machine, not tooling, and must stay where it is.
bool IsFixedMachineObject(OM::Object const* object)
{
    int const classId = object->GetOMClassId();
    for (int const fixed : {PressModelRootClassId, OperationClassId, PressGeometryClassId,
                            OM::ClassIdOf("Velk::Tarvic::MachineAdjustment"), OM::ClassIdOf("Velk::Tarvic::CushionControl")}) {
        if (fixed != 0 && classId == fixed)
            return true;
    }
    return false;
}

// The component of the part's host kinematics that each body is mounted on (the first in traversal
// order from the kinematic root), kept for as long as the object manager sees no change: mounting many
// bodies one after another finds the root and walks the model once, not once per body.
class HolderIndex {
public:
    static HolderIndex& Get()
    {
        static HolderIndex index;
        return index;
    }

    /// The kinematic root of the part (Util::FindRootKimComp), null when none.
    QV_KIM_component* Root(PART_part const* part)
    {
        if (part == nullptr)
            return nullptr;
        if (!m_valid || m_part != part->GetOMTag() || m_stamp != QV_KIM_ask_structure_stamp())
            Build(part);
        return static_cast<QV_KIM_component*>(OM::TagToTypedPointer(m_root, QV_KIM_componentClassId));
    }

    /// The component below the root last asked for that holds the body (FindComponentOfGeometry).
    QV_KIM_component* HolderOf(tag_t body) const
    {
        auto const found = std::lower_bound(m_holderOf.begin(), m_holderOf.end(), Holding{body, 0}, ByBody);
        return found == m_holderOf.end() || found->body != body
                   ? nullptr
                   : static_cast<QV_KIM_component*>(OM::TagToTypedPointer(found->holder, QV_KIM_componentClassId));
    }

private:
    struct Holding {
        tag_t body;
        tag_t holder;
    };
    static bool ByBody(Holding const& a, Holding const& b) { return a.body < b.body; }

    void Build(PART_part const* part)
    {
        // One array, not a node per body: the index outlives the session it was made in, and nodes
        // spread among that session's objects would split up the memory the next session makes its
        // objects in.
        m_holderOf.clear();
        QV_KIM_component* const root = Util::FindRootKimComp(part);
        if (root != nullptr)
            root->ForEach([&](QV_KIM_component* component) {
                for (int i = 0; i < component->AskGeometryCount(); ++i)
                    if (tag_t const body = component->AskGeometry(i); body != 0)
                        m_holderOf.push_back({body, component->GetOMTag()});
                return false;
            });
        // By body, the first holder in traversal order first; that one is kept.
        std::stable_sort(m_holderOf.begin(), m_holderOf.end(), ByBody);
        m_holderOf.erase(std::unique(m_holderOf.begin(), m_holderOf.end(),
                                     [](Holding const& a, Holding const& b) { return a.body == b.body; }),
                         m_holderOf.end());
        m_root = root ? root->GetOMTag() : 0;
        m_part = part->GetOMTag();
        m_stamp = QV_KIM_ask_structure_stamp();
        m_valid = true;
    }

    bool m_valid = false;
    std::uint64_t m_stamp = 0;
    tag_t m_part = 0;
    tag_t m_root = 0;
    std::vector<Holding> m_holderOf;  // by body, each with its first holder in traversal order
};

}  // namespace

VELK_OM_REGISTER(MountPointBuilder, "Velk::Tarvic::MountPointBuilder", 0x80000003, 0x1000, "Velk::KRX_BUILDER",
                 "Velk::Tarvic::MountPointBuilder", 0, VELK_OM_SIZE(MountPointBuilder), 0,
                 VELK_OM_ATT(MountPointBuilder, m_mountedGeometryCache, 0x80000001, 0x1, 0xf, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(MountPointBuilder, m_unmountedGeometryCache, 0x80000002, 0x1, 0xf, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(MountPointBuilder, m_geometrySelectionFilter, 0x80000000, 0x1, 0x3, 0x1, nullptr,
                             kFilterDefault));

namespace MountMap {

MountPoint* Lookup(tag_t body)
{
    tag_t const mountPoint = MountPointTagOf(body);
    return mountPoint ? static_cast<MountPoint*>(OM::TagToTypedPointer(mountPoint, MountPointClassId)) : nullptr;
}

std::size_t Size()
{
    return TheMap().mountPointOfBody.size();
}

int OpenBuilderCount()
{
    return TheMap().openBuilders;
}

}  // namespace MountMap

MountPointBuilder* MountPointBuilderFactory::FromObject(PART_part* part, MountPoint* mountPoint)
{
    MountPointBuilder* builder = OM::Pattern::CreateObjectOf<MountPointBuilder>();
    try {
        builder->InitFromObject(part, mountPoint);
    } catch (...) {
        OM_delete_object(builder);
        throw;
    }
    return builder;
}

void MountPointBuilder::InitFromObject(PART_part* part, MountPoint* mountPoint)
{
    init_object(part);
    SetObject(mountPoint);
    SetMountedGeometryCache(new GeometryCache);
    SetUnmountedGeometryCache(new GeometryCache);
    ++TheMap().openBuilders;
    m_open = true;
    TakeMountedBodies();
}

void MountPointBuilder::TakeMountedBodies()
{
    MountPoint const* const mountPoint = GetMountPoint();
    if (mountPoint == nullptr || m_mountedGeometryCache == nullptr)
        return;
    for (tag_t const body : mountPoint->GetAssociatedGeometry(false)) {
        TheMap().mountPointOfBody[body] = mountPoint->GetOMTag();
        m_mountedGeometryCache->insert(body);
    }
}

MountPointBuilder::~MountPointBuilder()
{
    // A fresh session drops its objects without their cascade_destroy: close the builder here then,
    // without logging anything for an object that is already out of the session.
    delete m_mountedGeometryCache;
    delete m_unmountedGeometryCache;
    Close();
}

// The caches stay with the object until its memory goes (the destructor): undo can bring a destroyed
// builder back, with the cache pointers its attributes held, and those must still be the builder's.
void MountPointBuilder::implement_destroy()
{
    Close();
}

void MountPointBuilder::Reopen()
{
    if (m_open)
        return;
    // Brought back by undo after its destroy: it joins the open builders again and starts from what the
    // restored mount point holds, as a new builder would (the caches are not undone with the part, and
    // the map may have been emptied since).
    ++TheMap().openBuilders;
    m_open = true;
    if (m_mountedGeometryCache == nullptr || m_unmountedGeometryCache == nullptr)
        return;
    m_mountedGeometryCache->clear();
    m_unmountedGeometryCache->clear();
    TakeMountedBodies();
}

void MountPointBuilder::Close()
{
    if (!m_open)
        return;
    m_open = false;
    SharedMountMap& map = TheMap();
    if (--map.openBuilders < 1) {
        map.openBuilders = 0;
        map.mountPointOfBody.clear();
    }
}

void MountPointBuilder::cascade_destroy()
{
    implement_destroy();
    KRX_BUILDER::cascade_destroy();
}

char* MountPointBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.MountPointBuilder");
}

int MountPointBuilder::validate_nothrow()
{
    return 0;
}

MountPoint* MountPointBuilder::GetMountPoint() const
{
    return OM::Pattern::GetReference<MountPoint>(GetObject());
}

UString MountPointBuilder::GetMountPointName() const
{
    MountPoint const* mountPoint = GetMountPoint();
    return mountPoint ? mountPoint->GetDisplayName() : UString();
}

UString MountPointBuilder::GetLineComponentName() const
{
    MountPoint const* mountPoint = GetMountPoint();
    Operation const* operation = mountPoint ? mountPoint->AskOperation() : nullptr;
    return operation ? operation->GetDisplayName() : UString();
}

bool MountPointBuilder::IsMountedHere(tag_t body) const
{
    MountPoint const* mountPoint = GetMountPoint();
    return mountPoint != nullptr && MountPointTagOf(body) == mountPoint->GetOMTag();
}

std::vector<tag_t> MountPointBuilder::GetMountedGeometry()
{
    Reopen();
    std::vector<tag_t> mounted;
    if (m_mountedGeometryCache == nullptr)
        return mounted;
    for (auto body = m_mountedGeometryCache->begin(); body != m_mountedGeometryCache->end();) {
        if (IsMountedHere(*body)) {
            mounted.push_back(*body);
            ++body;
        } else {
            body = m_mountedGeometryCache->erase(body);
        }
    }
    return mounted;
}

bool MountPointBuilder::IsGeometryMountable(tag_t body) const
{
    HolderIndex& index = HolderIndex::Get();
    QV_KIM_component* const root = index.Root(ask_owning_part());
    ERROR_CHECK(root != nullptr && "kinematicRootCmp");
    QV_KIM_component* const holder = root ? index.HolderOf(body) : nullptr;
    OM::Object const* const object = holder ? holder->GetTvcData() : nullptr;
    return object == nullptr || !IsFixedMachineObject(object);
}

bool MountPointBuilder::MountGeometry(tag_t body)
{
    Reopen();
    MountPoint const* mountPoint = GetMountPoint();
    if (mountPoint == nullptr || m_mountedGeometryCache == nullptr || !IsGeometryMountable(body))
        return false;
    switch (m_geometrySelectionFilter) {
    case OnlyUnmounted:
        if (MountMap::Lookup(body) != nullptr)
            return false;
        break;
    case All: break;
    default: return false;
    }
    TheMap().mountPointOfBody[body] = mountPoint->GetOMTag();
    m_mountedGeometryCache->insert(body);
    m_unmountedGeometryCache->erase(body);
    return true;
}

bool MountPointBuilder::UnMountGeometry(tag_t body)
{
    Reopen();
    if (m_mountedGeometryCache == nullptr || !IsMountedHere(body))
        return false;
    TheMap().mountPointOfBody.erase(body);
    m_mountedGeometryCache->erase(body);
    m_unmountedGeometryCache->insert(body);
    return true;
}

tag_t MountPointBuilder::commit()
{
    Reopen();
    PART_part* const jobPart = ask_owning_part();
    if (ERROR_NEVER(nullptr == jobPart))
        return 0;
    SimulationSetup* const setup = SimulationSetup::GetInstance(*jobPart);
    MountPoint* const mountPoint = GetMountPoint();
    KinematicComponent* const currentKinematicComponent = mountPoint ? mountPoint->GetKinematicComponent() : nullptr;
    if (ERROR_NEVER(nullptr == currentKinematicComponent))
        return 0;
    KinematicModel* const model = setup->GetKinematicModel();
    if (ERROR_NEVER(nullptr == model))
        return 0;

    // Copies in tag order (the caches' own): the loops below may not change what they walk, and a cache
    // is null only after destroy. Flat arrays: a mount of thousands of bodies makes no node per body.
    auto sortedCopy = [](GeometryCache const* cache) {
        return cache ? std::vector<tag_t>(cache->begin(), cache->end()) : std::vector<tag_t>{};
    };
    std::vector<tag_t> const mounted = sortedCopy(m_mountedGeometryCache);
    std::vector<tag_t> const unmounted = sortedCopy(m_unmountedGeometryCache);

    // The component other than the mount point's that holds each mounted body directly (holderOf[i] for
    // mounted[i]), the first in traversal order: one walk of the model. Moving bodies onto the mount
    // point's component changes no other component's bodies, so what the walk found stays true while
    // they move.
    std::vector<KinematicComponent*> holderOf(mounted.size(), nullptr);
    model->TraverseOnly([&](KinematicComponent* component) {
        if (component == currentKinematicComponent)
            return false;
        for (tag_t const body : component->GetGeometry(false)) {
            auto const at = std::lower_bound(mounted.begin(), mounted.end(), body);
            if (at == mounted.end() || *at != body)
                continue;
            KinematicComponent*& holder = holderOf[static_cast<std::size_t>(at - mounted.begin())];
            if (holder == nullptr)
                holder = component;
        }
        return false;
    });
    // Bodies in tag order, taken off their holders and put on the mount point's component a run of
    // bodies of one holder at a time, as one body after another would be.
    std::vector<tag_t> run;
    KinematicComponent* runHolder = nullptr;
    auto moveRun = [&] {
        if (run.empty())
            return;
        std::size_t const count = run.size();
        std::size_t moved = count;
        if (runHolder != nullptr) {
            moved = static_cast<std::size_t>(runHolder->RemoveGeometries(run, true));
            if (moved > 0)
                UPDATE_log_object_to_update(runHolder);
        }
        run.resize(moved);
        currentKinematicComponent->AddGeometries(run);
        run.clear();
        if (moved < count) {
            // The bodies moved so far stay moved; the next update must still see those changes.
            UPDATE_log_object_to_update(runHolder);
            UPDATE_log_object_to_update(model);
            UPDATE_log_object_to_update(currentKinematicComponent);
            VELK_RAISE(TVC_MOUNT_CANNOT_REMOVE_GEOMETRY);
        }
    };
    for (std::size_t i = 0; i < mounted.size(); ++i) {
        tag_t const body = mounted[i];
        if (!IsMountedHere(body))
            continue;
        KinematicComponent* const holder = holderOf[i];
        if (holder != runHolder)
            moveRun();
        runHolder = holder;
        run.push_back(body);
    }
    moveRun();
    currentKinematicComponent->RemoveGeometries(unmounted, false);

    UPDATE_log_object_to_update(model);
    UPDATE_log_object_to_update(currentKinematicComponent);
    UPDATE_do_update();
    return 0;
}

}  // namespace Velk::Tarvic

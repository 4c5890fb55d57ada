#include "tarvicmod/collision/ind/Tarvic_DefaultCollisionManager.hpp"

#include "om/Velk_ClassRegistrant.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_ObjectMap.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionObjectCreation.hpp"
#include "tarvicmod/collision/ind/Tarvic_DefaultCollisionPairTable.hpp"
#include "tarvicmod/collision/ind/Tarvic_TVCDataCollisionElementAdapter.hpp"
#include "tarvicmod/signal/ind/Tarvic_MountPointSignalHolder.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalHolderManager.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecord.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_TVCData.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"
#include "update/Velk_Update.hpp"

#include <algorithm>
#include <map>

namespace Velk::Tarvic {

VELK_OM_REGISTER(DefaultCollisionManager, "Velk::Tarvic::DefaultCollisionManager", 1000, 0x0, "Velk::OM::TaggedObject",
                 "Velk::Tarvic::DefaultCollisionManager", 2, VELK_OM_SIZE(DefaultCollisionManager), 1598186858u,
                 VELK_OM_OPTIONAL_ATT(DefaultCollisionManager, m_defaultCollisionModel, 1001, 0x4a0c000, 0x4, 0x10000,
                                      "Velk::Tarvic::CollisionModel", nullptr),
                 VELK_OM_ATT(DefaultCollisionManager, m_tvcDataToAdapterMap, 1002, 0x804000, 0x4, 0x10000,
                             "Velk::OM_object_map", nullptr),
                 VELK_OM_ATT(DefaultCollisionManager, m_pressModelRoot, 1003, 0x604000, 0x4, 0x10000,
                             "Velk::Tarvic::PressModelRoot", nullptr),
                 VELK_OM_ATT(DefaultCollisionManager, m_userCollisionModels, 1004, 0x404000, 0x12, 0x10000,
                             "Velk::Tarvic::CollisionModel", nullptr),
                 VELK_OM_ATT(DefaultCollisionManager, m_defaultCollisionModels, 1005, 0x404000, 0x12, 0x10000,
                             "Velk::Tarvic::CollisionModel", nullptr),
                 VELK_OM_ATT(DefaultCollisionManager, m_collisionDefinitions, 0x80000000, 0x1, 0xf, 0x0, nullptr,
                             nullptr),
                 VELK_OM_SYSTEM_ATT(DefaultCollisionManager, "om_opt_att_values", 0xC00003E8, 0x10000, 0x4, 0x10000,
                                    "Velk::OM::OptAttValue"));

namespace {

// The tables that managers hold now. The table pointer is a plain member, which an undo of a deletion
// brings back as it was, after cascade_destroy freed the table: only a pointer found here is used or
// freed.
// Never destroyed: managers of the last session may be freed after static destruction began.
std::set<DefaultCollisionManager::CollisionDefinitions*>& LiveTables()
{
    static auto* tables = new std::set<DefaultCollisionManager::CollisionDefinitions*>;
    return *tables;
}

void FreeTable(DefaultCollisionManager::CollisionDefinitions*& table)
{
    if (table != nullptr && LiveTables().erase(table) != 0)
        delete table;
    table = nullptr;
}

}  // namespace

DefaultCollisionManager* DefaultCollisionManagerFactory::Create(PressModelRoot* root)
{
    return Detail::CreateTaggedInOwnerPart<DefaultCollisionManager>(
        root, [root](DefaultCollisionManager& manager) { manager.InitCreate(root); });
}

void DefaultCollisionManager::InitCreate(PressModelRoot* root)
{
    OM::Pattern::SetReference(this, m_pressModelRootAttId, root);
    CollisionModel* model = CollisionModelFactory::Create(root);
    AddDefaultCollisionModelInternal(model);
    UPDATE_log_object_created(model);
    OM::Pattern::SetReference(this, m_tvcDataToAdapterMapAttId, OM_object_mapFactory::create(this));
}

PressModelRoot* DefaultCollisionManager::GetPressModelRoot() const
{
    return OM::Pattern::GetReference<PressModelRoot>(m_pressModelRoot);
}

CollisionModel* DefaultCollisionManager::GetDefaultCollisionModel() const
{
    return OM::Pattern::FromObject<CollisionModel>(OM::AskReferencedObject(this, m_defaultCollisionModelAttId));
}

void DefaultCollisionManager::SetDefaultCollisionModel(CollisionModel* model)
{
    OM::SetReferencedObject(this, m_defaultCollisionModelAttId, model);
}

CollisionModel* DefaultCollisionManager::GetFirstDefaultCollisionModel() const
{
    for (CollisionModel* model : OM::Pattern::Range<CollisionModel>(m_defaultCollisionModels))
        return model;
    return nullptr;
}

std::vector<CollisionModel*> DefaultCollisionManager::GetDefaultCollisionModels() const
{
    return OM::Pattern::List<CollisionModel>(m_defaultCollisionModels);
}

std::vector<CollisionModel*> DefaultCollisionManager::GetUserCollisionModels() const
{
    return OM::Pattern::List<CollisionModel>(m_userCollisionModels);
}

OM::LinkSetIterator<CollisionModel> DefaultCollisionManager::GetUserCollisionModelsRange() const
{
    return OM::Pattern::Range<CollisionModel>(m_userCollisionModels);
}

bool DefaultCollisionManager::AddInternalUserCollisionModel(CollisionModel* model)
{
    return OM::Pattern::AddLink(this, m_userCollisionModelsAttId, model);
}

bool DefaultCollisionManager::RemoveUserCollisionModel(CollisionModel* model)
{
    return OM::Pattern::RemoveLink(this, m_userCollisionModelsAttId, model);
}

void DefaultCollisionManager::ClearUserCollisionModels()
{
    for (CollisionModel* model : GetUserCollisionModels())
        RemoveUserCollisionModel(model);
}

bool DefaultCollisionManager::AddDefaultCollisionModelInternal(CollisionModel* model)
{
    return OM::Pattern::AddLink(this, m_defaultCollisionModelsAttId, model);
}

DefaultCollisionManager::CollisionDefinitions const& DefaultCollisionManager::GetCollisionDefinitions()
{
    if (m_collisionDefinitions == nullptr || LiveTables().count(m_collisionDefinitions) == 0)
        InitCollisionDefinitions();
    return *m_collisionDefinitions;
}

void DefaultCollisionManager::InitCollisionDefinitions()
{
    auto definitions = std::make_unique<CollisionDefinitions>();
    for (DefaultCollisionPairTable::NamedKey const& key : DefaultCollisionPairTable::ExpandDefaultCollisionPairTable()) {
        int const classA = OM::ClassIdOf(key.classA);
        int const classB = OM::ClassIdOf(key.classB);
        // A class this session does not know has no objects: its keys could match nothing, and with id 0
        // the keys of several such classes would fall together.
        if (classA == 0 || classB == 0)
            continue;
        definitions->insert({classA, key.subtypeA, classB, key.subtypeB, key.offset});
    }
    // The table is a cache of the built-in data, not an edit: no undo entry.
    m_collisionDefinitions = definitions.release();
    LiveTables().insert(m_collisionDefinitions);
}

bool DefaultCollisionManager::IsDefaultCollisionPair(TVCData const& a, TVCData const& b)
{
    int const indexA = a.AskOperationIndex();
    int const indexB = b.AskOperationIndex();
    int const offset = indexA >= 0 && indexB >= 0 ? indexA - indexB : 0;
    return GetCollisionDefinitions().count({a.GetOMClassId(), a.GetSubType(), b.GetOMClassId(), b.GetSubType(), offset}) !=
           0;
}

OM_object_map* DefaultCollisionManager::GetAdapterMap() const
{
    return OM::Pattern::GetReference<OM_object_map>(m_tvcDataToAdapterMap);
}

CollisionElement* DefaultCollisionManager::GetCollisionElement(TVCData* object)
{
    OM_object_map* map = GetAdapterMap();
    if (map == nullptr) {
        // Every manager is made with its map; one that lost it gets a new one rather than a null map.
        if (MACH__checking_level > 0)
            ERROR_assertion_failed(__FILE__, __LINE__, "%s", "tvcDataToAdapterMap != nullptr");
        map = OM_object_mapFactory::create(this);
        OM::Pattern::SetReference(this, m_tvcDataToAdapterMapAttId, map);
    }
    if (OM::Object* found = map->find_value(object))
        return OM::Pattern::FromObject<TVCDataCollisionElementAdapter>(found);
    TVCDataCollisionElementAdapter* adapter = TVCDataCollisionElementAdapterFactory::Create(object);
    map->insert(object, adapter);
    return adapter;
}

bool DefaultCollisionManager::UpdateDefaultCollisionModels()
{
    // 1. The press-line objects under the root, in tag order: the same orientation and order of the
    //    pairs on every run and after a reload, where the address order would differ.
    PressModelRoot* root = GetPressModelRoot();
    std::vector<TVCData*> objects;
    if (root != nullptr) {
        std::set<TVCData*> const all = Util::CollectAllTVCData(root);
        objects.assign(all.begin(), all.end());
        std::sort(objects.begin(), objects.end(), Detail::ByTag{});
    }

    // 2. The first signal holder of each mount point.
    std::map<OM::Object const*, MountPointSignalHolder*> holderOf;
    PART_part* part = root ? PART_ask_part_of_object_p(root) : nullptr;
    if (part != nullptr && SimulationSetup::HasInstance(*part)) {
        if (SignalHolderManager* holders = SimulationSetup::GetInstance(*part)->GetSignalHolderManager()) {
            for (MountPointSignalHolder* holder : holders->GetMountPointSignalHolder())
                if (holder->GetMountPoint() != nullptr)
                    holderOf.emplace(holder->GetMountPoint(), holder);
        }
    }
    auto connect = [&](TVCData const* object, CollisionElement* element) {
        auto found = holderOf.find(object);
        if (found == holderOf.end())
            return;
        auto* adapter = static_cast<TVCDataCollisionElementAdapter*>(element);
        found->second->AddObserver(adapter);
        // The enabled state is transient on the adapter and stored on the signal: take it now, or after
        // a load the adapter counts as enabled until the signal next switches.
        if (SignalRecord const* signal = found->second->GetSignal())
            adapter->SetSystemEnabled(signal->GetState());
    };

    // 3. Every ordered pair, an object with itself included.
    std::vector<CollisionModel*> const models = GetDefaultCollisionModels();
    bool added = false;
    for (TVCData* a : objects) {
        for (TVCData* b : objects) {
            if (!IsDefaultCollisionPair(*a, *b))
                continue;
            CollisionElement* first = GetCollisionElement(a);
            CollisionElement* second = GetCollisionElement(b);
            if (first == nullptr || second == nullptr || !first->HasGeometry() || !second->HasGeometry())
                continue;
            for (CollisionModel* model : models)
                added = model->AddCollisionPair(first, second, 0.0) || added;
            connect(a, first);
            connect(b, second);
        }
    }
    return added;
}

OM::UpdateResult DefaultCollisionManager::update()
{
    (void)OM::TaggedObject::update();
    return OM::UpdateResult{UpdateDefaultCollisionModels() ? 1u : 0u, 0xFFFF};
}

DefaultCollisionManager::~DefaultCollisionManager()
{
    // A fresh session drops its objects without their cascade_destroy.
    FreeTable(m_collisionDefinitions);
}

void DefaultCollisionManager::cascade_destroy()
{
    FreeTable(m_collisionDefinitions);
    OM::TaggedObject::cascade_destroy();
}

}  // namespace Velk::Tarvic

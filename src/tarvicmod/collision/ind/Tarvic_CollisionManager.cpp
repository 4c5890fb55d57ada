/*
 * Keeps the collision models of a press model root, the choice of the current one, and the
 * adapters that let press-line objects take part in collision pairs. Creation links one default
 * model and makes it current; CreateDefaultModels runs a builder and then logs the manager for
 * update. The manager's update fills the default models: it gathers known adapters, tries the
 * objects against the models' rules, adds pairs, connects mount-point signals and finally drops
 * invalid pairs. User models get no pairs here. Reset logs the whole set-up for deletion before
 * unlinking it, because the models are the way to their pairs and rules.
 */
#include "tarvicmod/collision/ind/Tarvic_CollisionManager.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_ObjectMap.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_L10N.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModelBuilder.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionObjectCreation.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilter.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilterGroup.hpp"
#include "tarvicmod/collision/ind/Tarvic_DefaultCollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_DefaultCollisionPairQualifier.hpp"
#include "tarvicmod/collision/ind/Tarvic_TVCDataCollisionElementAdapter.hpp"
#include "tarvicmod/collision/ind/Tarvic_UserCollisionModel.hpp"
#include "tarvicmod/signal/ind/Tarvic_MountPointSignalHolder.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalHolderManager.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecord.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_TVCData.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"
#include "update/Velk_Builder.hpp"
#include "update/Velk_Update.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace Velk::Tarvic {

// The current model is registered with the base class CollisionModel, so that reference can hold a
// default or a user model, while each of the two link sets takes one kind.
VELK_OM_REGISTER(CollisionManager, "Velk::Tarvic::CollisionManager", 100, 0x0, "Velk::OM::TaggedObject",
                 "Velk::Tarvic::CollisionManager", 2, VELK_OM_SIZE(CollisionManager), 3716801611u,
                 VELK_OM_ATT(CollisionManager, m_userCollisionModels, 101, 0x804000, 0x12, 0x10000,
                             "Velk::Tarvic::UserCollisionModel", nullptr),
                 VELK_OM_ATT(CollisionManager, m_defaultCollisionModels, 102, 0x804000, 0x12, 0x10000,
                             "Velk::Tarvic::DefaultCollisionModel", nullptr),
                 VELK_OM_ATT(CollisionManager, m_pressModelRoot, 103, 0x404000, 0x4, 0x10000,
                             "Velk::Tarvic::PressModelRoot", nullptr),
                 VELK_OM_ATT(CollisionManager, m_tvcDataToAdapterMap, 104, 0x804000, 0x4, 0x10000,
                             "Velk::OM_object_map", nullptr),
                 VELK_OM_ATT(CollisionManager, m_currentCollisionModel, 105, 0x804000, 0x4, 0x10000,
                             "Velk::Tarvic::CollisionModel", nullptr));

namespace {

using AdapterMap = std::map<TVCData const*, TVCDataCollisionElementAdapter*, Detail::ByTag>;

/// The rules' components, each once, groups' members included.
void CollectComponents(CollisionPairFilterComponent* component, std::set<OM::Object*, Detail::ByTag>& seen)
{
    // The insertion is the visited test as well: a component shared by two filters or groups is
    // walked once, and a group that contains itself, directly or through others, ends the
    // recursion. Null is accepted, so a filter lacking a component needs no test by the caller.
    if (component == nullptr || !seen.insert(component).second)
        return;
    if (component->IsOfClass(CollisionPairFilterGroupClassId)) {
        for (CollisionPairFilterComponent* member : static_cast<CollisionPairFilterGroup*>(component)->GetMembers())
            CollectComponents(member, seen);
    }
}

}  // namespace

CollisionManager* CollisionManagerFactory::Create(PressModelRoot* root)
{
    return Detail::CreateTaggedInOwnerPart<CollisionManager>(root, [root](CollisionManager& manager) {
        manager.InitCreate(root);
    });
}

// Runs an update before it returns, through SetCurrentCollisionModel, so objects already logged
// for update or deletion are processed during creation too.
void CollisionManager::InitCreate(PressModelRoot* root)
{
    OM::Pattern::SetReference(this, m_pressModelRootAttId, root);
    DefaultCollisionModel* model = DefaultCollisionModelFactory::Create(this);
    model->SetDisplayName(System::L10N::Localize(__FILE__, "CollisionManager_name", "default model",
                                                 "Tarvic::CollisionManager"));
    // The link has to exist before the model is made current: SetCurrentCollisionModel enables
    // just what it finds through GetCollisionModels, so an unlinked model would become current
    // without being enabled.
    AddDefaultCollisionModelInternal(model);
    SetCurrentCollisionModel(model);
    UPDATE_log_object_created(model);
}

PressModelRoot* CollisionManager::GetPressModelRoot() const
{
    return OM::Pattern::GetReference<PressModelRoot>(m_pressModelRoot);
}

std::vector<DefaultCollisionModel*> CollisionManager::GetDefaultCollisionModels() const
{
    return OM::Pattern::List<DefaultCollisionModel>(m_defaultCollisionModels);
}

OM::LinkSetIterator<DefaultCollisionModel> CollisionManager::GetDefaultCollisionModelsRange() const
{
    return OM::Pattern::Range<DefaultCollisionModel>(m_defaultCollisionModels);
}

std::vector<UserCollisionModel*> CollisionManager::GetUserCollisionModels() const
{
    return OM::Pattern::List<UserCollisionModel>(m_userCollisionModels);
}

OM::LinkSetIterator<UserCollisionModel> CollisionManager::GetUserCollisionModelsRange() const
{
    return OM::Pattern::Range<UserCollisionModel>(m_userCollisionModels);
}

// Default models come first, then user models, each in link order. The result is a copy of the
// pointers, so a caller may change the link sets while walking it.
std::vector<CollisionModel*> CollisionManager::GetCollisionModels() const
{
    std::vector<CollisionModel*> models;
    for (DefaultCollisionModel* model : GetDefaultCollisionModelsRange())
        models.push_back(model);
    for (UserCollisionModel* model : GetUserCollisionModelsRange())
        models.push_back(model);
    return models;
}

CollisionModel* CollisionManager::GetCurrentCollisionModel() const
{
    return OM::Pattern::GetReference<CollisionModel>(m_currentCollisionModel);
}

bool CollisionManager::AddDefaultCollisionModelInternal(DefaultCollisionModel* model)
{
    return OM::Pattern::AddLink(this, m_defaultCollisionModelsAttId, model);
}

bool CollisionManager::AddInternalUserCollisionModel(UserCollisionModel* model)
{
    return OM::Pattern::AddLink(this, m_userCollisionModelsAttId, model);
}

bool CollisionManager::RemoveDefaultCollisionModel(DefaultCollisionModel* model)
{
    return OM::Pattern::RemoveLink(this, m_defaultCollisionModelsAttId, model);
}

bool CollisionManager::RemoveUserCollisionModel(UserCollisionModel* model)
{
    return OM::Pattern::RemoveLink(this, m_userCollisionModelsAttId, model);
}

// Removes the links but does not log the models for deletion; LogCollisionSetUpForDeletion does
// that before it calls this.
void CollisionManager::ClearDefaultCollisionModels()
{
    OM_remove_all_links(this, m_defaultCollisionModelsAttId);
}

void CollisionManager::ClearUserCollisionModels()
{
    OM_remove_all_links(this, m_userCollisionModelsAttId);
}

// Enables the given model and disables the others, so at most one linked model is enabled
// afterwards. With models D and U, passing U disables D and logs it for update, then enables U.
// Null disables them all and clears the reference.
void CollisionManager::SetCurrentCollisionModel(CollisionModel* model)
{
    for (CollisionModel* each : GetCollisionModels()) {
        if (each == model) {
            each->SetEnabled(true);
        } else {
            each->SetEnabled(false);
            UPDATE_log_object_to_update(each);
        }
    }
    // Tag kept across the update, which may delete objects.
    tag_t const modelTag = model ? model->GetTag() : 0;
    UPDATE_do_update();
    // The reference is set from the tag after the update, not from the pointer passed in, which
    // may no longer be valid by then. Tag 0 stands for no model and skips the look-up.
    OM::Pattern::SetReference(this, m_currentCollisionModelAttId,
                              modelTag ? OM::Pattern::FromObject<CollisionModel>(OM::TagToPointer(modelTag)) : nullptr);
}

// Leaves the manager with its press model root but without models, current model or adapters;
// CreateDefaultModels can fill it again.
void CollisionManager::Reset()
{
    LogCollisionSetUpForDeletion();
    UPDATE_do_update();
}

void CollisionManager::LogCollisionSetUpForDeletion()
{
    // Pairs, rules and their components belong to the models and are only reachable through them, so
    // they go with them; otherwise every reset would leave them in the part for good.
    std::set<OM::Object*, Detail::ByTag> doomed;
    // Everything is gathered before anything is logged or unlinked, since the walk starts from the
    // model links. The set also serves CollectComponents as its visited set, so an object reached
    // by several ways is logged once, and tag order keeps the order of logging independent of
    // addresses.
    for (CollisionModel* model : GetCollisionModels()) {
        doomed.insert(model);
        for (CollisionPair* pair : model->GetCollisionPairsRange())
            doomed.insert(pair);
        // The cast below relies on this class test. For a user model just the model and its pairs
        // are collected, as pair filters are read from default models.
        if (model->IsOfClass(DefaultCollisionModelClassId)) {
            for (CollisionPairFilter* filter : static_cast<DefaultCollisionModel*>(model)->GetCollisionPairFiltersRange()) {
                doomed.insert(filter);
                CollectComponents(filter->GetFisrtComponent(), doomed);
                CollectComponents(filter->GetSecondComponent(), doomed);
            }
        }
    }
    for (OM::Object* object : doomed)
        UPDATE_log_object_to_delete(object);
    // The cast gives the null pointer a model type, from which the reference helper can deduce its
    // template argument.
    OM::Pattern::SetReference(this, m_currentCollisionModelAttId, static_cast<CollisionModel*>(nullptr));
    if (OM_object_map* map = GetAdapterMap()) {
        // The values have to be read before the map is emptied, or the adapters could no longer be
        // found for deletion. The map object itself stays referenced and is used again by
        // ProvideAdapterMap.
        for (OM::Object* adapter : map->ask_values())
            UPDATE_log_object_to_delete(adapter);
        map->remove_all();
    }
    ClearDefaultCollisionModels();
    ClearUserCollisionModels();
}

void CollisionManager::CreateDefaultModels()
{
    PressModelRoot* root = GetPressModelRoot();
    // Without a root the manager's own part is used. The cast gives both branches of the
    // conditional a common type, which the two unrelated class pointers lack.
    PART_part* part = PART_ask_part_of_object_p(root != nullptr ? static_cast<OM::Object const*>(root) : this);
    CollisionModelBuilder* builder = CollisionModelBuilderFactory::Create(*part, this, root);
    BuilderDeletionGuard deleteBuilder(builder);
    builder->validate();
    builder->commit();
    // Logging the manager makes the update below call its update(), which gives the new default
    // models their pairs.
    UPDATE_log_object_to_update(this);
    deleteBuilder.Release();
    UPDATE_do_update();
}

OM_object_map* CollisionManager::GetAdapterMap() const
{
    return OM::Pattern::GetReference<OM_object_map>(m_tvcDataToAdapterMap);
}

// The map is made when the first adapter has to be stored. Until then GetAdapterMap returns null,
// which its callers must test for.
OM_object_map* CollisionManager::ProvideAdapterMap()
{
    if (OM_object_map* map = GetAdapterMap())
        return map;
    OM_object_map* map = OM_object_mapFactory::create(this);
    OM::Pattern::SetReference(this, m_tvcDataToAdapterMapAttId, map);
    return map;
}

// Looks in the manager's map alone. An adapter known just from a model's pairs is found by
// UpdateDefaultCollisionModels but not here.
TVCDataCollisionElementAdapter* CollisionManager::FindAdapter(TVCData const* object) const
{
    OM_object_map const* map = GetAdapterMap();
    if (map == nullptr || object == nullptr)
        return nullptr;
    return OM::Pattern::FromObject<TVCDataCollisionElementAdapter>(map->find_value(object));
}

// Returns true when at least one pair was added. Pairs dropped in step 5 do not count: a run that
// removes two pairs and adds none returns false.
bool CollisionManager::UpdateDefaultCollisionModels()
{
    std::vector<DefaultCollisionModel*> const models = GetDefaultCollisionModels();

    // 1. The adapters already in use: those of the pairs, and those the manager made earlier. Without
    //    the second source an object whose pairs were all dropped would get a new adapter every run.
    auto collectAdapters = [&] {
        AdapterMap adapters;
        CollisionElementSet elements;
        for (DefaultCollisionModel const* model : models)
            model->CollectCollisionElements(elements);
        for (CollisionElement* element : elements) {
            if (!element->IsOfClass(TVCDataCollisionElementAdapterClassId))
                continue;
            auto* adapter = static_cast<TVCDataCollisionElementAdapter*>(element);
            // Assignment here and emplace below give the pairs' adapters precedence: if a pair
            // uses adapter A for an object and the map holds B, A is kept, so new pairs share the
            // element of the existing ones. Adapters without a target have no key and are passed
            // over.
            if (TVCData const* target = adapter->GetTarget())
                adapters[target] = adapter;
        }
        if (OM_object_map const* map = GetAdapterMap()) {
            for (auto const& [key, value] : map->ask_entries()) {
                auto* adapter = OM::Pattern::FromObject<TVCDataCollisionElementAdapter>(value);
                if (TVCData const* target = adapter->GetTarget())
                    adapters.emplace(target, adapter);
            }
        }
        return adapters;
    };
    AdapterMap adapters = collectAdapters();

    // 2. The press-line objects, in tag order rather than address order, so that the orientation of each
    //    pair and the order of the pairs are the same on every run and after a reload.
    std::vector<TVCData*> objects;
    // Without a root the object list stays empty and step 3 adds nothing, but step 5 still cleans
    // the models.
    if (PressModelRoot* root = GetPressModelRoot()) {
        std::set<TVCData*> const all = Util::CollectAllTVCData(root);
        objects.assign(all.begin(), all.end());
        std::sort(objects.begin(), objects.end(), Detail::ByTag{});
    }
    // An object without geometry could only give pairs that step 5 drops again; it is left out, so that
    // such an object neither makes pairs that are deleted in the same run nor reports a change each time.
    std::vector<char> hasGeometry(objects.size());
    // Asked once per object here, because the answer is needed for many pairs. The flags run
    // parallel to the objects, index for index.
    for (std::size_t i = 0; i < objects.size(); ++i)
        hasGeometry[i] = !objects[i]->GetAssociatedGeometry(true).empty();

    auto adapterOf = [&](TVCData* object) {
        auto found = adapters.find(object);
        if (found != adapters.end())
            return found->second;
        // An adapter is made just when a rule has accepted a pair, so objects matched by no rule
        // get none. It is entered in the local map for the remaining pairs of this run and in the
        // manager's map for later runs.
        TVCDataCollisionElementAdapter* adapter = TVCDataCollisionElementAdapterFactory::Create(object);
        adapters.emplace(object, adapter);
        ProvideAdapterMap()->insert(object, adapter);
        return adapter;
    };

    // 3. Every ordered pair of different objects against every model; the duplicate test of
    //    AddCollisionPair lets the first qualifying order win. Only the partners that a rule can give an
    //    object are tried, in the same order as a walk over every pair.
    std::vector<ICollisionClassificator const*> const classified(objects.begin(), objects.end());
    // The qualifier is addressed by position: m in models, i and j in the sorted objects. The
    // three lists must therefore keep their order and length while it is in use.
    DefaultCollisionPairQualifier const qualifier(models, classified, hasGeometry);
    bool added = false;
    // One record per model, kept through all the loops, because the same two objects may already
    // be paired in one model and not in another.
    std::vector<CollisionModel::KnownPairs> known(models.size());
    std::vector<std::size_t> partners;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (!hasGeometry[i])
            continue;
        qualifier.CandidatesOf(i, partners);
        for (std::size_t j : partners) {
            TVCData* a = objects[i];
            TVCData* b = objects[j];
            for (std::size_t m = 0; m < models.size(); ++m) {
                // A rule may accept one order and not the other. With objects of tags 10 and 20 at
                // positions 0 and 1, (0, 1) is tried first; if accepted, 10 is the pair's first
                // element and (1, 0) later counts as a duplicate. If just (1, 0) is accepted, 20
                // comes first.
                CollisionPairFilter const* rule = qualifier.RuleFor(m, i, j);
                if (rule == nullptr)
                    continue;
                // The call must stand left of the ||. The other way round, the first added pair
                // would set the flag and short-circuit the calls for the rest, leaving them out of
                // the models.
                added = models[m]->AddCollisionPair(adapterOf(a), adapterOf(b), rule->GetClearance(), known[m]) || added;
            }
        }
    }

    // 4. Mount-point signals switch the adapters of their mount points. The adapter takes the signal's
    //    state when it is connected: the state is transient on the adapter and stored on the signal, so
    //    after a load the adapter would otherwise count as enabled until the signal next switches.
    PressModelRoot* root = GetPressModelRoot();
    PART_part* part = root ? PART_ask_part_of_object_p(root) : nullptr;
    if (part != nullptr && SimulationSetup::HasInstance(*part)) {
        if (SignalHolderManager* holders = SimulationSetup::GetInstance(*part)->GetSignalHolderManager()) {
            AdapterMap const current = collectAdapters();
            // Keyed again by the plain object pointer, so that a holder's mount point can be
            // looked up without being a TVCData pointer. Address order does no harm, as this map
            // is searched and never walked.
            std::map<OM::Object const*, TVCDataCollisionElementAdapter*> byTarget;
            for (auto const& [target, adapter] : current)
                byTarget[target] = adapter;
            for (MountPointSignalHolder* holder : holders->GetMountPointSignalHolder()) {
                auto found = byTarget.find(holder->GetMountPoint());
                // A holder without a mount point, or whose mount point has no adapter because it
                // is in no pair and was given none earlier, has nothing to switch.
                if (holder->GetMountPoint() == nullptr || found == byTarget.end())
                    continue;
                holder->AddObserver(found->second);
                // A holder without a signal is still connected; its adapter keeps the enabled
                // state it has.
                if (SignalRecord const* signal = holder->GetSignal())
                    found->second->SetSystemEnabled(signal->GetState());
            }
        }
    }

    // 5. Pairs whose elements lost their target or geometry go.
    for (DefaultCollisionModel* model : models) {
        // Runs after the additions, so it checks the pairs of this run as well as the older ones.
        // Every default model is logged for update, whether or not its pairs changed.
        model->RemoveInvalidCollisionPairs();
        UPDATE_log_object_to_update(model);
    }
    return added;
}

OM::UpdateResult CollisionManager::update()
{
    (void)OM::TaggedObject::update();
    // The count is 1 or 0 for whether pairs were added, not the number of pairs.
    return OM::UpdateResult{UpdateDefaultCollisionModels() ? 1u : 0u, 0xFFFF};
}

}  // namespace Velk::Tarvic

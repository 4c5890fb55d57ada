#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"

#include "tarvicmod/kinematic/ind/Tarvic_KinematicCast.hpp"

#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectMap.hpp"
#include "om/Velk_SessionHooks.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Velk::Tarvic {

namespace {

const bool g_messagesRegistered = [] {
    ERROR_register_message(TVC_MOVE_NOT_A_HOST_COMPONENT, "The component or its new parent is not a host kinematic component.");
    ERROR_register_message(TVC_MOVE_HOST_COMPONENT_MISSING, "The component, its new parent or the kinematic root has no host component.");
    ERROR_register_message(TVC_MOVE_ATTACH_REFUSED, "The host kinematics refused to attach the component to its new parent.");
    return true;
}();

// The axis names of the last map a model was given, in its order, and their degrees of freedom under the
// model's root, by the model's tag, for as long as the host structure stays.
struct AxisBinding {
    // A name of 8 to 16 bytes is wholly covered by its first eight and its last eight bytes: such a
    // name is compared by its size and those two words, read when bound, without reaching the kept copy.
    struct Entry {
        std::size_t size = 0;
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        QV_KIM_degof* degof = nullptr;
    };
    QV_KIM_component const* root = nullptr;
    std::vector<std::string> names;
    std::vector<Entry> entries;  // aligned with names
};

std::uint64_t Word(char const* at)
{
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

bool CoveredByTwoWords(std::size_t size)
{
    return size >= 8 && size <= 16;
}

QV_KIM_structure_cache<tag_t, AxisBinding>& Bindings()
{
    static QV_KIM_structure_cache<tag_t, AxisBinding> bindings;
    return bindings;
}

// The adapter of each model's root component last handed out, by the model's tag, for the session (tags
// are reused after a new one): it serves while the model has that root and the adapter lives (its tag
// still names it), so that a walk of the model after an adapter cache reset does not fill the cache for
// its first component.
struct RootAdapter {
    QV_KIM_component const* root = nullptr;
    QVKimComponent* adapter = nullptr;
    tag_t tag = 0;
};

std::unordered_map<tag_t, RootAdapter>& RootAdapters()
{
    static std::unordered_map<tag_t, RootAdapter> adapters;
    return adapters;
}

OM::Internal::SessionResetHook const s_forgetRootAdapters([] { RootAdapters().clear(); });

// The binding the last map was handed by, with the model, its kinematics main and the structure stamp
// it was found under: while all three are the same, so are the root and the binding's place in the
// table (the table only drops its entries when the stamp moves).
struct LastBinding {
    QVKimModel const* model = nullptr;
    OM::Object const* kinematicMain = nullptr;
    std::uint64_t stamp = 0;
    AxisBinding* binding = nullptr;
};
LastBinding g_lastBinding;

// Whether the two names hold the same bytes: eight at a time (the last eight overlapping), without the
// call a library compare makes for the short names axes have.
bool SameName(std::string const& a, std::string const& b)
{
    std::size_t const size = a.size();
    if (size != b.size())
        return false;
    char const* x = a.data();
    char const* y = b.data();
    if (size < 8)
        return std::equal(x, x + size, y);
    for (std::size_t at = 0; at + 8 < size; at += 8)
        if (Word(x + at) != Word(y + at))
            return false;
    return Word(x + size - 8) == Word(y + size - 8);
}

// The values handed to the degrees of freedom of the binding, when the map has the binding's names in
// its order; false (some perhaps handed) when it has not.
inline bool SetBoundValues(AxisBinding const& binding, AxisValueMap const& values)
{
    std::size_t const count = binding.entries.size();
    if (count != values.size())
        return false;
    // The entries counted off rather than walked to the end: the step past the last one is not taken.
    auto entry = values.begin();
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0)
            ++entry;
        AxisBinding::Entry const& bound = binding.entries[i];
        std::string const& name = entry->first.utf8();
        std::size_t const size = name.size();
        if (size != bound.size)
            return false;
        if (CoveredByTwoWords(size)) {
            if (Word(name.data()) != bound.head || Word(name.data() + size - 8) != bound.tail)
                return false;
        } else if (!SameName(name, binding.names[i])) {
            return false;
        }
        if (QV_KIM_degof* degof = bound.degof)
            degof->SetValue(entry->second);
    }
    return true;
}

}  // namespace

VELK_OM_REGISTER(QVKimModel, "Velk::Tarvic::QVKimModel", 1000, 0x0, "Velk::Tarvic::KinematicModel",
                 "Velk::Tarvic::QVKimModel", 1, VELK_OM_SIZE(QVKimModel), 409306371u,
    VELK_OM_ATT(QVKimModel, m_kinematicMain, 1001, 0x804000, 0x4, 0x10000, "Velk::SIM_KIM_main", nullptr),
    // Transient: empty after a load, made again on first use.
    VELK_OM_ATT(QVKimModel, m_adapterCache, 0x80000000, 0x804001, 0x4, 0x10000, "Velk::OM_object_map", nullptr));

// ---------------------------------------------------------------------------------------------------
// Traversals

QVKimComponent* QVKimModel::GetRootAdapter() const
{
    QV_KIM_component* root = GetKimRootComponent();
    if (root == nullptr)
        return nullptr;
    RootAdapter& known = RootAdapters()[GetTag()];
    if (known.root == root && known.adapter != nullptr && OM::TagToPointer(known.tag) == known.adapter)
        return known.adapter;
    QVKimComponent* component = GetComponentAdapter(root);
    if (ERROR_NEVER(component == nullptr))
        return nullptr;
    known = {root, component, component->GetTag()};
    return component;
}

void QVKimModel::Traverse(KinematicComponentPlacementFunction const& visit) const
{
    if (QVKimComponent* root = GetRootAdapter())
        root->Traverse(visit);
}

void QVKimModel::TraverseConst(KinematicComponentPlacementFunctionConst const& visit) const
{
    if (QVKimComponent* root = GetRootAdapter())
        root->TraverseConst(visit);
}

void QVKimModel::TraverseOnly(KinematicComponentFunction const& visit) const
{
    if (QVKimComponent* root = GetRootAdapter())
        root->TraverseOnly(visit);
}

void QVKimModel::TraverseOnlyConst(KinematicComponentFunctionConst const& visit) const
{
    if (QVKimComponent* root = GetRootAdapter())
        root->TraverseOnlyConst(visit);
}

// ---------------------------------------------------------------------------------------------------
// Axes

void QVKimModel::ResetValuators()
{
    if (QV_KIM_component* root = GetKimRootComponent())
        root->ResetValuators();
}

void QVKimModel::DeleteValuators()
{
    if (QV_KIM_component* root = GetKimRootComponent())
        root->DeleteValuators();
}

void QVKimModel::SetAxesValues(AxisValueMap const& values)
{
    // Each axis gets its own entry's value, in the map's order; a name no axis carries is skipped without
    // a message. A map with the names of the last one, in the same order, under the same structure (the
    // usual step) takes the degrees of freedom those names were bound to.
    // (An empty map sets nothing either way.)
    std::uint64_t const stamp = QV_KIM_ask_structure_stamp();
    if (g_lastBinding.model == this && g_lastBinding.kinematicMain == m_kinematicMain &&
        g_lastBinding.stamp == stamp && SetBoundValues(*g_lastBinding.binding, values))
        return;
    BindAxesValues(values, stamp);
}

[[gnu::noinline]] void QVKimModel::BindAxesValues(AxisValueMap const& values, std::uint64_t stamp)
{
    QV_KIM_component* root = GetKimRootComponent();
    if (root == nullptr || values.empty())
        return;
    AxisBinding& binding = Bindings().At(GetTag());
    g_lastBinding = {this, m_kinematicMain, stamp, &binding};
    if (binding.root == root && SetBoundValues(binding, values))
        return;
    // One search finds the degrees of freedom of every name.
    std::vector<std::string_view> names;
    names.reserve(values.size());
    for (auto const& entry : values)
        names.emplace_back(entry.first.utf8());
    binding.root = root;
    std::vector<QV_KIM_degof*> const degofs = root->FindDegofsByName(names);
    binding.names.assign(names.begin(), names.end());
    binding.entries.clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string const& name = binding.names[i];
        AxisBinding::Entry& bound = binding.entries.emplace_back();
        bound.size = name.size();
        if (CoveredByTwoWords(name.size())) {
            bound.head = Word(name.data());
            bound.tail = Word(name.data() + name.size() - 8);
        }
        bound.degof = degofs[i];
    }
    std::size_t i = 0;
    for (auto const& entry : values) {
        if (QV_KIM_degof* degof = degofs[i++])
            degof->SetValue(entry.second);
    }
}

void QVKimModel::SetAxisValue(UString const& name, double value)
{
    QV_KIM_component* root = GetKimRootComponent();
    if (root == nullptr)
        return;
    if (QV_KIM_degof* degof = root->FindDegofByName(name.utf8_str()))
        degof->SetValue(value);
}

KinematicComponent* QVKimModel::SearchComponentByAxisName(UString const& name) const
{
    QV_KIM_component* root = GetKimRootComponent();
    if (root == nullptr)
        return nullptr;
    QV_KIM_component* found = nullptr;
    root->FindComponentByAxisName(name.utf8_str(), &found);
    return GetComponentAdapter(found);
}

// ---------------------------------------------------------------------------------------------------
// Names and structure

KinematicComponentNameCheckType QVKimModel::CheckIfValidComponentName(UString const& name)
{
    int const verdict = QV_KIM_name_validate(name);
    if (verdict >= 0 && verdict <= 5)
        return static_cast<KinematicComponentNameCheckType>(verdict);
    return KINEMATIC_NAME_UNKNOWN_VERDICT;
}

UString QVKimModel::GenerateUniqueComponentName(UString const& prefix)
{
    SIM_KIM_main* kinematicMain = GetKinematicMain();
    if (ERROR_NEVER(kinematicMain == nullptr))
        return {};
    SIM_KIM* kim = kinematicMain->GetKim();
    if (ERROR_NEVER(kim == nullptr))
        return {};
    UString name;
    QV_KIM_create_default_comp_name(kim, nullptr, prefix, name);
    return name;
}

KinematicComponent* QVKimModel::CreateKinematicComponent()
{
    SIM_KIM_main* kinematicMain = GetKinematicMain();
    if (ERROR_NEVER(kinematicMain == nullptr))
        return nullptr;
    SIM_KIM* kim = kinematicMain->GetKim();
    if (ERROR_NEVER(kim == nullptr))
        return nullptr;
    QV_KIM_component* newComponent = QV_KIM_componentFactory::object(GetTag(), false);
    if (ERROR_NEVER(newComponent == nullptr))
        return nullptr;
    // The kinematics owns the component from the start, so that it goes with the kinematics even if it
    // is never placed, and so that the next default name already sees this one.
    kim->AdoptComponent(newComponent);
    UString name;
    QV_KIM_create_default_comp_name(kim, newComponent, "TVC_", name);
    newComponent->SetName(name);
    QVKimComponent* adapter = QVKimComponentFactory::Instance(*this, *newComponent);
    ResetAdapterCache();
    return adapter;
}

void QVKimModel::MoveKinematicComponent(KinematicComponent& component, KinematicComponent& newParent)
{
    if (!IsObjectOfClass(&component, QVKimComponent::ThisClassId) || !IsObjectOfClass(&newParent, QVKimComponent::ThisClassId))
        VELK_RAISE(TVC_MOVE_NOT_A_HOST_COMPONENT, "Component %u or new parent %u is not a host component adapter",
                   component.GetTag(), newParent.GetTag());
    QV_KIM_component* childHost = static_cast<QVKimComponent&>(component).GetKimComponent();
    QV_KIM_component* parentHost = static_cast<QVKimComponent&>(newParent).GetKimComponent();
    QV_KIM_component* root = GetKimRootComponent();
    if (childHost == nullptr || parentHost == nullptr || root == nullptr)
        VELK_RAISE(TVC_MOVE_HOST_COMPONENT_MISSING, "Component %u, new parent %u or the root has no host component",
                   component.GetTag(), newParent.GetTag());
    // A parent that is the component itself or lies below it would make a cycle. Refuse it before
    // anything moves, so the component keeps its place.
    if (childHost->IsAncestorOf(parentHost))
        VELK_RAISE(TVC_MOVE_ATTACH_REFUSED, "Component \"%s\" cannot hang under \"%s\", which lies below it",
                   childHost->GetNameUtf8().c_str(), parentHost->GetNameUtf8().c_str());

    QV_KIM_component* const oldParent = childHost->GetParent();
    int oldPosition = 0;
    if (oldParent != nullptr)
        while (oldPosition < oldParent->AskChildCount() && oldParent->AskChild(oldPosition) != childHost)
            ++oldPosition;
    root->DetachComponent(childHost);
    int const result = parentHost->AttachChild(childHost, 0, 0);
    if (result != 0) {
        // Put the component back where it hung rather than leave it (and all below it) out of the model.
        if (oldParent != nullptr)
            oldParent->AttachChildAt(childHost, oldPosition);
        VELK_RAISE(TVC_MOVE_ATTACH_REFUSED, "The host refused to attach \"%s\" to \"%s\" (%d)",
                   childHost->GetNameUtf8().c_str(), parentHost->GetNameUtf8().c_str(), result);
    }
}

KinematicComponent* QVKimModel::GetRootComponent() const
{
    return GetComponentAdapter(GetKimRootComponent());
}

// ---------------------------------------------------------------------------------------------------
// Adapters

SIM_KIM_main* QVKimModel::GetKinematicMain() const
{
    return IsObjectOfClass(m_kinematicMain, SIM_KIM_mainClassId)
               ? static_cast<SIM_KIM_main*>(m_kinematicMain)
               : nullptr;
}

QVKimComponent* QVKimModel::GetComponentAdapter(QV_KIM_component* component) const
{
    if (component == nullptr)
        return nullptr;
    OM_object_map* cache = GetAdapterCache();
    if (OM::Object* cached = cache->find_value(component); IsObjectOfClass(cached, QVKimComponent::ThisClassId))
        return static_cast<QVKimComponent*>(cached);
    // A miss while the cache holds fewer entries than the model has adapters (after a reset, or a load):
    // enter every adapter at once, so that the traversal that follows a reset costs one pass over the
    // adapters and not one per component.
    auto const adapters = GetKinematicComponentsRange();
    if (static_cast<std::size_t>(cache->ask_count()) < adapters.size()) {
        std::vector<std::pair<OM::Object*, OM::Object*>> entries;
        entries.reserve(adapters.size());
        for (KinematicComponent* candidate : adapters)
            if (IsObjectOfClass(candidate, QVKimComponent::ThisClassId))
                if (QV_KIM_component* host = static_cast<QVKimComponent*>(candidate)->GetKimComponent())
                    entries.emplace_back(host, candidate);
        cache->insert_all(entries);
        if (OM::Object* cached = cache->find_value(component); IsObjectOfClass(cached, QVKimComponent::ThisClassId))
            return static_cast<QVKimComponent*>(cached);
    }
    QVKimComponent* adapter = QVKimComponentFactory::Instance(*const_cast<QVKimModel*>(this), *component);
    cache->set_value(component, adapter);
    return adapter;
}

void QVKimModel::ResetAdapterCache()
{
    GetAdapterCache()->remove_all();
}

std::uint64_t QVKimModel::AskAdapterCacheStamp() const
{
    OM_object_map const* cache = GetAdapterCacheInternal();
    return cache != nullptr ? cache->ask_change_stamp() : 0;
}

OM_object_map* QVKimModel::GetAdapterCache() const
{
    OM_object_map* cache = GetAdapterCacheInternal();
    if (cache == nullptr) {
        cache = OM_object_mapFactory::create(const_cast<QVKimModel*>(this));
        SetAdapterCache(cache);
    }
    return cache;
}

OM_object_map* QVKimModel::GetAdapterCacheInternal() const
{
    return IsObjectOfClass(m_adapterCache, OM_object_mapClassId)
               ? static_cast<OM_object_map*>(m_adapterCache)
               : nullptr;
}

void QVKimModel::SetAdapterCache(OM_object_map* cache) const
{
    OM::SetReferencedObject(const_cast<QVKimModel*>(this), m_adapterCacheAttId, cache);
}

void QVKimModel::SetKinematicMain(SIM_KIM_main* main)
{
    OM::SetReferencedObject(this, m_kinematicMainAttId, main);
}

QV_KIM_component* QVKimModel::GetKimRootComponent() const
{
    SIM_KIM_main* jobKimMain = GetKinematicMain();
    if (ERROR_NEVER(jobKimMain == nullptr))
        return nullptr;
    SIM_KIM* jobKim = jobKimMain->GetKim();
    if (ERROR_NEVER(jobKim == nullptr))
        return nullptr;
    return jobKim->AskRootComponent(0);
}

// ---------------------------------------------------------------------------------------------------
// Initialisers

void QVKimModel::InitInstance(PART_part const& part)
{
    PART_part* owner = OM::TagCast<PART_part>(part.GetTag());
    init_object(owner);
    SIM_KIM_main* main = SIM_KIM_mainFactory::object(GetTag(), false);
    SetKinematicMain(main);
    SIM_KIM* kim = SIM_KIMFactory::object(GetTag(), false);
    main->SetKim(kim);
    kim->SetName("NO_NAME");
    QV_KIM_component* root = QV_KIM_componentFactory::object(GetTag(), false);
    kim->SetRootComponent(0, root);
}

void QVKimModel::InitCreateFromSIMKIM(SIM_KIM_main& main)
{
    init_object(&main);
    SetKinematicMain(&main);
}

void QVKimModel::InitCloneFromSIMKIM(void* owner, SIM_KIM_main& source, unsigned instance)
{
    init_object(static_cast<OM::Object*>(owner));
    SIM_KIM_main* main = SIM_KIM_mainFactory::object(GetTag(), false);
    main->init_from_part(source, instance);
    SetKinematicMain(main);
}

}  // namespace Velk::Tarvic

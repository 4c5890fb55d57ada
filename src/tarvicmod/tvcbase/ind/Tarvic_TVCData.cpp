// The press-line object base: registration, classification names, observers, traversal, deletion.
// What reaches into the host kinematics lives in Tarvic_TVCDataKinematics.cpp.
#include "tarvicmod/tvcbase/ind/Tarvic_TVCData.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Error.hpp"
#include "update/Velk_Update.hpp"

#include <array>
#include <set>

namespace Velk::Tarvic {

// The nine data members are listed in declaration order with ids 1001 to 1009. The setters in the
// header name a member by its AttId when they change it, so a member that goes through them needs
// an entry here.
VELK_OM_REGISTER(TVCData, "Velk::Tarvic::TVCData", 1000, 0x1, "Velk::QV_storable_entity", "Velk::Tarvic::TVCData", 4,
                 nullptr, 1540490262u,
                 VELK_OM_ATT(TVCData, m_version, 1001, 0x0, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(TVCData, m_interimData, 1002, 0x10200, 0xffff0004, 0x10000,
                             "Velk::MORVEN_GENERIC_ENTITY", nullptr),
                 VELK_OM_ATT(TVCData, m_classificationBits, 1003, 0x0, 0x16, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(TVCData, m_userDescription, 1004, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(TVCData, m_outOfDate, 1005, 0x0, 0x0, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(TVCData, m_updateNotifiers, 1006, 0x604200, 0xffff0009, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(TVCData, m_kinematicComponent, 1007, 0x604000, 0x4, 0x10000,
                             "Velk::Tarvic::KinematicComponent", nullptr),
                 VELK_OM_ATT(TVCData, m_geometryChangedObservers, 1008, 0x404000, 0x12, 0x10000, "Velk::OM::Object",
                             nullptr),
                 VELK_OM_ATT(TVCData, m_displayName, 1009, 0x10000200, 0x10, 0x0, nullptr, nullptr));

namespace {

// Writing uses the first 22 entries; the last two stay empty, so "TVC_PSP_IN" and "TVC_PSP_OUT" are never
// written onto a host component. Reading compares with kReadNames, which has all 24.
constexpr std::array<std::string_view, 24> kWrittenNames{
    "TVC_SYS", "TVC_IFC", "TVC_PART", "TVC_DIE", "TVC_TOOL", "TVC_LD",  "TVC_UD",  "TVC_LC",
    "TVC_UC",  "TVC_ADJ", "TVC_CON",  "TVC_COMP", "TVC_DSP", "TVC_DST", "TVC_PSP", "TVC_INP",
    "TVC_INT", "TVC_PRP", "TVC_PRT",  "TVC_TFP", "TVC_TFT",  "TVC_OPER", "",       ""};
// The index in the table is the bit number, so the order must match the constants in
// Classification: "TVC_PSP_IN" at index 22 gives 0x400000, the value of PSP_IN. Moving an entry
// would give masks already stored another meaning.
constexpr std::array<std::string_view, 24> kReadNames{
    "TVC_SYS", "TVC_IFC", "TVC_PART", "TVC_DIE", "TVC_TOOL", "TVC_LD",  "TVC_UD",  "TVC_LC",
    "TVC_UC",  "TVC_ADJ", "TVC_CON",  "TVC_COMP", "TVC_DSP", "TVC_DST", "TVC_PSP", "TVC_INP",
    "TVC_INT", "TVC_PRP", "TVC_PRT",  "TVC_TFP", "TVC_TFT",  "TVC_OPER", "TVC_PSP_IN", "TVC_PSP_OUT"};

}  // namespace

void TVCData::GetClassificationStrings(std::uint64_t mask, std::vector<UString>& names)
{
    names.clear();
    // Stops at bit 21, so the two empty entries are never reached. Mask 0x400005 gives "TVC_SYS"
    // and "TVC_PART"; its bit 22 adds nothing.
    for (int bit = 0; bit < Classification::WrittenBitCount; ++bit) {
        if (mask & (std::uint64_t{1} << bit))
            names.emplace_back(kWrittenNames[bit]);
    }
}

std::uint64_t TVCData::GetClassificationBit(std::string_view name)
{
    for (std::size_t bit = 0; bit < kReadNames.size(); ++bit) {
        if (kReadNames[bit] == name)
            return std::uint64_t{1} << bit;
    }
    return 0;
}

std::string_view TVCData::GetClassificationName(int bit)
{
    // Checked before the table is indexed, so -1 or 24 gives an empty view instead of a read
    // outside the array. SetClassificationsInKimComp skips empty names.
    if (bit < 0 || bit >= static_cast<int>(kWrittenNames.size()))
        return {};
    return kWrittenNames[bit];
}

void TVCData::InitCreate(tag_t part)
{
    init_object(OM::TagToPointer(part));
    // The call is virtual and picks the mask of the concrete class; a class without an override
    // raises here. The bits are stored directly, since no host component is bound yet that could
    // carry user classes.
    SetClassificationBits(GetDefaultClassifications());
    SetKinematicComponent(nullptr);
}

std::uint64_t TVCData::GetDefaultClassifications() const
{
    VELK_OM_ABSTRACT_METHOD(TVCData, GetDefaultClassifications);
}

void TVCData::AskSlavesCascade(std::vector<TVCData*>&) const {}

std::vector<TVCData*> TVCData::GetChildren() const
{
    return {};
}

// Handles this object alone. RemoveAndDelete takes care of the slaves and the host component and
// calls this as its last step.
void TVCData::DeleteMeCascade()
{
    SetUpdateNotifiersLength(0);
    UPDATE_log_object_to_delete(this);
}

// The result of the base update is dropped, so a change is reported whatever the base returned.
OM::UpdateResult TVCData::update()
{
    (void)TVCDataHostBase::update();
    SetOutOfDate(true);
    return OM::UpdateResult{1, 0xFFFF};
}

void TVCData::AddGeometryChangedObserver(IGeometryChangedObserver const* observer)
{
    if (observer == nullptr)
        return;
    // The link goes to the object behind the interface, because the link set holds objects and not
    // interface pointers. OnKinematicGeometryChanged asks that object for the interface again.
    OM::Object const* allowedObserver = observer->GetBaseOMObject();
    if (ERROR_ALWAYS(allowedObserver != nullptr))
        return;
    OM::Pattern::AddLink(this, m_geometryChangedObserversAttId, allowedObserver);
}

void TVCData::RemoveGeometryChangedObserver(IGeometryChangedObserver const* observer)
{
    if (observer == nullptr)
        return;
    // An observer without an object is passed over silently here: AddGeometryChangedObserver
    // refuses such a one, so there is no link to remove.
    if (OM::Object const* object = observer->GetBaseOMObject())
        OM::Pattern::RemoveLink(this, m_geometryChangedObserversAttId, object);
}

void TVCData::OnKinematicGeometryChanged()
{
    // A snapshot by tag: an observer may unlink itself or others, or delete an object, while it is told.
    std::vector<tag_t> observers;
    for (OM::Object* object : GetGeometryChangedObserversRange())
        observers.push_back(object->GetOMTag());
    for (tag_t tag : observers) {
        // Each tag is resolved just before its call, so no pointer is kept across another
        // observer's call. An observer that is unlinked during the round but still exists is told
        // all the same.
        OM::Object* object = OM::TagToPointer(tag);
        if (auto* face = OM::Pattern::GetInterface<IGeometryChangedObserver>(object))
            face->OnGeometryChanged();
    }
}

void TVCData::Traverse(std::function<bool(TVCData*)> const& visit)
{
    std::set<TVCData const*> visited;
    std::vector<TVCData*> pending{this};
    while (!pending.empty()) {
        TVCData* object = pending.back();
        pending.pop_back();
        // Marked before visit runs, so an object that is reached twice or through a cycle is
        // visited once, even if visit returned false the first time.
        if (object == nullptr || !visited.insert(object).second)
            continue;
        if (!visit(object))
            continue;
        // Asked only after visit has returned, so changes that visit makes to the children count.
        // It also means that visit must not destroy an object for which it returns true.
        std::vector<TVCData*> children = object->GetChildren();
        // Pushed in reverse, so that the first child is visited next and the walk stays pre-order.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

// Appends to slaves without clearing it, and never adds this object. With direct slaves A and B,
// where A names B and this object as its own slaves, the result is A, B: the second B and this
// object are dropped by the seen set.
void TVCData::CollectSlavesOnce(std::vector<TVCData*>& slaves) const
{
    // Slaves of slaves, each once: a slave that names an object already collected (or this one) would
    // otherwise make the walk endless.
    std::set<TVCData const*> seen{this};
    std::vector<TVCData*> direct;
    AskSlavesCascade(direct);
    std::vector<TVCData*> pending(direct.rbegin(), direct.rend());
    while (!pending.empty()) {
        TVCData* slave = pending.back();
        pending.pop_back();
        if (slave == nullptr || !seen.insert(slave).second)
            continue;
        slaves.push_back(slave);
        std::vector<TVCData*> further;
        slave->AskSlavesCascade(further);
        pending.insert(pending.end(), further.rbegin(), further.rend());
    }
}

}  // namespace Velk::Tarvic

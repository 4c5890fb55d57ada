/*
 * Registers the registry of signals and axis control columns, filters its lists by scope and
 * empties it. The filters work on vectors built from the links, so they leave the registry
 * untouched. Reset is the one operation here that deletes the items themselves.
 */
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"

#include "system/Velk_Memory.hpp"
#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"
#include "update/Velk_Update.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(ControlItemManager, "Velk::Tarvic::ControlItemManager", 100, 0x0, "Velk::OM::VersionedObject",
                 "Velk::Tarvic::ControlItemManager", 1, VELK_OM_SIZE(ControlItemManager), 2454425229u,
                 VELK_OM_ATT(ControlItemManager, m_signals, 101, 0xc04000, 0x12, 0x10000, "Velk::Tarvic::SignalRecordImpl", nullptr),
                 VELK_OM_ATT(ControlItemManager, m_axisControlColumns, 102, 0xc04000, 0x12, 0x10000,
                             "Velk::Tarvic::AxisControlColumn", nullptr));

namespace {

// Takes the list by value, so erasing shortens this copy and not the link set; the remaining items
// keep their link order.
template <class Item, class IsExternal>
std::vector<Item*> Filtered(std::vector<Item*> items, int scope, IsExternal&& isExternal)
{
    // The All scope and any unknown number both end here with the full list.
    if (scope != KR_TARVIC_CONTROL_ITEM_MANAGER_scope_Internal && scope != KR_TARVIC_CONTROL_ITEM_MANAGER_scope_External)
        return items;
    bool const wantExternal = scope == KR_TARVIC_CONTROL_ITEM_MANAGER_scope_External;
    // For the External scope wantExternal is true, so an item whose flag is false differs and is
    // erased; for Internal the comparison drops the flagged ones.
    std::erase_if(items, [&](Item* item) { return isExternal(*item) != wantExternal; });
    return items;
}

}  // namespace

std::vector<AxisControlColumn*> ControlItemManager::GetAxisControlColumnsFiltered(int scope) const
{
    return Filtered(GetAxisControlColumns(), scope, [](AxisControlColumn const& column) { return column.IsExternal(); });
}

std::vector<SignalRecordImpl*> ControlItemManager::GetSignalsFiltered(int scope) const
{
    // Through the signal's virtual IsExternal, as every signal answers it.
    return Filtered(GetSignals(), scope, [](SignalRecord const& signal) { return signal.IsExternal(); });
}

void ControlItemManager::Reset()
{
    // Logging has to come before ClearSignals: the links are the source of this list, and once
    // they are gone there would be nothing left to log. The columns follow the same order.
    for (SignalRecordImpl* signal : GetSignals())
        UPDATE_log_object_to_delete(signal);
    ClearSignals();
    for (AxisControlColumn* column : GetAxisControlColumns())
        UPDATE_log_object_to_delete(column);
    ClearAxisControlColumns();
    // Run once, after both lists are logged and unlinked, so a single update covers signals and
    // columns together.
    UPDATE_do_update();
}

char* ControlItemManager::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.ControlItemManager");
}

ControlItemManager* ControlItemManagerFactory::Create(OM::Object const* owner)
{
    return Detail::CreateInOwnerPart<ControlItemManager>(owner, [](ControlItemManager&) {});
}

}  // namespace Velk::Tarvic

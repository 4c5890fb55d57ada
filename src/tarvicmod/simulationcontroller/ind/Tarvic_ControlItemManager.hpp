// The flat registry of every axis control column and every signal of a part, whichever unit controls
// them. Removing a link never deletes an item; only Reset does.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"

#include <vector>

/// Which items the filtered lists keep (automation name "VornOpen.Tarvic.ControlItemManager.Scope").
enum KR_TARVIC_CONTROL_ITEM_MANAGER_scope : int {
    KR_TARVIC_CONTROL_ITEM_MANAGER_scope_All = 0,
    KR_TARVIC_CONTROL_ITEM_MANAGER_scope_Internal = 1,
    KR_TARVIC_CONTROL_ITEM_MANAGER_scope_External = 2,
};

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(ControlItemManager);

class ControlItemManager : public OM::VersionedObject {
    VELK_OM_CLASS(ControlItemManager, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_signals);
    VELK_OM_ATTRIBUTE_ID(m_axisControlColumns);

    /// true when the item was not registered yet.
    bool AddAxisControlColumn(AxisControlColumn const* column) { return OM::Pattern::AddLink(this, m_axisControlColumnsAttId, column); }
    bool AddSignal(SignalRecordImpl const* signal) { return OM::Pattern::AddLink(this, m_signalsAttId, signal); }
    /// Drop every link; the items stay.
    void ClearAxisControlColumns() { OM_remove_all_links(this, m_axisControlColumnsAttId); }
    void ClearSignals() { OM_remove_all_links(this, m_signalsAttId); }

    /// In link order.
    std::vector<AxisControlColumn*> GetAxisControlColumns() const { return OM::Pattern::List<AxisControlColumn>(m_axisControlColumns); }
    std::vector<SignalRecordImpl*> GetSignals() const { return OM::Pattern::List<SignalRecordImpl>(m_signals); }
    OM::LinkSetIterator<AxisControlColumn> GetAxisControlColumnsRange() const { return OM::Pattern::Range<AxisControlColumn>(m_axisControlColumns); }
    OM::LinkSetIterator<SignalRecordImpl> GetSignalsRange() const { return OM::Pattern::Range<SignalRecordImpl>(m_signals); }

    /// Every item, in link order, for which predicate(item) holds.
    template <class Predicate>
    std::vector<AxisControlColumn*> FindAxes(Predicate&& predicate) const;
    template <class Predicate>
    std::vector<SignalRecordImpl*> FindSignals(Predicate&& predicate) const;
    /// The first such item, or null.
    template <class Predicate>
    AxisControlColumn* FindFirstAxis(Predicate&& predicate) const;
    template <class Predicate>
    SignalRecordImpl* FindFirstSignal(Predicate&& predicate) const;

    /// Internal: the items whose external flag is false; External: those whose flag is true; any other
    /// value: every item.
    std::vector<AxisControlColumn*> GetAxisControlColumnsFiltered(int scope) const;
    std::vector<SignalRecordImpl*> GetSignalsFiltered(int scope) const;

    /// Logs every signal, then every column, for deletion (in link order), drops the links and runs one
    /// host update, which deletes them (also when there is nothing to delete).
    void Reset();

    /// A new copy of "VornOpen.Tarvic.ControlItemManager", freed by the caller with SM_free.
    virtual char* ask_journal_class_name() const;

private:
    OM::LinkSet m_signals;
    OM::LinkSet m_axisControlColumns;
};

class ControlItemManagerFactory {
public:
    /// A new empty registry in the part of owner.
    static ControlItemManager* Create(OM::Object const* owner);
};

template <class Predicate>
std::vector<AxisControlColumn*> ControlItemManager::FindAxes(Predicate&& predicate) const
{
    std::vector<AxisControlColumn*> found;
    for (AxisControlColumn* column : GetAxisControlColumnsRange())
        if (predicate(column))
            found.push_back(column);
    return found;
}

template <class Predicate>
std::vector<SignalRecordImpl*> ControlItemManager::FindSignals(Predicate&& predicate) const
{
    std::vector<SignalRecordImpl*> found;
    for (SignalRecordImpl* signal : GetSignalsRange())
        if (predicate(signal))
            found.push_back(signal);
    return found;
}

template <class Predicate>
AxisControlColumn* ControlItemManager::FindFirstAxis(Predicate&& predicate) const
{
    for (AxisControlColumn* column : GetAxisControlColumnsRange())
        if (predicate(column))
            return column;
    return nullptr;
}

template <class Predicate>
SignalRecordImpl* ControlItemManager::FindFirstSignal(Predicate&& predicate) const
{
    for (SignalRecordImpl* signal : GetSignalsRange())
        if (predicate(signal))
            return signal;
    return nullptr;
}

}  // namespace Velk::Tarvic

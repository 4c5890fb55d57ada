// Collects the problem reports of an operation that goes on after a problem (motion recalculation,
// curve import, crash analysis). The caller owns the tracker and reads the reports afterwards.
#pragma once

#include "system/Velk_Memory.hpp"
#include "tarvicmod/utilities/ind/Tarvic_IErrorTrackerItem.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace Velk::Tarvic {

class ErrorTracker {
public:
    using Item = Velk::Memory::SharedPtr<IErrorTrackerItem>;

    /// Appends a report at the end; the tracker then shares its ownership.
    void Append(Item item) { m_items.push_back(std::move(item)); }

    /// The reports in the order they were appended.
    std::vector<Item> const& GetItems() const noexcept { return m_items; }
    std::size_t GetCount() const noexcept { return m_items.size(); }
    bool IsEmpty() const noexcept { return m_items.empty(); }

private:
    std::vector<Item> m_items;
};

}  // namespace Velk::Tarvic

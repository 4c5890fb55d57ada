// The host's list of builders: an ordered list that list builders fill with one builder per object they
// edit, and commit or validate entry by entry.
//
// The list owns its builders: deleting the list deletes every builder still in it (each runs its
// cascade_destroy), so a list builder that is destroyed leaves no open builder behind. A builder deleted
// on its own leaves the list. Entries may be null.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "update/Velk_Builder.hpp"

#include <vector>

namespace Velk {

VELK_OM_CLASS_ID(UICOMPKR_list);

class UICOMPKR_list : public OM::TaggedObject {
    VELK_OM_CLASS(UICOMPKR_list, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_builders);

    /// Appends builder (null allowed, kept as a null entry); the list takes it over.
    void append(KRX_BASE_BUILDER* builder);
    int ask_count() const { return m_builders.GetLength(); }
    /// Entry index (0-based), null for a null entry. @throws the index-out-of-range error outside the list.
    KRX_BASE_BUILDER* ask_nth(int index) const;
    /// Every entry in list order, null entries included.
    std::vector<KRX_BASE_BUILDER*> GetBuilders() const;

private:
    friend class UICOMPKR_listFactory;
    OM::PointerVla m_builders;
};

class UICOMPKR_listFactory {
public:
    /// A new empty list in the part (or in the part of the object) of the tag.
    static UICOMPKR_list* object(tag_t part);
};

}  // namespace Velk

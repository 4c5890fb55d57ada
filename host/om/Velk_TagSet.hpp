// A set of tags of managed objects, a managed object like the object maps (Velk_ObjectMap.hpp): logged
// for undo, saved with its part, deleted with its owner. Tags keep the order of their addition, each is
// held once, and the tag of a deleted object leaves the set.
#pragma once

#include "om/Velk_HelperObject.hpp"

#include <vector>

namespace Velk::OM {

VELK_OM_CLASS_ID(TagSet);

class TagSet : public HelperObject {
    VELK_OM_CLASS(TagSet, HelperObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_tags);

    /// Adds the tag of a live object: true when it was added (false for 0, for a tag that names no live
    /// object, and for one already in the set).
    bool AddTag(tag_t tag);
    bool RemoveTag(tag_t tag);
    bool HasTag(tag_t tag) const;
    void Clear();
    int GetCount() const { return m_tags.GetLength(); }
    /// The tags in order of addition (a copy).
    std::vector<tag_t> GetTags() const { return m_tags.values(); }
    VlaIterator<tag_t> GetTagsRange() const { return VlaIterator<tag_t>(m_tags); }

private:
    friend class TagSetFactory;
    TagVla m_tags;
};

class TagSetFactory {
public:
    /// A new, empty tag set in the part of owner, deleted with owner.
    static TagSet* object(Object* owner);
    static TagSet* object(tag_t owner) { return object(TagToPointer(owner)); }
};

}  // namespace Velk::OM

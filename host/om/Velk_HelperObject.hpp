// The base of the object manager's own helper objects: the object maps, the string map and the tag set.
//
// A helper is made for an owner. It lives in the owner's part, refers to its owner, and is deleted with
// it: an owner attribute that holds a helper need not be an owned one (the object maps are held by plain
// references, 0x804000), and a helper held only by a transient attribute would otherwise outlive its
// owner. A part file keeps a helper only while a persistent attribute of a live object refers to it, so
// that a cache held by a transient attribute (made again after every load) does not pile up in the file.
#pragma once

#include "om/Velk_PersistentClass.hpp"

namespace Velk::OM {

VELK_OM_CLASS_ID(HelperObject);

class HelperObject : public VersionedObject {
    VELK_OM_CLASS(HelperObject, VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_owner);

    /// The object the helper was made for; null when made without one (or after a load that did not
    /// bring the owner along).
    Object* GetOwner() const { return m_owner; }

    /// The owner's deletion deletes the helper.
    void on_reference_deleted(MethodicObject* referencing, AttributeId const& attribute, MethodicObject* referenced,
                              OM_deleted_ref_action_t* action) override;

    /// Whether a part file saves the helper: true while a persistent attribute of a live object other
    /// than another helper's owner reference refers to it.
    bool IsSavedWithPart() const;

protected:
    /// Binds a new helper to the part of owner (owner itself when it is a part) and refers to owner.
    void InitHelper(Object* owner);

private:
    Object* m_owner = nullptr;
};

}  // namespace Velk::OM

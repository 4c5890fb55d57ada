// The display: a headless host shows nothing, so the display calls are recorded in order, for tests
// and tools to read. Selection lists are objects of the object manager.
#pragma once

#include "geometry/Velk_Math.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "part/Velk_Part.hpp"

#include <vector>

namespace Velk {

namespace Display {

struct RecordedCall {
    enum class Kind { SetTransformation, MakeDisplayCurrent, FitView, Regenerate };
    Kind kind;
    tag_t object = 0;  // SetTransformation, Regenerate
    Math::TransformMatrix transformation;  // SetTransformation
};

/// Every display call since the last ClearRecordedCalls (or the start of the session), in order.
std::vector<RecordedCall> const& RecordedCalls();
void ClearRecordedCalls();
/// The transformation last set for an object, identity when none was set.
Math::TransformMatrix DisplayedTransformation(tag_t object);

}  // namespace Display

VELK_OM_CLASS_ID(SELECT_OBJECT_list);

/// An ordered list of selected objects, each at most once; a deleted object leaves the list.
class SELECT_OBJECT_list : public OM::VersionedObject {
    VELK_OM_CLASS(SELECT_OBJECT_list, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_objects);
    void InitCreate(PART_part* part);

    /// False when the tag is 0 or already in the list.
    bool Add(tag_t object);
    bool Remove(tag_t object);
    void Clear();
    bool Contains(tag_t object) const;
    int Size() const { return m_objects.GetLength(); }
    std::vector<tag_t> GetObjects() const { return m_objects.values(); }
    /// The objects as an array allocated with SM_alloc (null when empty), which the caller frees with
    /// SM_free.
    void AskObjects(int* count, tag_t** objects) const;

private:
    OM::TagVla m_objects;
};

class SELECT_OBJECT_listFactory {
public:
    VELK_OM_FACTORY_METHOD(SELECT_OBJECT_list, Create, InitCreate)
};

}  // namespace Velk

/// Sets the display transformation of count objects; 0.
int DISP_OBJ_set_transformation(Velk::tag_t const* objects, int count, Velk::Math::TransformMatrix const& transformation);
/// Refreshes the display; 0.
int DISP_OBJ_make_display_current();
/// Fits the view to what is shown; 0.
int DISP_fit_view();
/// Regenerates the display of an object; 0.
int DSS_REGEN_regen_object(Velk::tag_t object);

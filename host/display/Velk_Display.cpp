/*
 * Two independent parts share the display role. The DISP and DSS functions draw nothing: they
 * append an entry to one process-wide vector, which the Display functions read back and which the
 * session reset hook or ClearRecordedCalls empties. SELECT_OBJECT_list keeps tags in an array
 * attribute and changes it through object manager calls, so searches run on the plain values and
 * edits go by attribute id and index.
 */
#include "display/Velk_Display.hpp"

#include "om/Velk_SessionHooks.hpp"
#include "system/Velk_Memory.hpp"

#include <algorithm>

namespace Velk {

VELK_OM_REGISTER(SELECT_OBJECT_list, "Velk::SELECT_OBJECT_list", 0x80000001, 0x1000, "Velk::OM::VersionedObject",
                 "Velk::SELECT_OBJECT_list", 0, VELK_OM_SIZE(SELECT_OBJECT_list), 0,
                 VELK_OM_ATT(SELECT_OBJECT_list, m_objects, 0x80000000, 0x4201, 0xffff0009, 0x0, nullptr, nullptr));

namespace Display {

namespace {

// The vector is built on first use, so it exists whenever a caller or the reset hook reaches it,
// whatever the order of static initialisation.
std::vector<RecordedCall>& Calls()
{
    static std::vector<RecordedCall> calls;
    return calls;
}

const OM::Internal::SessionResetHook s_reset([] { Calls().clear(); });

}  // namespace

// This is the live vector, not a copy: a later display call may move its elements, so copy what
// must outlast one.
std::vector<RecordedCall> const& RecordedCalls()
{
    return Calls();
}

void ClearRecordedCalls()
{
    Calls().clear();
}

Math::TransformMatrix DisplayedTransformation(tag_t object)
{
    auto const& calls = Calls();
    // Searching from the newest entry makes the last setting win: after A and then B for tag 5, B
    // is returned.
    for (auto at = calls.rbegin(); at != calls.rend(); ++at)
        if (at->kind == RecordedCall::Kind::SetTransformation && at->object == object)
            return at->transformation;
    return Math::TransformMatrix::Identity();
}

}  // namespace Display

void SELECT_OBJECT_list::InitCreate(PART_part* part)
{
    init_object(part);
}

bool SELECT_OBJECT_list::Add(tag_t object)
{
    if (object == 0 || Contains(object))
        return false;
    // Writing at index GetLength() appends: a list of two gets its third tag at index 2.
    OM::Pattern::SetElement(this, m_objectsAttId, m_objects, m_objects.GetLength(), object);
    return true;
}

bool SELECT_OBJECT_list::Remove(tag_t object)
{
    auto const& values = m_objects.values();
    auto at = std::find(values.begin(), values.end(), object);
    if (at == values.end())
        return false;
    // The iterator distance is the array index, so removing 7 from {4, 7, 9} removes element 1.
    OM::RemoveArrayElement(this, m_objectsAttId, static_cast<int>(at - values.begin()));
    return true;
}

void SELECT_OBJECT_list::Clear()
{
    if (m_objects.GetLength() != 0)
        OM::Pattern::SetLength(this, m_objectsAttId, 0);
}

bool SELECT_OBJECT_list::Contains(tag_t object) const
{
    auto const& values = m_objects.values();
    return std::find(values.begin(), values.end(), object) != values.end();
}

void SELECT_OBJECT_list::AskObjects(int* count, tag_t** objects) const
{
    if (count)
        *count = m_objects.GetLength();
    if (objects == nullptr)
        return;
    *objects = nullptr;
    if (m_objects.GetLength() == 0)
        return;
    *objects = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * m_objects.size()));
    std::copy(m_objects.begin(), m_objects.end(), *objects);
}

}  // namespace Velk

using namespace Velk;

int DISP_OBJ_set_transformation(tag_t const* objects, int count, Math::TransformMatrix const& transformation)
{
    // One entry is made per object, so three tags give three entries. A null array or a count of
    // zero or less records nothing and still returns 0.
    for (int i = 0; objects && i < count; ++i)
        Display::Calls().push_back({Display::RecordedCall::Kind::SetTransformation, objects[i], transformation});
    return 0;
}

int DISP_OBJ_make_display_current()
{
    Display::Calls().push_back({Display::RecordedCall::Kind::MakeDisplayCurrent, 0, {}});
    return 0;
}

int DISP_fit_view()
{
    Display::Calls().push_back({Display::RecordedCall::Kind::FitView, 0, {}});
    return 0;
}

int DSS_REGEN_regen_object(tag_t object)
{
    Display::Calls().push_back({Display::RecordedCall::Kind::Regenerate, object, {}});
    return 0;
}

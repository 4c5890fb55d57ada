/*
 * Makes parts, finds open ones, and tracks the work part and the root part. The work part's tag
 * lives in the session, the root part's in a variable of this file that a session reset clears.
 * Both are stored as given and checked when read, so a tag that no longer names a part reads as 0.
 * The free functions at the end turn tags into typed pointers and answer a tag of the wrong kind
 * with an error number, 0 or null.
 */
#include "part/Velk_Part.hpp"

#include "om/Velk_OMInternal.hpp"
#include "om/Velk_SessionHooks.hpp"
#include "system/Velk_Memory.hpp"

#include <filesystem>

namespace Velk {

VELK_OM_REGISTER(PART_part, "Velk::PART_part", 0x80000003, 0x1000, "Velk::OM::TaggedObject", "Velk::PART_part", 0,
                 VELK_OM_SIZE(PART_part), 0,
                 VELK_OM_ATT(PART_part, m_name, 0x80000000, 0x10000201, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(PART_part, m_fileName, 0x80000001, 0x10000201, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(PART_part, m_units, 0x80000002, 0x1, 0x3, 0x0, nullptr, nullptr));

// Fills a new part's private members directly, without the OM::Pattern setters that SetName and
// SetFileName use. The file name stays empty until a save or load sets it.
struct PartAccess {
    static void Init(PART_part* part, std::string const& name, int units)
    {
        OM::Internal::Access::Text(part->m_name) = name;
        part->m_units = units;
    }
};

namespace {

tag_t g_rootPart = 0;

const OM::Internal::SessionResetHook s_resetHook([] { g_rootPart = 0; });

}  // namespace

namespace Part {

PART_part* CreatePart(std::string const& name, int units)
{
    PART_part* part = OM::Pattern::CreateObjectOf<PART_part>();
    PartAccess::Init(part, name, units);
    // A part holds itself.
    OM::Internal::Session::Get().MovePart(part, part->GetTag());
    // Asked through the getter, so a stored tag that no longer names a part counts as none and the
    // new part takes its place.
    if (Context::GetWorkPartTag() == 0)
        Context::SetWorkPart(part->GetTag());
    if (g_rootPart == 0)
        g_rootPart = part->GetTag();
    return part;
}

// ClosePart takes the last entry as the newest part, so the list must stay in creation order.
std::vector<PART_part*> OpenParts()
{
    std::vector<PART_part*> parts;
    // Each part holds itself, so a search within one part would miss the others; 0 is passed
    // instead of a part's tag.
    for (OM::Object* object : OM::ObjectsOfClass(0, PART_partClassId))
        parts.push_back(static_cast<PART_part*>(object));
    return parts;
}

PART_part* FindPartByFileName(std::string const& path)
{
    std::error_code error;
    // Both paths are normalised before they are compared, so "/dir/./a.vprt" finds a part opened
    // as "/dir/a.vprt". The file need not exist.
    auto const wanted = std::filesystem::weakly_canonical(path, error);
    for (PART_part* part : OpenParts()) {
        if (part->GetFileName().empty())
            continue;
        if (std::filesystem::weakly_canonical(part->GetFileName().utf8(), error) == wanted)
            return part;
    }
    return nullptr;
}

tag_t Context::GetWorkPartTag()
{
    tag_t const part = OM::Internal::Session::Get().workPart;
    return OM::TagToTypedPointer(part, PART_partClassId) ? part : 0;
}

// Takes the tag unchecked, since GetWorkPartTag checks it. ClosePart passes 0 when no part is left
// open.
void Context::SetWorkPart(tag_t part)
{
    OM::Internal::Session::Get().workPart = part;
}

tag_t Context::GetActiveRootPartTag()
{
    return OM::TagToTypedPointer(g_rootPart, PART_partClassId) ? g_rootPart : 0;
}

void Context::SetRootPart(tag_t part)
{
    g_rootPart = part;
}

}  // namespace Part

namespace BaseTypes {

IteratorByClass::IteratorByClass(PART_part const& part, int classId)
    : m_objects(OM::ObjectsOfClass(part.GetTag(), classId))
{
}

// Tag 0 must give an empty snapshot: passed on to ObjectsOfClass it would search beyond a single
// part, as OpenParts does.
IteratorByClass::IteratorByClass(tag_t part, int classId) : m_objects(part ? OM::ObjectsOfClass(part, classId) : std::vector<OM::Object*>{}) {}

}  // namespace BaseTypes

}  // namespace Velk

using namespace Velk;

// A null name makes a part with an empty name, and a null out pointer is allowed.
int PART_create_part(const char* name, int units, tag_t* part)
{
    PART_part* created = Part::CreatePart(name ? name : "", units);
    if (part)
        *part = created->GetTag();
    return 0;
}

tag_t PART_ask_part_of_object(tag_t object)
{
    OM::Object* found = OM::TagToPointer(object);
    return found ? found->GetOMPartTag() : 0;
}

PART_part* PART_ask_part_of_object_p(OM::Object const* object)
{
    if (object == nullptr)
        return nullptr;
    // Also null when the object belongs to no part; ClosePart relies on this to skip such
    // referencers.
    return static_cast<PART_part*>(OM::TagToTypedPointer(object->GetOMPartTag(), PART_partClassId));
}

int PART_ask_units(tag_t part, int* units)
{
    auto* found = static_cast<PART_part*>(OM::TagToTypedPointer(part, PART_partClassId));
    if (found == nullptr)
        return OM::OM_INVALID_TAG;
    if (units)
        *units = found->GetUnits();
    return 0;
}

int PART_get_stripped_part_name(tag_t part, char** name)
{
    auto* found = static_cast<PART_part*>(OM::TagToTypedPointer(part, PART_partClassId));
    if (found == nullptr || name == nullptr)
        return OM::OM_INVALID_TAG;
    *name = SM_string_copy(found->GetName().c_str());
    return 0;
}

int PART_ensure_part_fully_loaded(tag_t part)
{
    return OM::TagToTypedPointer(part, PART_partClassId) ? 0 : OM::OM_INVALID_TAG;
}

// The first argument is ignored, and a null path gives 0.
int PART_ask_part_load_condition(const char*, const char* path, char** text)
{
    int condition = 0;
    if (path != nullptr) {
        std::string const name = std::filesystem::path(path).stem().string();
        // The file itself is tried first, because an open file usually shares its own name. With
        // "/a/press.vprt" open as part "press", that path gives 1 and "/b/press.vprt" gives 2.
        if (Part::FindPartByFileName(path))
            condition = 1;
        else
            for (PART_part* part : Part::OpenParts())
                if (part->GetName().utf8() == name)
                    condition = 2;
    }
    // A copy is handed out for every condition, an empty one for 0 and 1, so the caller frees it
    // each time.
    if (text)
        *text = SM_string_copy(condition == 2 ? "A part with the same name is already open" : "");
    return condition;
}

tag_t CONTEXT_ask_work_part()
{
    return Part::Context::GetWorkPartTag();
}

tag_t CONTEXT_ask_root_part()
{
    return Part::Context::GetActiveRootPartTag();
}

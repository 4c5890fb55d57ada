// Parts: every managed object belongs to one part. A part is itself a managed object (Velk::PART_part,
// a transient host class: a part is never stored as a row of its own file), and the session keeps a
// work part, where new objects go, and a root part.
#pragma once

#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_PersistentClass.hpp"

#include <string>
#include <vector>

namespace Velk {

VELK_OM_CLASS_ID(PART_part);

class PART_part : public OM::TaggedObject {
    VELK_OM_CLASS(PART_part, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_name);
    VELK_OM_ATTRIBUTE_ID(m_fileName);
    VELK_OM_ATTRIBUTE_ID(m_units);

    /// The part's name ("press_model" for "/dir/press_model.vprt").
    UString GetName() const { return m_name.GetUString(); }
    /// The file the part was loaded from or last saved to; empty for a new part.
    UString GetFileName() const { return m_fileName.GetUString(); }
    void SetFileName(UString const& path) { OM::Pattern::SetUtf8(this, m_fileNameAttId, path); }
    void SetName(UString const& name) { OM::Pattern::SetUtf8(this, m_nameAttId, name); }
    /// 0 metric, any other value the other unit system (passed through as the caller gives it).
    int GetUnits() const { return m_units; }

private:
    friend struct PartAccess;
    OM::Utf8String m_name;
    OM::Utf8String m_fileName;
    int m_units = 0;
};

namespace Part {

/// A part that objects of another open part refer to (a component of an open assembly, among others).
inline constexpr int PART_CLOSE_IN_USE = 640210;

/// A new empty part; it becomes the work and root part when there is none.
PART_part* CreatePart(std::string const& name, int units = 0);
/// Closes the part: every object of it leaves the session and is freed, its tags and the pointers to it
/// find nothing any more, what the host and the module kept for it is forgotten, and the undo history
/// ends (OM::UnloadPart). The file is not touched: opening it again loads it from disk. When the part
/// was the work or root part, the newest part still open takes its place (none when none is).
/// @throws PART_CLOSE_IN_USE, nothing closed, when objects of another open part refer to the part's
///         objects: close the assembly that uses it as a component first.
void ClosePart(PART_part& part);
/// Every open part, in creation order.
std::vector<PART_part*> OpenParts();
PART_part* FindPartByFileName(std::string const& path);

class Context {
public:
    static tag_t GetWorkPartTag();
    static void SetWorkPart(tag_t part);
    static tag_t GetActiveRootPartTag();
    static void SetRootPart(tag_t part);
};

}  // namespace Part

namespace BaseTypes {

/// The objects of a class (or a subclass) in a part, in creation order: a snapshot made when the
/// iterator is made.
class IteratorByClass {
public:
    IteratorByClass(PART_part const& part, int classId);
    IteratorByClass(tag_t part, int classId);
    auto begin() const { return m_objects.begin(); }
    auto end() const { return m_objects.end(); }
    std::size_t size() const { return m_objects.size(); }
    bool empty() const { return m_objects.empty(); }
    OM::Object* First() const { return m_objects.empty() ? nullptr : m_objects.front(); }

private:
    std::vector<OM::Object*> m_objects;
};

}  // namespace BaseTypes

}  // namespace Velk

/// Creates a part; 0 on success.
int PART_create_part(const char* name, int units, Velk::tag_t* part);
/// Part::ClosePart: 0, 68 for a tag that is no part, PART_CLOSE_IN_USE.
int PART_close(Velk::tag_t part);
/// The part that holds the object of the tag (a part holds itself); 0 for no object.
Velk::tag_t PART_ask_part_of_object(Velk::tag_t object);
Velk::PART_part* PART_ask_part_of_object_p(Velk::OM::Object const* object);
/// The part's units; 0 on success.
int PART_ask_units(Velk::tag_t part, int* units);
/// The part's name without folder and extension, a copy the caller frees with SM_free; 0 on success.
int PART_get_stripped_part_name(Velk::tag_t part, char** name);
/// Parts are always fully loaded here; 0 for a part, 68 for anything else.
int PART_ensure_part_fully_loaded(Velk::tag_t part);
/// 0: no part of that name is open; 1: the file is open as a part; 2: another file with the same part
/// name is open (loading it would clash). The out text, when asked for, is a copy freed with SM_free.
int PART_ask_part_load_condition(const char* folder, const char* path, char** text);
Velk::tag_t CONTEXT_ask_work_part();
Velk::tag_t CONTEXT_ask_root_part();

// The host's own automation classes, journalled through the same calls as a module's:
//
//   "VornOpen.Object"            root of every automation class
//   "VornOpen.VornObject"        objects of a part (parent "VornOpen.Object")
//   "VornOpen.Builder"           builders: Commit(builder tag) -> object tag, Destroy(builder tag)
//   "VornOpen.Session"           NewPart(path) -> part, OpenPart(path) -> part, SavePart(part, path),
//                                ClosePart(part)
//   "VornOpen.Part"              FindObject(name, class) -> tag; CreateDirection, CreateAxis (point and
//                                direction) -> tag; CreatePoint(point) -> tag
//   "VornOpen.Body", "VornOpen.Direction", "VornOpen.Point", "VornOpen.Axis"   (no members)
//   "VornOpen.SelectObjectList"  Add(tag) -> logical, Remove(tag) -> logical, Clear(), GetObjects() -> tags
//   "VornOpen.ObjectList"        GetContents() -> the entry objects (builder lists)
//   "VornOpen.Expression"        property Value (double); its property owner knows "Value"
//   "VornOpen.numra"             the structs "VornOpen.Matrix3x3" (m0..m8) and "VornOpen.Point3d" (x, y, z)
//
// The files register at load and initialise on first use (FileInitializer::Initialize, or the first call).
// Every member answers 0 or a message number; results are written only on 0.
#pragma once

#include "journal/Velk_Korr.hpp"

namespace Velk {
class SELECT_OBJECT_list;
class EXP_expression;
class PART_part;
class UICOMPKR_list;
}  // namespace Velk

namespace Velk::Korr {

// The names module code uses.
inline constexpr const char* ObjectClassName = "VornOpen.Object";
inline constexpr const char* VornObjectClassName = "VornOpen.VornObject";
inline constexpr const char* BuilderClassName = "VornOpen.Builder";
inline constexpr const char* SessionClassName = "VornOpen.Session";
inline constexpr const char* PartClassName = "VornOpen.Part";
inline constexpr const char* BodyClassName = "VornOpen.Body";
inline constexpr const char* DirectionClassName = "VornOpen.Direction";
inline constexpr const char* PointClassName = "VornOpen.Point";
inline constexpr const char* AxisClassName = "VornOpen.Axis";
inline constexpr const char* SelectObjectListClassName = "VornOpen.SelectObjectList";
inline constexpr const char* ObjectListClassName = "VornOpen.ObjectList";
inline constexpr const char* ExpressionClassName = "VornOpen.Expression";
inline constexpr const char* NumraFileName = "VornOpen.numra";
inline constexpr const char* Matrix3x3StructName = "VornOpen.Matrix3x3";
inline constexpr const char* Point3dStructName = "VornOpen.Point3d";

/// The struct "VornOpen.Matrix3x3": nine doubles, row by row.
struct Matrix3x3 {
    double m[9];
};
/// The struct "VornOpen.Point3d".
struct Point3d {
    double x, y, z;
};

/// Message numbers of the host classes.
inline constexpr int KORR_NULL_OBJECT = 68;
/// No part file at the path, or the file is no part.
inline constexpr int KORR_CANNOT_OPEN_PART = 1900010;
/// No object of that name and class in the part.
inline constexpr int KORR_OBJECT_NOT_FOUND = 1900011;

/// "VornOpen.Builder": builders are committed and destroyed by tag.
class IBuilderInterface : public IKRInterface {
public:
    static constexpr std::uint32_t Hash = 0x4B52B001u;
    /// Validates and commits the builder (then runs the update queue); *object is what it made (0: nothing).
    virtual int Commit(tag_t builder, tag_t* object) const = 0;
    /// Deletes the builder (and what it owns).
    virtual int Destroy(tag_t builder) const = 0;

protected:
    ~IBuilderInterface() = default;
};

/// "VornOpen.Session".
class ISessionInterface : public IKRInterface {
public:
    static constexpr std::uint32_t Hash = 0x4B52B002u;
    /// A new empty part named after the file name's stem, the work and root part; saved to the path by SavePart.
    virtual int NewPart(const char* path, PART_part** part) const = 0;
    /// Opens a part file (an open part of that file is returned as it is); it becomes the work and root part.
    virtual int OpenPart(const char* path, PART_part** part) const = 0;
    /// Saves the part to the path (its own file when the path is empty or null).
    virtual int SavePart(PART_part* part, const char* path) const = 0;
    /// Closes the part without saving it (Part::ClosePart): its objects are gone, the undo history ends,
    /// and a later OpenPart of its file loads the file again. PART_CLOSE_IN_USE, nothing closed, while
    /// another open part uses it as a component.
    virtual int ClosePart(PART_part* part) const = 0;

protected:
    ~ISessionInterface() = default;
};

/// "VornOpen.Part".
class IPartInterface : public IKRInterface {
public:
    static constexpr std::uint32_t Hash = 0x4B52B003u;
    /// The first object of the part, in creation order, whose name is name and whose host class is
    /// className or derives from it (a host class name as "Velk::RM_entity"; empty: any class).
    virtual int FindObject(PART_part* part, const char* name, const char* className, tag_t* object) const = 0;
    virtual int CreateDirection(PART_part* part, Point3d const* point, Point3d const* direction, tag_t* made) const = 0;
    virtual int CreateAxis(PART_part* part, Point3d const* point, Point3d const* direction, tag_t* made) const = 0;
    virtual int CreatePoint(PART_part* part, Point3d const* point, tag_t* made) const = 0;

protected:
    ~IPartInterface() = default;
};

/// "VornOpen.SelectObjectList" (and its template classes such as "VornOpen.SelectBodyList").
class ISelectObjectListInterface : public IKRInterface {
public:
    static constexpr std::uint32_t Hash = 0x4B52B004u;
    virtual int Add(SELECT_OBJECT_list* list, tag_t object, bool* added) const = 0;
    virtual int Remove(SELECT_OBJECT_list* list, tag_t object, bool* removed) const = 0;
    virtual int Clear(SELECT_OBJECT_list* list) const = 0;
    /// The objects in list order, an array the caller frees with SM_free (null when empty).
    virtual int GetObjects(SELECT_OBJECT_list* list, int* count, tag_t** objects) const = 0;

protected:
    ~ISelectObjectListInterface() = default;
};

/// "VornOpen.ObjectList" (the builder lists of list builders).
class IObjectListInterface : public IKRInterface {
public:
    static constexpr std::uint32_t Hash = 0x4B52B005u;
    /// The entries, an array the caller frees with SM_free (null when empty).
    virtual int GetContents(UICOMPKR_list* list, int* count, OM::Object*** entries) const = 0;

protected:
    ~IObjectListInterface() = default;
};

/// "VornOpen.Expression".
class IExpressionInterface : public IKRInterface {
public:
    static constexpr std::uint32_t Hash = 0x4B52B006u;
    virtual int GetValue(EXP_expression* expression, double* value) const = 0;
    /// Gives the expression the value as its formula (undo-logged); a non-finite value is refused.
    virtual int SetValue(EXP_expression* expression, double value) const = 0;

protected:
    ~IExpressionInterface() = default;
};

/// Makes sure every host automation file is initialised (replays and tests call it; the first call of a
/// class does it too).
void InitializeHostAutomation();

}  // namespace Velk::Korr

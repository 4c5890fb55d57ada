// The host's automation classes, journalled through the same calls as a module's classes: one class
// record each, a journal wrapper, replay function and body per member, the journalled and unjournalled
// interface implementations, print functions and the expression's property owner.
#include "journal/Velk_HostAutomation.hpp"

#include "journal/Velk_Property.hpp"

#include "display/Velk_Display.hpp"
#include "expressions/Velk_Expression.hpp"
#include "features/Velk_Direction.hpp"
#include "features/Velk_Features.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ClassRegistrant.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Entity.hpp"
#include "part/Velk_Part.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Memory.hpp"
#include "update/Velk_Builder.hpp"
#include "update/Velk_BuilderList.hpp"
#include "update/Velk_Update.hpp"

#include <cmath>
#include <filesystem>

namespace Velk::Korr {

namespace {

// The journal wrappers pass this label with the line number when they hand an exception back; the
// bodies and the property owner report __FILE__ instead.
constexpr const char* Source = "host/journal/Velk_HostAutomation";

// These records are null until InitializeHostAutomation fills them, so each wrapper calls
// EnsureInitialised before it reads one. Direction, axis and point have no record here: their
// wrappers look the class up by name at the time of the call.
Korr_type_class_s* s_object = nullptr;
Korr_type_class_s* s_builder = nullptr;
Korr_type_class_s* s_session = nullptr;
Korr_type_class_s* s_part = nullptr;
Korr_type_class_s* s_selectList = nullptr;
Korr_type_class_s* s_objectList = nullptr;
Korr_type_class_s* s_expression = nullptr;
Korr_type_struct_s* s_point3d = nullptr;
// Set at the start of InitializeHostAutomation rather than at its end, so that a nested call
// returns at once.
bool s_initialised = false;

// Lets a wrapper run whether or not a FileInitializer has already triggered the setup; after the
// first call it costs one test.
void EnsureInitialised()
{
    if (!s_initialised)
        InitializeHostAutomation();
}

// ---- Bodies ------------------------------------------------------------------------------------------

KRX_BASE_BUILDER* BuilderOfTag(tag_t builder)
{
    // A zero tag is reported apart from a tag that resolves to nothing: both carry OM_INVALID_TAG,
    // but only the second message names the tag.
    if (builder == 0)
        ERROR_severe(__FILE__, __LINE__, OM::OM_INVALID_TAG);
    // The static_cast checks nothing at run time; it relies on the class id handed to the lookup.
    auto* object = static_cast<KRX_BASE_BUILDER*>(OM::TagToTypedPointer(builder, KRX_BASE_BUILDERClassId));
    if (object == nullptr)
        ERROR_severe(__FILE__, __LINE__, OM::OM_INVALID_TAG, "Tag %u resolves to nullptr", builder);
    return object;
}

// There is no failure code of its own: the result is 0, and trouble leaves as an exception, which
// the journalled wrapper turns into a code and the unjournalled interface lets through to its
// caller.
int CommitBody(tag_t builder, tag_t* object)
{
    KRX_BASE_BUILDER* b = BuilderOfTag(builder);
    // Validation comes before the commit, so a builder that throws here has neither written the
    // output tag nor started an update.
    b->validate();
    *object = b->commit();
    // The update runs after the tag is stored. If it throws, the caller gets an error although
    // *object already holds the committed object.
    UPDATE_do_update();
    return 0;
}

int DestroyBody(tag_t builder)
{
    // Going through BuilderOfTag means that only a tag which resolves as a builder is handed to
    // the delete.
    OM_delete_object(BuilderOfTag(builder));
    return 0;
}

// Derives the part's name from its file name by dropping the directory and the last extension:
// "/work/bracket.prt" gives "bracket" and "a.b.prt" gives "a.b".
std::string PartNameOf(const char* path)
{
    std::string stem = std::filesystem::path(path).stem().string();
    // A path that ends in a separator, such as "/work/", has an empty stem, and the part is then
    // called "part".
    return stem.empty() ? "part" : stem;
}

// Creating and opening both end here, so the part just obtained is the work part and the root part
// at once. Setting only one would leave the other pointing at the previous part.
void MakeWorkPart(PART_part* part)
{
    Part::Context::SetWorkPart(part->GetTag());
    Part::Context::SetRootPart(part->GetTag());
}

// The path is recorded as the part's file name, which is where SavePartBody writes when it gets no
// path of its own. On a failure code *part is not written: the journalled wrapper has already set
// it to nullptr, while a caller of the unjournalled interface has to rely on the code.
int NewPartBody(const char* path, PART_part** part)
{
    if (path == nullptr || *path == '\0')
        return KORR_NULL_OBJECT;
    PART_part* made = Part::CreatePart(PartNameOf(path));
    made->SetFileName(path);
    MakeWorkPart(made);
    *part = made;
    return 0;
}

// A part that is already loaded under this file name is reused and the disk is not consulted; the
// file test applies only when a load is needed. An empty or null path gives the same code as a
// missing file, unlike NewPartBody, which answers KORR_NULL_OBJECT.
int OpenPartBody(const char* path, PART_part** part)
{
    if (path == nullptr || *path == '\0')
        return KORR_CANNOT_OPEN_PART;
    PART_part* opened = Part::FindPartByFileName(path);
    if (opened == nullptr) {
        // The error_code overload makes a file system error come out as false, hence
        // KORR_CANNOT_OPEN_PART, where the other overload would throw.
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return KORR_CANNOT_OPEN_PART;
        opened = Part::LoadPart(path);
    }
    // This applies to a reused part too, so opening a loaded part again is a way to switch the
    // work part back to it.
    MakeWorkPart(opened);
    *part = opened;
    return 0;
}

int SavePartBody(PART_part* part, const char* path)
{
    if (part == nullptr)
        return KORR_NULL_OBJECT;
    // A null or empty path means "save where the part already belongs". With path "" and file name
    // "/work/a.prt" the target is "/work/a.prt"; a given path wins over the stored name.
    std::string target = path && *path ? std::string(path) : part->GetFileName().utf8();
    // Reached when neither the argument nor the part supplies a name. The code is the same as for
    // a null part.
    if (target.empty())
        return KORR_NULL_OBJECT;
    Part::SavePart(*part, target);
    return 0;
}

int ClosePartBody(PART_part* part)
{
    if (part == nullptr)
        return KORR_NULL_OBJECT;
    Part::ClosePart(*part);
    return 0;
}

// Names come from two separate class families, so each is tried in turn with dynamic_cast. An
// object of neither family, or a null pointer, yields an empty string instead of an error.
std::string NameOf(OM::Object* object)
{
    if (auto* entity = dynamic_cast<RM_entity*>(object))
        return entity->GetName().utf8();
    if (auto* storable = dynamic_cast<QV_storable_entity*>(object))
        return storable->GetNameUtf8();
    return {};
}

// Searches the candidates in the order ObjectsOfClass yields them and stops at the first equal
// name, so duplicates beyond the first are not reported. The comparison is exact and
// case-sensitive. An empty name matches the first candidate for which NameOf returns an empty
// string.
int FindObjectBody(PART_part* part, const char* name, const char* className, tag_t* object)
{
    if (part == nullptr || name == nullptr)
        return KORR_NULL_OBJECT;
    // The name is looked up among the object manager's classes, not the journal's. Null and ""
    // both widen the search to the base class.
    int classId = OM::ClassIdOf(className && *className ? className : "Velk::OM::Object");
    // An unknown class name gives the same code as a search without a match, so a caller can't
    // tell the two apart.
    if (classId == 0)
        return KORR_OBJECT_NOT_FOUND;
    for (OM::Object* candidate : OM::ObjectsOfClass(part->GetTag(), classId))
        if (NameOf(candidate) == name) {
            *object = candidate->GetOMTag();
            return 0;
        }
    return KORR_OBJECT_NOT_FOUND;
}

// One body serves directions and axes, which take the same input; the axis flag picks the create
// call. The vector is passed on as given, without normalising, and the code of the create call
// becomes the result.
int CreateLineBody(PART_part* part, Point3d const* point, Point3d const* direction, tag_t* made, bool axis)
{
    if (part == nullptr || point == nullptr || direction == nullptr)
        return KORR_NULL_OBJECT;
    // The create calls take arrays of three doubles, so the fields are copied one by one and
    // nothing depends on the layout of Point3d here.
    double const p[3] = {point->x, point->y, point->z};
    double const d[3] = {direction->x, direction->y, direction->z};
    return axis ? AXIS_create_doubles(part->GetTag(), p, d, 0, made) : DIRR_create_doubles(part->GetTag(), p, d, 0, made);
}

int CreatePointBody(PART_part* part, Point3d const* point, tag_t* made)
{
    if (part == nullptr || point == nullptr)
        return KORR_NULL_OBJECT;
    double const p[3] = {point->x, point->y, point->z};
    return ES_create_point_in_part(part->GetTag(), p, made);
}

// The return code tells only whether there was a list. What the list answered goes into *added, so
// a call can return 0 with *added false.
int ListAddBody(SELECT_OBJECT_list* list, tag_t object, bool* added)
{
    if (list == nullptr)
        return KORR_NULL_OBJECT;
    *added = list->Add(object);
    return 0;
}

int ListRemoveBody(SELECT_OBJECT_list* list, tag_t object, bool* removed)
{
    if (list == nullptr)
        return KORR_NULL_OBJECT;
    *removed = list->Remove(object);
    return 0;
}

int ListClearBody(SELECT_OBJECT_list* list)
{
    if (list == nullptr)
        return KORR_NULL_OBJECT;
    list->Clear();
    return 0;
}

int ListObjectsBody(SELECT_OBJECT_list* list, int* count, tag_t** objects)
{
    if (list == nullptr)
        return KORR_NULL_OBJECT;
    list->AskObjects(count, objects);
    return 0;
}

// Copies the list's builders into a plain array from SM_alloc. Nothing here keeps or frees that
// array, so it passes to the caller together with the count; the objects in it still belong to
// whoever held them before.
int ContentsBody(UICOMPKR_list* list, int* count, OM::Object*** entries)
{
    if (list == nullptr)
        return KORR_NULL_OBJECT;
    std::vector<KRX_BASE_BUILDER*> builders = list->GetBuilders();
    *count = 0;
    *entries = nullptr;
    // An empty list is a success with count 0 and a null array, and nothing is allocated. A caller
    // must therefore not take a null array for a failure.
    if (builders.empty())
        return 0;
    // The size is in bytes: three builders with 8-byte pointers need 24.
    auto** array = static_cast<OM::Object**>(SM_alloc(builders.size() * sizeof(OM::Object*)));
    // A failed allocation shares its code with a null list, but here the count and the array have
    // already been set to 0 and nullptr.
    if (array == nullptr)
        return KORR_NULL_OBJECT;
    // Assigning entry by entry converts each builder pointer to its OM::Object base. A block copy
    // would be wrong wherever the base does not start at the builder's own address.
    for (std::size_t i = 0; i < builders.size(); ++i)
        array[i] = builders[i];
    *count = static_cast<int>(builders.size());
    *entries = array;
    return 0;
}

int ExpressionGetBody(EXP_expression* expression, double* value)
{
    if (expression == nullptr)
        return KORR_NULL_OBJECT;
    *value = expression->GetValue();
    return 0;
}

// The value is written through the expression's formula: the number is formatted as text and goes
// through the same edit as a typed formula, whose code is returned.
int ExpressionSetBody(EXP_expression* expression, double value)
{
    if (expression == nullptr)
        return KORR_NULL_OBJECT;
    // NaN and the infinities are refused before formatting, because their text would not be a
    // number in a formula.
    if (!std::isfinite(value))
        return EXP_invalid_formula;
    return EXP_edit_exp(expression, EXP_format_value(value));
}

// ---- Journal wrappers and replay functions ------------------------------------------------------------
//
// Each wrapper: start, target, arguments, end of arguments, body, end; a std::exception is handed back
// as its code.

void ReplayCommit(Call& call);
// The replay functions are declared ahead because the dependency runs both ways: each wrapper
// hands the address of its replay function to the journal, and each replay function calls its
// wrapper.
void ReplayDestroy(Call& call);
void ReplayNewPart(Call& call);
void ReplayOpenPart(Call& call);
void ReplaySavePart(Call& call);
void ReplayClosePart(Call& call);
void ReplayFindObject(Call& call);
void ReplayCreateDirection(Call& call);
void ReplayCreateAxis(Call& call);
void ReplayCreatePoint(Call& call);
void ReplayListAdd(Call& call);
void ReplayListRemove(Call& call);
void ReplayListClear(Call& call);
void ReplayListObjects(Call& call);
void ReplayContents(Call& call);
void ReplayExpressionGet(Call& call);
void ReplayExpressionSet(Call& call);

// If the body throws, Korr_end_call is not reached and Korr_hand_back_exception supplies the
// return code instead. The tag is zeroed before the call starts, so a failure before the commit
// leaves 0 in it.
int Commit(tag_t builder, tag_t* object)
{
    EnsureInitialised();
    *object = 0;
    try {
        Korr_start_call(s_builder, "Commit", &ReplayCommit);
        Korr_this(builder);
        // Results are declared by address before the body runs; the body fills them in, and they
        // hold their final value when Korr_end_call is reached. The order of the argument calls
        // also fixes the index used on replay: this is the first, read back as ResultTag(0).
        Korr_result_tag(s_object, object, "object");
        Korr_end_of_arguments();
        int code = CommitBody(builder, object);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int Destroy(tag_t builder)
{
    EnsureInitialised();
    try {
        Korr_start_call(s_builder, "Destroy", &ReplayDestroy);
        Korr_this(builder);
        Korr_end_of_arguments();
        int code = DestroyBody(builder);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

// Shared by NewPart and OpenPart, which have the same arguments. The member name, replay function
// and body have to belong together: a mismatch would still compile, but would run one operation
// and journal another.
int PartFileCall(const char* member, ReplayFunction replay, int (*body)(const char*, PART_part**), const char* path,
                 PART_part** part)
{
    EnsureInitialised();
    *part = nullptr;
    try {
        Korr_start_call(s_session, member, replay);
        // The session is not identified by a tag or pointer, so the replay functions of the
        // session's members read no target.
        Korr_this_implicit();
        Korr_in_pathname(path, "filename", false);
        // Second argument after the path, so the replay functions ask for index 1.
        Korr_result_ptr(s_part, part, "part");
        Korr_end_of_arguments();
        int code = body(path, part);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int NewPart(const char* path, PART_part** part)
{
    return PartFileCall("NewPart", &ReplayNewPart, &NewPartBody, path, part);
}

int OpenPart(const char* path, PART_part** part)
{
    return PartFileCall("OpenPart", &ReplayOpenPart, &OpenPartBody, path, part);
}

// The part is an ordinary argument here, not the target, because saving is a member of the
// session. On replay the part is index 0 and the path index 1.
int SavePart(PART_part* part, const char* path)
{
    EnsureInitialised();
    try {
        Korr_start_call(s_session, "SavePart", &ReplaySavePart);
        Korr_this_implicit();
        // This passes the address of the wrapper's own parameter, which stays alive until the
        // wrapper returns and so covers the whole call.
        Korr_in_ptr(s_part, &part, "part");
        Korr_in_pathname(path, "filename", false);
        Korr_end_of_arguments();
        int code = SavePartBody(part, path);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int ClosePart(PART_part* part)
{
    EnsureInitialised();
    try {
        Korr_start_call(s_session, "ClosePart", &ReplayClosePart);
        Korr_this_implicit();
        // The part has to be declared to the journal before the body runs, while it is still open.
        Korr_in_ptr(s_part, &part, "part");
        Korr_end_of_arguments();
        int code = ClosePartBody(part);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

// A search without a match is still a complete journalled call: it ends with KORR_OBJECT_NOT_FOUND
// and *object stays 0.
int FindObject(PART_part* part, const char* name, const char* className, tag_t* object)
{
    EnsureInitialised();
    *object = 0;
    try {
        Korr_start_call(s_part, "FindObject", &ReplayFindObject);
        Korr_this_ptr(part);
        Korr_in_string(name, "name");
        Korr_in_string(className, "className");
        Korr_result_tag(s_object, object, "object");
        Korr_end_of_arguments();
        int code = FindObjectBody(part, name, className, object);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

// The journalled counterpart of CreateLineBody. The axis flag must agree with the member name and
// replay function, since it selects the class and name of the result as well as the create call.
int CreateLine(const char* member, ReplayFunction replay, bool axis, PART_part* part, Point3d const* point,
               Point3d const* direction, tag_t* made)
{
    EnsureInitialised();
    *made = 0;
    try {
        Korr_start_call(s_part, member, replay);
        Korr_this_ptr(part);
        Korr_in_struct(s_point3d, point, "point");
        Korr_in_struct(s_point3d, direction, "direction");
        // The class is looked up on each call. With axis true the result is declared as
        // AxisClassName under the name "axis", otherwise as DirectionClassName under "direction".
        Korr_result_tag(Korr_lookup_or_create_class(axis ? AxisClassName : DirectionClassName), made, axis ? "axis" : "direction");
        Korr_end_of_arguments();
        int code = CreateLineBody(part, point, direction, made, axis);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int CreateDirection(PART_part* part, Point3d const* point, Point3d const* direction, tag_t* made)
{
    return CreateLine("CreateDirection", &ReplayCreateDirection, false, part, point, direction, made);
}

int CreateAxis(PART_part* part, Point3d const* point, Point3d const* direction, tag_t* made)
{
    return CreateLine("CreateAxis", &ReplayCreateAxis, true, part, point, direction, made);
}

int CreatePoint(PART_part* part, Point3d const* point, tag_t* made)
{
    EnsureInitialised();
    *made = 0;
    try {
        Korr_start_call(s_part, "CreatePoint", &ReplayCreatePoint);
        Korr_this_ptr(part);
        Korr_in_struct(s_point3d, point, "point");
        Korr_result_tag(Korr_lookup_or_create_class(PointClassName), made, "point");
        Korr_end_of_arguments();
        int code = CreatePointBody(part, point, made);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

// Shared by Add and Remove. Both journal their result under the name "changed", whatever the
// caller's parameter is called.
int ListChange(const char* member, ReplayFunction replay, int (*body)(SELECT_OBJECT_list*, tag_t, bool*),
               SELECT_OBJECT_list* list, tag_t object, bool* changed)
{
    EnsureInitialised();
    *changed = false;
    try {
        Korr_start_call(s_selectList, member, replay);
        Korr_this_ptr(list);
        Korr_in_tag(s_object, &object, "object");
        Korr_result_logical(changed, "changed");
        Korr_end_of_arguments();
        int code = body(list, object, changed);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int ListAdd(SELECT_OBJECT_list* list, tag_t object, bool* added)
{
    return ListChange("Add", &ReplayListAdd, &ListAddBody, list, object, added);
}

int ListRemove(SELECT_OBJECT_list* list, tag_t object, bool* removed)
{
    return ListChange("Remove", &ReplayListRemove, &ListRemoveBody, list, object, removed);
}

int ListClear(SELECT_OBJECT_list* list)
{
    EnsureInitialised();
    try {
        Korr_start_call(s_selectList, "Clear", &ReplayListClear);
        Korr_this_ptr(list);
        Korr_end_of_arguments();
        int code = ListClearBody(list);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

// Journalled as "GetObjects", the name the interface and the replay registration use, not the name
// of this function.
int ListObjects(SELECT_OBJECT_list* list, int* count, tag_t** objects)
{
    EnsureInitialised();
    *count = 0;
    *objects = nullptr;
    try {
        Korr_start_call(s_selectList, "GetObjects", &ReplayListObjects);
        Korr_this_ptr(list);
        // Count and array are declared together as one argument, which is why the replay function
        // reads both with index 0.
        Korr_result_tag_array(s_object, count, objects, "objects", 0);
        Korr_end_of_arguments();
        int code = ListObjectsBody(list, count, objects);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

// Finds the class under which a list's entries are journalled: the list's own journal class is
// asked for first, then the element class of that template. A list without a known element class
// falls back to BuilderClassName, which fits because ContentsBody takes its entries from
// GetBuilders.
Korr_type_class_s* EntryClassOf(UICOMPKR_list const* list)
{
    // A null list reaches this point before the body has tested it, hence the guard; its empty
    // class name is passed on to the element lookup.
    std::string listClass = list ? Korr_ask_object_class(list->GetOMTag()) : std::string();
    std::string element = Korr_ask_template_element_class(listClass.c_str());
    return Korr_lookup_or_create_class(element.empty() ? BuilderClassName : element.c_str());
}

int Contents(UICOMPKR_list* list, int* count, OM::Object*** entries)
{
    EnsureInitialised();
    *count = 0;
    *entries = nullptr;
    try {
        Korr_start_call(s_objectList, "GetContents", &ReplayContents);
        Korr_this_ptr(list);
        Korr_out_ptr_array(EntryClassOf(list), count, entries, "contents");
        Korr_end_of_arguments();
        int code = ContentsBody(list, count, entries);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int ExpressionGet(EXP_expression* expression, double* value)
{
    EnsureInitialised();
    *value = 0.0;
    try {
        // Getter and setter share the member name "Value". They differ in the second argument, 1
        // here and 2 in ExpressionSet, and in the replay function.
        Korr_start_property_call(s_expression, 1, "Value", &ReplayExpressionGet);
        Korr_this_ptr(expression);
        Korr_result_double(value, "value");
        Korr_end_of_arguments();
        int code = ExpressionGetBody(expression, value);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int ExpressionSet(EXP_expression* expression, double value)
{
    EnsureInitialised();
    try {
        Korr_start_property_call(s_expression, 2, "Value", &ReplayExpressionSet);
        Korr_this_ptr(expression);
        // The value is declared before the body judges it, so a NaN gets this far and is then
        // refused with EXP_invalid_formula as the call's code.
        Korr_in_double(&value, "value", 0);
        Korr_end_of_arguments();
        int code = ExpressionSetBody(expression, value);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

// The cast requires the journal's structure to be laid out exactly like Point3d.
// InitializeHostAutomation describes it as the doubles x, y and z in that order, so a change to
// Point3d has to be made there too.
Point3d const* PointIn(Call const& call, int index)
{
    return reinterpret_cast<Point3d const*>(call.InStruct(index));
}

// Replay goes through the wrapper and not the body, so a replayed call passes the same start,
// argument and end steps as the original one. The wrapper's code is stored in the call.
void ReplayCommit(Call& call)
{
    call.SetCode(Commit(call.ThisTag(), call.ResultTag(0)));
}
void ReplayDestroy(Call& call)
{
    call.SetCode(Destroy(call.ThisTag()));
}
void ReplayNewPart(Call& call)
{
    call.SetCode(NewPart(call.InString(0), call.ResultPtr<PART_part>(1)));
}
void ReplayOpenPart(Call& call)
{
    call.SetCode(OpenPart(call.InString(0), call.ResultPtr<PART_part>(1)));
}
void ReplaySavePart(Call& call)
{
    call.SetCode(SavePart(call.InPtr<PART_part>(0), call.InString(1)));
}
void ReplayClosePart(Call& call)
{
    call.SetCode(ClosePart(call.InPtr<PART_part>(0)));
}
void ReplayFindObject(Call& call)
{
    // Indices count inputs and results in one sequence and leave out the target: name is 0,
    // className 1 and the found object 2. Adding an argument in the wrapper shifts those after it
    // here.
    call.SetCode(FindObject(call.ThisPtr<PART_part>(), call.InString(0), call.InString(1), call.ResultTag(2)));
}
void ReplayCreateDirection(Call& call)
{
    call.SetCode(CreateDirection(call.ThisPtr<PART_part>(), PointIn(call, 0), PointIn(call, 1), call.ResultTag(2)));
}
void ReplayCreateAxis(Call& call)
{
    call.SetCode(CreateAxis(call.ThisPtr<PART_part>(), PointIn(call, 0), PointIn(call, 1), call.ResultTag(2)));
}
void ReplayCreatePoint(Call& call)
{
    call.SetCode(CreatePoint(call.ThisPtr<PART_part>(), PointIn(call, 0), call.ResultTag(1)));
}
void ReplayListAdd(Call& call)
{
    call.SetCode(ListAdd(call.ThisPtr<SELECT_OBJECT_list>(), call.InTag(0), call.ResultLogical(1)));
}
void ReplayListRemove(Call& call)
{
    call.SetCode(ListRemove(call.ThisPtr<SELECT_OBJECT_list>(), call.InTag(0), call.ResultLogical(1)));
}
void ReplayListClear(Call& call)
{
    call.SetCode(ListClear(call.ThisPtr<SELECT_OBJECT_list>()));
}
void ReplayListObjects(Call& call)
{
    call.SetCode(ListObjects(call.ThisPtr<SELECT_OBJECT_list>(), call.ResultCount(0), call.ResultTagArray(0)));
}
void ReplayContents(Call& call)
{
    // The list is the target, so its contents are argument 0, and count and array are again read
    // with the same index.
    call.SetCode(Contents(call.ThisPtr<UICOMPKR_list>(), call.ResultCount(0), call.OutPtrArray<OM::Object>(0)));
}
void ReplayExpressionGet(Call& call)
{
    call.SetCode(ExpressionGet(call.ThisPtr<EXP_expression>(), call.ResultDouble(0)));
}
void ReplayExpressionSet(Call& call)
{
    call.SetCode(ExpressionSet(call.ThisPtr<EXP_expression>(), call.InDouble(0)));
}

// ---- Interface implementations -----------------------------------------------------------------------

template <bool Journalled>
class BuilderImpl final : public IBuilderInterface {
public:
    // Both instantiations answer with the same hash, so it does not tell journalled from
    // unjournalled; the argument position in the ClassInitializer does.
    std::uint32_t GetInterfaceHash() const override { return Hash; }
    int Commit(tag_t builder, tag_t* object) const override
    {
        // The Korr:: qualifier is needed: inside the class a plain Commit names this member, which
        // would then call itself without end. The unjournalled branch skips the wrapper
        // altogether, so the output is not cleared first and exceptions reach the caller.
        return Journalled ? Korr::Commit(builder, object) : CommitBody(builder, object);
    }
    int Destroy(tag_t builder) const override { return Journalled ? Korr::Destroy(builder) : DestroyBody(builder); }
};

// Every member picks between wrapper and body by the template flag, so the two variants run the
// same body and differ only in the journalling, clearing of outputs and exception handling around
// it.
template <bool Journalled>
class SessionImpl final : public ISessionInterface {
public:
    std::uint32_t GetInterfaceHash() const override { return Hash; }
    int NewPart(const char* path, PART_part** part) const override
    {
        return Journalled ? Korr::NewPart(path, part) : NewPartBody(path, part);
    }
    int OpenPart(const char* path, PART_part** part) const override
    {
        return Journalled ? Korr::OpenPart(path, part) : OpenPartBody(path, part);
    }
    int SavePart(PART_part* part, const char* path) const override
    {
        return Journalled ? Korr::SavePart(part, path) : SavePartBody(part, path);
    }
    int ClosePart(PART_part* part) const override { return Journalled ? Korr::ClosePart(part) : ClosePartBody(part); }
};

template <bool Journalled>
class PartImpl final : public IPartInterface {
public:
    std::uint32_t GetInterfaceHash() const override { return Hash; }
    int FindObject(PART_part* part, const char* name, const char* className, tag_t* object) const override
    {
        return Journalled ? Korr::FindObject(part, name, className, object) : FindObjectBody(part, name, className, object);
    }
    int CreateDirection(PART_part* part, Point3d const* point, Point3d const* direction, tag_t* made) const override
    {
        // The wrapper fixes the axis flag itself; the body takes it as its last argument, false
        // for a direction and true for an axis.
        return Journalled ? Korr::CreateDirection(part, point, direction, made)
                          : CreateLineBody(part, point, direction, made, false);
    }
    int CreateAxis(PART_part* part, Point3d const* point, Point3d const* direction, tag_t* made) const override
    {
        return Journalled ? Korr::CreateAxis(part, point, direction, made) : CreateLineBody(part, point, direction, made, true);
    }
    int CreatePoint(PART_part* part, Point3d const* point, tag_t* made) const override
    {
        return Journalled ? Korr::CreatePoint(part, point, made) : CreatePointBody(part, point, made);
    }
};

template <bool Journalled>
class SelectListImpl final : public ISelectObjectListInterface {
public:
    std::uint32_t GetInterfaceHash() const override { return Hash; }
    int Add(SELECT_OBJECT_list* list, tag_t object, bool* added) const override
    {
        // No Korr:: is needed in this class, because ListAdd and its siblings have names that no
        // member hides.
        return Journalled ? ListAdd(list, object, added) : ListAddBody(list, object, added);
    }
    int Remove(SELECT_OBJECT_list* list, tag_t object, bool* removed) const override
    {
        return Journalled ? ListRemove(list, object, removed) : ListRemoveBody(list, object, removed);
    }
    int Clear(SELECT_OBJECT_list* list) const override { return Journalled ? ListClear(list) : ListClearBody(list); }
    int GetObjects(SELECT_OBJECT_list* list, int* count, tag_t** objects) const override
    {
        return Journalled ? ListObjects(list, count, objects) : ListObjectsBody(list, count, objects);
    }
};

template <bool Journalled>
class ObjectListImpl final : public IObjectListInterface {
public:
    std::uint32_t GetInterfaceHash() const override { return Hash; }
    int GetContents(UICOMPKR_list* list, int* count, OM::Object*** entries) const override
    {
        return Journalled ? Contents(list, count, entries) : ContentsBody(list, count, entries);
    }
};

// The expression's property owner uses both variants: it reads through the unjournalled one and
// writes through the journalled one.
template <bool Journalled>
class ExpressionImpl final : public IExpressionInterface {
public:
    std::uint32_t GetInterfaceHash() const override { return Hash; }
    int GetValue(EXP_expression* expression, double* value) const override
    {
        return Journalled ? ExpressionGet(expression, value) : ExpressionGetBody(expression, value);
    }
    int SetValue(EXP_expression* expression, double value) const override
    {
        return Journalled ? ExpressionSet(expression, value) : ExpressionSetBody(expression, value);
    }
};

// These objects hold no state. They have static storage because the ClassInitializer objects are
// given their addresses.
BuilderImpl<true> s_builderJournalled;
BuilderImpl<false> s_builderUnjournalled;
SessionImpl<true> s_sessionJournalled;
SessionImpl<false> s_sessionUnjournalled;
PartImpl<true> s_partJournalled;
PartImpl<false> s_partUnjournalled;
SelectListImpl<true> s_selectJournalled;
SelectListImpl<false> s_selectUnjournalled;
ObjectListImpl<true> s_objectListJournalled;
ObjectListImpl<false> s_objectListUnjournalled;
ExpressionImpl<true> s_expressionJournalled;
ExpressionImpl<false> s_expressionUnjournalled;

// ---- The expression's property owner -----------------------------------------------------------------

class ExpressionPropertyOwner final : public TaggedObjectPropertyOwner {
public:
    // Construction registers the owner, with VornObjectClassName as the superclass. Everything
    // except "Value" is passed on to the owner found through that link.
    ExpressionPropertyOwner() { PropertyMapper::RegisterPropertyOwner(ExpressionClassName, VornObjectClassName, this); }

    // Puts the expression's own property in the list first, then lets the superclass add its own.
    // A null object is accepted for "Value" and lists it as 0.0.
    void ListProperties(OM::Object* object, Property::List& list) override
    {
        list.SetValue("Value", MakeValue(object));
        PropertyMapper::GetSuperclassOwner(this)->ListProperties(object, list);
    }
    // A list without "Value" leaves the expression's value alone. Setting it comes before the
    // superclass's turn, so if it raises, none of the superclass's properties are applied.
    void ApplyProperties(OM::Object* object, Property::List& list) override
    {
        if (Property::Value* value = list.GetProperty("Value"))
            if (int code = SetPropertyValue(object, "Value", value); code != 0)
                ERROR_raise(__FILE__, __LINE__, code, "prop err");
        PropertyMapper::GetSuperclassOwner(this)->ApplyProperties(object, list);
    }
    // Unlike ListProperties, this refuses a null object rather than answering 0.0.
    std::unique_ptr<Property::Value> GetPropertyValue(OM::Object* object, const char* name) override
    {
        if (object == nullptr)
            ERROR_raise(__FILE__, __LINE__, KORR_NULL_OBJECT, "null ptr");
        // Names match without regard to case, so "value" and "VALUE" work too. A null name is
        // compared as "", which does not match, and goes to the superclass owner unchanged.
        if (UString(name ? name : "").equalsNoCase("Value"))
            return MakeValue(object);
        return PropertyMapper::GetSuperclassOwner(this)->GetPropertyValue(object, name);
    }
    int SetPropertyValue(OM::Object* object, const char* name, Property::Value const* value) override
    {
        if (!UString(name ? name : "").equalsNoCase("Value"))
            return PropertyMapper::GetSuperclassOwner(this)->SetPropertyValue(object, name, value);
        // Only a Double is accepted, with no conversion from other kinds. The static_cast further
        // down depends on this test.
        if (value == nullptr || value->GetKind() != Property::Kind::Double)
            ERROR_raise(__FILE__, __LINE__, KORR_NULL_OBJECT, "prop err");
        // An object that is not an expression becomes nullptr here; the set body answers that with
        // KORR_NULL_OBJECT, which is then raised.
        auto* expression = dynamic_cast<EXP_expression*>(object);
        // The journalled interface is used so that a change made through the property appears in
        // the journal as a set of "Value".
        auto* face = ClassInitializer::GetJournalled<IExpressionInterface>(ExpressionClassName);
        int code = face->SetValue(expression, static_cast<Property::Double const*>(value)->GetValue());
        if (code != 0)
            ERROR_raise(__FILE__, __LINE__, code, "prop err");
        return 0;
    }

private:
    static std::unique_ptr<Property::Value> MakeValue(OM::Object* object)
    {
        double value = 0.0;
        if (object != nullptr) {
            // Reading uses the unjournalled interface, so listing or querying properties adds no
            // calls to the journal. An object of another class gives a null expression, and the
            // resulting code is raised.
            auto* face = ClassInitializer::GetUnjournalled<IExpressionInterface>(ExpressionClassName);
            if (int code = face->GetValue(dynamic_cast<EXP_expression*>(object), &value); code != 0)
                ERROR_raise(__FILE__, __LINE__, code, "prop err");
        }
        return std::make_unique<Property::Double>(value);
    }
};

// ---- Print functions -------------------------------------------------------------------------------

void PrintClassLine(tag_t const* object, const char* name, const char* className, const char* parent, bool end)
{
    // A null name means the output belongs inside a block somebody else has opened: neither start
    // nor end is printed. The parent class is requested below with a null name for that reason.
    if (name)
        Korr_test_print_tag_start(*object, name, 0);
    // The class's print switch covers its line, its subobjects and its parent. The custom print
    // function and the closing of the block run regardless, so a block that was opened is also
    // closed.
    if (Autotest::APIPrintEnabled(className)) {
        Internal::PrintLine(std::string("CLASS ") + className);
        // Subobjects are printed at nesting level 1 only, so an object printed at a deeper level
        // does not expand its own.
        if (Autotest::m_subobjectNesting == 1)
            Korr_test_print_subobjects_of_object(object, name, 0);
        // Climbs one class at a time. A builder prints its own line and asks for ObjectClassName,
        // whose function passes a null parent and so ends the chain.
        if (parent)
            Korr_test_print_tag_of_class(*object, parent, nullptr, 0);
    }
    Korr_test_print_call_custom_print_fn(object, name, className);
    if (name && end)
        Korr_test_print_tag_end();
}

void PrintObject(tag_t const* object, const char* name, int)
{
    PrintClassLine(object, name, ObjectClassName, nullptr, true);
}
// Also registered for part, body, direction, point, axis and both list classes. Their output
// therefore carries the VornObjectClassName line, not one with their own class name.
void PrintVornObject(tag_t const* object, const char* name, int)
{
    PrintClassLine(object, name, VornObjectClassName, ObjectClassName, true);
}
void PrintBuilder(tag_t const* object, const char* name, int)
{
    PrintClassLine(object, name, BuilderClassName, ObjectClassName, true);
}

// Calls the body directly, so printing an expression leaves no call in the journal.
int ExpressionValueForPrint(EXP_expression* expression, double* value)
{
    return ExpressionGetBody(expression, value);
}

// Follows the same start, content, custom print and end order as PrintClassLine, but its content
// is the value followed by the parent class. The end depends on the same name test as the start,
// which keeps the two paired.
void PrintExpression(tag_t const* object, const char* name, int)
{
    if (name)
        Korr_test_print_tag_start(*object, name, 0);
    if (Autotest::APIPrintEnabled(ExpressionClassName)) {
        Korr_test_print_double_prop("GetValue", *object, &ExpressionValueForPrint, "value");
        Korr_test_print_tag_of_class(*object, VornObjectClassName, nullptr, 0);
    }
    Korr_test_print_call_custom_print_fn(object, name, ExpressionClassName);
    if (name)
        Korr_test_print_tag_end();
}

// ---- Registration -----------------------------------------------------------------------------------

void DestroyHostAutomation() {}

// Each name leads to the same initialise function, so asking for any one of them sets up all the
// classes, and later requests return at the s_initialised test. The destroy function is empty, so
// the records and the flag stay as they are.
FileInitializer s_objectFile(ObjectClassName, &InitializeHostAutomation, &DestroyHostAutomation);
FileInitializer s_vornObjectFile(VornObjectClassName, &InitializeHostAutomation, &DestroyHostAutomation);
FileInitializer s_builderFile(BuilderClassName, &InitializeHostAutomation, &DestroyHostAutomation);
FileInitializer s_sessionFile(SessionClassName, &InitializeHostAutomation, &DestroyHostAutomation);
FileInitializer s_partFile(PartClassName, &InitializeHostAutomation, &DestroyHostAutomation);
FileInitializer s_bodyFile(BodyClassName, &InitializeHostAutomation, &DestroyHostAutomation);
FileInitializer s_directionFile(DirectionClassName, &InitializeHostAutomation, &DestroyHostAutomation);
FileInitializer s_pointFile(PointClassName, &InitializeHostAutomation, &DestroyHostAutomation);
FileInitializer s_axisFile(AxisClassName, &InitializeHostAutomation, &DestroyHostAutomation);
FileInitializer s_selectFile(SelectObjectListClassName, &InitializeHostAutomation, &DestroyHostAutomation);
FileInitializer s_objectListFile(ObjectListClassName, &InitializeHostAutomation, &DestroyHostAutomation);
FileInitializer s_expressionFile(ExpressionClassName, &InitializeHostAutomation, &DestroyHostAutomation);
FileInitializer s_numraFile(NumraFileName, &InitializeHostAutomation, &DestroyHostAutomation);

// The order matters: journalled first, unjournalled second. Swapping them would make property
// reads appear in the journal and property changes vanish from it.
ClassInitializer s_builderInterfaces(BuilderClassName, &s_builderJournalled, &s_builderUnjournalled);
ClassInitializer s_sessionInterfaces(SessionClassName, &s_sessionJournalled, &s_sessionUnjournalled);
ClassInitializer s_partInterfaces(PartClassName, &s_partJournalled, &s_partUnjournalled);
ClassInitializer s_selectInterfaces(SelectObjectListClassName, &s_selectJournalled, &s_selectUnjournalled);
ClassInitializer s_objectListInterfaces(ObjectListClassName, &s_objectListJournalled, &s_objectListUnjournalled);
ClassInitializer s_expressionInterfaces(ExpressionClassName, &s_expressionJournalled, &s_expressionUnjournalled);

// Nothing refers to this object by name; it exists so that its constructor registers the owner
// during static initialisation.
ExpressionPropertyOwner s_expressionOwner;

// Registers a class's replay functions by call kind and member name. The kind is part of each
// entry because "Value" appears twice on the expression, once as Get and once as Set.
void Replays(const char* className, std::initializer_list<std::tuple<CallKind, const char*, ReplayFunction>> entries)
{
    for (auto const& [kind, member, replay] : entries)
        Korr_register_replay_function(className, kind, member, 0, nullptr, replay);
}

}  // namespace

// Builds everything in dependency order: classes and structures, then print functions, then replay
// functions, and last the other registered files. Repeated calls do nothing.
void InitializeHostAutomation()
{
    if (s_initialised)
        return;
    // Set before any work because the loop at the end can come back into this function through the
    // FileInitializer objects above. Set last, the flag would let that call create every class
    // again.
    s_initialised = true;
    // A class names its parent, so parents are created before their children, starting with the
    // root, whose parent name is empty.
    s_object = Korr_create_class(ObjectClassName, "", true);
    Korr_create_class(VornObjectClassName, ObjectClassName);
    s_builder = Korr_create_class(BuilderClassName, ObjectClassName);
    s_session = Korr_create_class(SessionClassName, ObjectClassName);
    s_part = Korr_create_class(PartClassName, VornObjectClassName);
    for (const char* geometry : {BodyClassName, DirectionClassName, PointClassName})
        Korr_create_class(geometry, VornObjectClassName);
    // The axis derives from the direction, so it has to follow the loop that creates the
    // direction.
    Korr_create_class(AxisClassName, DirectionClassName);
    s_selectList = Korr_create_class(SelectObjectListClassName, VornObjectClassName);
    s_objectList = Korr_create_class(ObjectListClassName, VornObjectClassName);
    s_expression = Korr_create_class(ExpressionClassName, VornObjectClassName);
    // Comes after both the select list and the body class, which it names as its base list and
    // element class.
    Korr_lookup_or_create_template_class("VornOpen.SelectBodyList", SelectObjectListClassName, BodyClassName);
    // The returned record is not kept, since no wrapper here takes a matrix; the structure only
    // needs to exist under its name.
    Korr_create_double_struct(Matrix3x3StructName, {"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8"});
    // The field order has to stay that of Point3d, because PointIn reinterprets the journal's
    // structure as one.
    s_point3d = Korr_create_double_struct(Point3dStructName, {"x", "y", "z"});

    Korr_test_register_print_fn(ObjectClassName, &PrintObject);
    for (const char* vornObject : {VornObjectClassName, PartClassName, BodyClassName, DirectionClassName, PointClassName,
                                   AxisClassName, SelectObjectListClassName, ObjectListClassName})
        Korr_test_register_print_fn(vornObject, &PrintVornObject);
    Korr_test_register_print_fn(BuilderClassName, &PrintBuilder);
    Korr_test_register_print_fn(ExpressionClassName, &PrintExpression);

    // The member names must equal those the wrappers pass to Korr_start_call; a name changed in
    // one place has to be changed in the other.
    Replays(BuilderClassName, {{CallKind::Method, "Commit", &ReplayCommit}, {CallKind::Method, "Destroy", &ReplayDestroy}});
    Replays(SessionClassName, {{CallKind::Method, "NewPart", &ReplayNewPart},
                               {CallKind::Method, "OpenPart", &ReplayOpenPart},
                               {CallKind::Method, "SavePart", &ReplaySavePart},
                               {CallKind::Method, "ClosePart", &ReplayClosePart}});
    Replays(PartClassName, {{CallKind::Method, "FindObject", &ReplayFindObject},
                            {CallKind::Method, "CreateDirection", &ReplayCreateDirection},
                            {CallKind::Method, "CreateAxis", &ReplayCreateAxis},
                            {CallKind::Method, "CreatePoint", &ReplayCreatePoint}});
    Replays(SelectObjectListClassName, {{CallKind::Method, "Add", &ReplayListAdd},
                                        {CallKind::Method, "Remove", &ReplayListRemove},
                                        {CallKind::Method, "Clear", &ReplayListClear},
                                        {CallKind::Method, "GetObjects", &ReplayListObjects}});
    Replays(ObjectListClassName, {{CallKind::Method, "GetContents", &ReplayContents}});
    Replays(ExpressionClassName,
            {{CallKind::Get, "Value", &ReplayExpressionGet}, {CallKind::Set, "Value", &ReplayExpressionSet}});
    // Runs last so that the classes created above already exist when other files initialise.
    for (std::string const& file : FileInitializer::RegisteredNames())
        if (file.rfind("VornOpen.", 0) == 0 && Korr_is_class_created(file.c_str()))
            FileInitializer::Initialize(file.c_str());
}

}  // namespace Velk::Korr

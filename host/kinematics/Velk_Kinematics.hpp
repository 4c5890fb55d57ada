// The host machine kinematics: the machine-kinematics main object of a part (SIM_KIM_main), its
// kinematics model (SIM_KIM, a QV_KIM), the model's components (QV_KIM_component) with their degrees
// of freedom (QV_KIM_degof) and coordinate frames (QV_KIM_junction). All of them are classes of the
// object manager: they live in a part, are undo-logged, deleted with their owners and saved with the
// part like every module object.
//
// Invariants.
//  1. The components of a kinematics form a forest that never holds a cycle: AttachChild refuses a
//     child that already hangs somewhere, the parent itself, and a parent that lies below the child.
//     Every component has at most one parent (m_parent), and the parent's m_children lists it once.
//  2. A kinematics owns every component made for it (m_components, owned), attached or not; a component
//     owns its junctions and its degree of freedom. Deleting the main object deletes all of it.
//  3. Names made by QV_KIM_create_default_comp_name are unique over every component of the kinematics,
//     attached or not, and over the components of its part that belong to no kinematics yet.
//  4. Placements are computed, never stored: P(root) = I; P(c) = P(parent) J_c M(v_c) J_c^-1, where J_c is
//     the frame of the junction bound to c's degree of freedom at model position and M(v) a translation by
//     v along the junction's x axis (linear) or a rotation by v radians about its z axis (rotary), for the
//     directions 1 (x) and 5 (z); other directions move along or about the axis they name. All values 0
//     gives the identity everywhere, so faceted geometry in part coordinates at model position can be
//     moved by the placement unchanged.
//  5. Axis values are not clamped to the limits and are not undo-logged (a simulation step writes no
//     undo); they are saved with the part. Every structural edit (mount, attach, names, settings, limits,
//     user classes) goes through the object manager's primitives and is undo-logged.
//  6. Traversals visit a component before its children, children in the order they were attached. A
//     callback that answers true ends the whole walk.
//  7. The structure stamp (QV_KIM_ask_structure_stamp) moves on with every change of a kinematics object
//     other than an axis value: creation, deletion, any attribute set through the object manager (the
//     tree, names, junction frames, degree-of-freedom settings), undo, a part load, a new session. What is
//     derived from the structure alone may be kept while the stamp stays: the walk with placements keeps
//     its order of components and the junction frames with their inverses, the name search its index of
//     axis names; both still read every axis value when they run.
#pragma once

#include "geometry/Velk_Math.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Velk {

class PART_part;
class QV_KIM;
class QV_KIM_component;
class QV_KIM_degof;
class QV_KIM_junction;
class SIM_KIM;
class SIM_KIM_main;

VELK_OM_CLASS_ID(QV_storable_entity);

/// The host base of storable simulation entities: a name and user classes (free texts that other
/// modules use to classify the entity). Press-line objects derive from it too.
class QV_storable_entity : public OM::VersionedObject {
    VELK_OM_CLASS(QV_storable_entity, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_name);
    VELK_OM_ATTRIBUTE_ID(m_userClasses);

    UString GetName() const { return m_name.GetUString(); }
    /// The name's UTF-8 bytes, valid until the name changes.
    std::string const& GetNameUtf8() const { return m_name.utf8(); }
    void SetName(UString const& name) { OM::Pattern::SetUtf8(this, m_nameAttId, name); }

    void remove_all_user_classes();
    /// Appends a user class (UTF-8); an empty text or one the entity has already adds nothing.
    void add_user_class(const char* userClass);
    int ask_user_class_count() const { return m_userClasses.GetLength(); }
    /// User class i (0-based) into text; an index outside the list gives an empty text and false.
    bool ask_user_class_nth(int index, UString& text) const;
    std::vector<UString> GetUserClasses() const;

private:
    OM::Utf8String m_name;
    OM::Vla<std::string> m_userClasses;
};

/// Degree-of-freedom types: 1 linear, 2 rotary; any other value moves nothing.
enum QV_KIM_degof_types_t : int { QV_KIM_DEGOF_NONE = 0, QV_KIM_DEGOF_LINEAR = 1, QV_KIM_DEGOF_ROTARY = 2 };
/// The axis of the junction frame a degree of freedom moves along (linear) or about (rotary).
enum QV_KIM_degof_direction_t : int {
    QV_KIM_DIRECTION_NONE = 0,
    QV_KIM_DIRECTION_X = 1,
    QV_KIM_DIRECTION_MINUS_X = 2,
    QV_KIM_DIRECTION_Y = 3,
    QV_KIM_DIRECTION_MINUS_Y = 4,
    QV_KIM_DIRECTION_Z = 5,
    QV_KIM_DIRECTION_MINUS_Z = 6,
};

VELK_OM_CLASS_ID(QV_KIM_junction);

/// A coordinate frame of a component at model position: an origin and an orientation whose rows are
/// the frame's x, y and z axes, and optionally the coordinate-system entity that shows it.
class QV_KIM_junction : public QV_storable_entity {
    VELK_OM_CLASS(QV_KIM_junction, QV_storable_entity)
public:
    VELK_OM_ATTRIBUTE_ID(m_origin);
    VELK_OM_ATTRIBUTE_ID(m_orientation);
    VELK_OM_ATTRIBUTE_ID(m_csys);

    VELK_OM_FACTORY_METHOD(QV_KIM_junction, Create, InitCreate)
    void InitCreate(OM::Object* owner) { init_object(owner); }

    Math::Point3 GetOrigin() const { return {m_origin[0], m_origin[1], m_origin[2]}; }
    void SetOrigin(Math::Point3 origin);
    /// Rows: the frame's x, y and z axes.
    Math::Matrix3 GetOrientation() const;
    void SetOrientation(Math::Matrix3 const& orientation);
    /// The frame's placement in its part: [orientation^T | origin].
    Math::TransformMatrix GetFrame() const;
    /// The coordinate-system entity that shows the frame (0 when none).
    tag_t GetCsys() const { return m_csys; }
    void SetCsys(tag_t csys) { OM::Pattern::SetValue(this, m_csysAttId, m_csys, csys); }

private:
    OM::FixedArray<double, 3> m_origin{0.0, 0.0, 0.0};
    OM::FixedArray<double, 9> m_orientation{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    tag_t m_csys = 0;
};

VELK_OM_CLASS_ID(QV_KIM_degof);

/// A degree of freedom (an axis): type, direction, a flag, an index unique in its kinematics, two limit
/// pairs, further settings whose meaning belongs to the motion code, the junction it moves in, and its
/// current value (millimetres or radians).
class QV_KIM_degof : public QV_storable_entity {
    VELK_OM_CLASS(QV_KIM_degof, QV_storable_entity)
public:
    VELK_OM_ATTRIBUTE_ID(m_type);
    VELK_OM_ATTRIBUTE_ID(m_direction);
    VELK_OM_ATTRIBUTE_ID(m_flag);
    VELK_OM_ATTRIBUTE_ID(m_index);
    VELK_OM_ATTRIBUTE_ID(m_junction);
    VELK_OM_ATTRIBUTE_ID(m_entity);
    VELK_OM_ATTRIBUTE_ID(m_limits);
    VELK_OM_ATTRIBUTE_ID(m_settings);
    VELK_OM_ATTRIBUTE_ID(m_field);
    VELK_OM_ATTRIBUTE_ID(m_directField);
    VELK_OM_ATTRIBUTE_ID(m_value);

    static constexpr int SettingCount = 8;

    VELK_OM_FACTORY_METHOD(QV_KIM_degof, Create, InitCreate)
    void InitCreate(OM::Object* owner) { init_object(owner); }

    int GetType() const { return m_type; }
    void SetType(int type) { OM::Pattern::SetValue(this, m_typeAttId, m_type, type); }
    int GetDirection() const { return m_direction; }
    void SetDirection(int direction) { OM::Pattern::SetValue(this, m_directionAttId, m_direction, direction); }
    bool GetFlag() const { return m_flag; }
    void SetFlag(bool flag) { OM::Pattern::SetValue(this, m_flagAttId, m_flag, flag); }
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { OM::Pattern::SetValue(this, m_indexAttId, m_index, index); }

    /// The junction whose frame the degree of freedom moves in (null: the identity frame).
    QV_KIM_junction* GetJunction() const;
    void SetJunction(QV_KIM_junction* junction);
    /// The entity the degree of freedom holds (0 when none).
    tag_t GetEntity() const { return m_entity; }
    void SetEntity(tag_t entity) { OM::Pattern::SetValue(this, m_entityAttId, m_entity, entity); }

    /// Limit pair 0 or 1. Other pairs raise OM_INDEX_OUT_OF_RANGE.
    double GetLowerLimit(int pair) const { return OM::Pattern::GetFixed(m_limits, 2 * CheckedPair(pair)); }
    double GetUpperLimit(int pair) const { return OM::Pattern::GetFixed(m_limits, 2 * CheckedPair(pair) + 1); }
    void SetLowerLimit(int pair, double value);
    void SetUpperLimit(int pair, double value);
    /// Further settings 0 to SettingCount - 1, kept for the motion code (meaning is theirs).
    double GetSetting(int index) const { return OM::Pattern::GetFixed(m_settings, index); }
    void SetSetting(int index, double value);
    int GetField() const { return m_field; }
    void ClearField() { OM::Pattern::SetValue(this, m_fieldAttId, m_field, 0); }
    double GetDirectField() const { return m_directField; }
    void SetDirectField(double value) { OM::Pattern::SetValue(this, m_directFieldAttId, m_directField, value); }

    double GetValue() const { return m_value; }
    /// Sets the current value as given: not clamped to the limits, not undo-logged (see invariant 5).
    void SetValue(double value) { m_value = value; }

    /// The motion M(v) of the current value in the junction frame.
    Math::TransformMatrix GetLocalMotion() const;
    /// When M(v) is a translation other than none (a linear degree of freedom with a value other than
    /// zero along a valid direction): true, and its offset, so that M(v) is Translation(offset).
    bool GetLocalOffset(Math::Vector3& offset) const;
    /// The same test: true, the axis of the offset (0 x, 1 y, 2 z) and its element there; its other
    /// elements are +0.0.
    bool GetLocalOffsetAlong(int& axis, double& along) const
    {
        if (m_type != QV_KIM_DEGOF_LINEAR || m_value == 0.0 || m_direction < QV_KIM_DIRECTION_X ||
            m_direction > QV_KIM_DIRECTION_MINUS_Z)
            return false;
        axis = (m_direction - 1) / 2;
        along = m_direction % 2 == 0 ? -m_value : m_value;
        return true;
    }

private:
    friend class QV_KIM_component;  // its walks fetch values ahead of reading them
    static int CheckedPair(int pair);

    int m_type = 0;
    int m_direction = 0;
    bool m_flag = false;
    int m_index = 0;
    OM::Object* m_junction = nullptr;
    tag_t m_entity = 0;
    OM::FixedArray<double, 4> m_limits{0.0, 0.0, 0.0, 0.0};
    OM::FixedArray<double, SettingCount> m_settings{};
    int m_field = 0;
    double m_directField = 0.0;
    double m_value = 0.0;
};

/// The callbacks of the component traversals. The placement is the component's absolute placement in
/// its part for the current axis values, valid during the call. Answer true to end the walk.
using QV_KIM_placement_callback = bool (*)(QV_KIM_component* component, Math::TransformMatrix* placement, void* context);
using QV_KIM_component_callback = bool (*)(QV_KIM_component* component, void* context);

VELK_OM_CLASS_ID(QV_KIM_component);

/// A component of a kinematics: mounted geometry (tags of bodies and part occurrences), junctions,
/// children, at most one degree of freedom, and a back reference to the press-line object bound to it.
class QV_KIM_component : public QV_storable_entity {
    VELK_OM_CLASS(QV_KIM_component, QV_storable_entity)
public:
    VELK_OM_ATTRIBUTE_ID(m_kim);
    VELK_OM_ATTRIBUTE_ID(m_parent);
    VELK_OM_ATTRIBUTE_ID(m_children);
    VELK_OM_ATTRIBUTE_ID(m_geometry);
    VELK_OM_ATTRIBUTE_ID(m_junctions);
    VELK_OM_ATTRIBUTE_ID(m_degof);
    VELK_OM_ATTRIBUTE_ID(m_tvcData);

    /// Results of AttachChild besides 0 (success).
    static constexpr int AttachNoChild = 1;
    static constexpr int AttachChildHasParent = 2;
    static constexpr int AttachToItself = 3;
    static constexpr int AttachWouldMakeCycle = 4;
    static constexpr int AttachOtherKinematics = 5;

    /// The kinematics that owns the component; null until it joins one (creation with a kinematics,
    /// a component or a main object as owner, SetRootComponent or AttachChild).
    QV_KIM* GetKim() const;

    // Mounted geometry, in mounting order.
    int AskGeometryCount() const { return m_geometry.GetLength(); }
    tag_t AskGeometry(int index) const { return OM::Pattern::GetElement(m_geometry, index); }
    std::vector<tag_t> GetGeometry() const { return m_geometry.values(); }
    bool HasGeometry(tag_t geometry) const;
    /// Appends the tag (the second argument is reserved, 0); a tag mounted already, or 0, adds nothing.
    void MountGeometry(tag_t geometry, int reserved);
    /// True when the tag was mounted here.
    bool UnmountGeometry(tag_t geometry);
    /// MountGeometry of each tag in list order, in one change of the mounted geometry; the number mounted.
    int MountGeometries(std::vector<tag_t> const& geometry);
    /// UnmountGeometry of each tag in list order, in one change of the mounted geometry; with
    /// stopAtMissing, only the tags before the first that is not mounted here (then) go. The number
    /// taken off.
    int UnmountGeometries(std::vector<tag_t> const& geometry, bool stopAtMissing);

    // Junctions (owned), in the order they were added.
    int AskJunctionCount() const { return static_cast<int>(m_junctions.size()); }
    QV_KIM_junction* AskJunction(int index) const;
    void AddJunction(QV_KIM_junction* junction);
    bool RemoveJunction(QV_KIM_junction* junction);

    // The tree.
    QV_KIM_component* GetParent() const;
    int AskChildCount() const { return static_cast<int>(m_children.size()); }
    QV_KIM_component* AskChild(int index) const;
    std::vector<QV_KIM_component*> GetChildren() const { return OM::Pattern::List<QV_KIM_component>(m_children); }
    /// The children links as they are stored, members that are no components included.
    OM::LinkSet const& ChildLinks() const noexcept { return m_children; }
    /// Makes child the last child of this component (arguments two and three are reserved, 0). 0 on
    /// success; otherwise one of the Attach... results and nothing changed (invariant 1).
    int AttachChild(QV_KIM_component* child, int reserved1, int reserved2);
    /// The same at a position among the children (clamped to the child count).
    int AttachChildAt(QV_KIM_component* child, int position);
    /// Takes component off wherever it hangs (it stays in its kinematics); nothing for a free one.
    void DetachComponent(QV_KIM_component* component);
    /// Whether candidate is this component or lies below it.
    bool IsAncestorOf(QV_KIM_component const* candidate) const;
    /// A hint for walks that read many components in a known order; it changes nothing. It starts
    /// fetching what taking the component's move reads, one stage at a time: 0 the component, 1 its
    /// degree of freedom (the component fetched), 2 the degree of freedom's junction (both fetched).
    /// (Inlined where it is called: an out-of-line call would be taken for one without effect and
    /// dropped.)
    [[gnu::always_inline]] void PrefetchMove(int stage) const noexcept
    {
        if (stage <= 0)
            PrefetchObject<QV_KIM_component>(this);
        else if (m_degof == nullptr)
            return;
        else if (stage == 1)
            PrefetchObject<QV_KIM_degof>(m_degof);
        else if (m_degof->GetOMClassId() == QV_KIM_degof::ThisClassId)
            if (OM::Object const* junction = static_cast<QV_KIM_degof const*>(m_degof)->m_junction)
                PrefetchObject<QV_KIM_junction>(junction);
    }

    // Degree of freedom (owned).
    QV_KIM_degof* GetDegof() const;
    /// Makes degof the component's degree of freedom; the one it had is deleted.
    void SetDegof(QV_KIM_degof* degof);
    void ClearDegof() { SetDegof(nullptr); }

    // The press-line object bound to the component (null when none).
    OM::Object* GetTvcData() const { return m_tvcData; }
    void SetTvcData(OM::Object* object) { OM::SetReferencedObject(this, m_tvcDataAttId, object); }

    /// The component's placement for the current axis values (invariant 4).
    Math::TransformMatrix ComputePlacement() const;

    // Traversals of this component and everything below it (invariant 6).
    void TraverseWithPlacements(QV_KIM_placement_callback callback, void* context);
    void Traverse(QV_KIM_component_callback callback, void* context);
    /// The same with a function object (the host's own convenience).
    void ForEach(std::function<bool(QV_KIM_component*)> const& visit);

    // Searches of the subtree, first match in traversal order.
    QV_KIM_degof* FindDegofByName(const char* utf8Name) const;
    /// The degrees of freedom of the names in one walk, null for a name no axis carries.
    std::vector<QV_KIM_degof*> FindDegofsByName(std::vector<std::string_view> const& utf8Names) const;
    /// 0 with out set to the component that carries the axis, or null.
    int FindComponentByAxisName(const char* utf8Name, QV_KIM_component** out) const;
    /// The component of the subtree on which the geometry is mounted, or null.
    QV_KIM_component* FindComponentOfGeometry(tag_t geometry) const;

    /// Valuators (the sources of the axis values): resetting them puts every axis of the subtree back
    /// to model position (value 0). The stand-in keeps no value source besides the value itself, so
    /// deleting them does the same.
    void ResetValuators();
    void DeleteValuators();

private:
    friend class QV_KIM;
    // Starts fetching every cache line of an object of class T at object.
    template <class T>
    [[gnu::always_inline]] static void PrefetchObject(void const* object) noexcept
    {
        auto const* bytes = static_cast<char const*>(object);
        for (std::size_t at = 0; at < sizeof(T); at += 64)
            __builtin_prefetch(bytes + at);
        __builtin_prefetch(bytes + sizeof(T) - 1);
    }
    OM::Object* m_kim = nullptr;
    OM::Object* m_parent = nullptr;
    OM::LinkSet m_children;
    OM::TagVla m_geometry;
    OM::LinkSet m_junctions;
    OM::Object* m_degof = nullptr;
    OM::Object* m_tvcData = nullptr;
};

class QV_KIM_componentFactory {
public:
    /// A new component in the part of the owner (a tag of any object). It joins the owner's kinematics
    /// when the owner is a kinematics, a component or a main object. The flag is reserved (false).
    static QV_KIM_component* object(tag_t owner, bool reserved);
};

VELK_OM_CLASS_ID(QV_KIM);

/// A kinematics model: its root components and every component it owns. Abstract for the object
/// manager: the kinematics models of this host are SIM_KIM objects.
class QV_KIM : public QV_storable_entity {
    VELK_OM_CLASS(QV_KIM, QV_storable_entity)
public:
    VELK_OM_ATTRIBUTE_ID(m_roots);
    VELK_OM_ATTRIBUTE_ID(m_components);

    int AskRootComponentCount() const { return static_cast<int>(m_roots.size()); }
    /// Root i, or null outside the list.
    QV_KIM_component* AskRootComponent(int index) const;
    /// Makes component root i (index == count appends; a component that hangs somewhere is detached
    /// first); null removes root i. The component joins this kinematics.
    void SetRootComponent(int index, QV_KIM_component* component);

    /// Every component this kinematics owns, attached or not, in creation order.
    std::vector<QV_KIM_component*> GetComponents() const { return OM::Pattern::List<QV_KIM_component>(m_components); }
    /// Makes the kinematics own the component (a component owned by another one is refused: false).
    bool AdoptComponent(QV_KIM_component* component);
    /// Whether a degree of freedom of one of the components has this index.
    bool IsDegofIndexTaken(int index) const;
    /// The lowest index from 1 that no degree of freedom of the components has.
    int AskFirstFreeDegofIndex() const;

private:
    OM::LinkSet m_roots;
    OM::LinkSet m_components;
};

VELK_OM_CLASS_ID(SIM_KIM);

/// The machine-kinematics model of a part.
class SIM_KIM : public QV_KIM {
    VELK_OM_CLASS(SIM_KIM, QV_KIM)
};

class SIM_KIMFactory {
public:
    /// A new kinematics model in the part of the owner. The flag is reserved (false).
    static SIM_KIM* object(tag_t owner, bool reserved);
};

VELK_OM_CLASS_ID(SIM_KIM_main);

/// The machine-kinematics main object of a part: it owns the part's kinematics model. A main object made
/// for an object (a kinematic model adapter, rather than a part) lives as long as that object: deleting
/// the object deletes the main object and its kinematics too, so that a part whose model was replaced
/// does not keep the old machine behind the new one.
class SIM_KIM_main : public QV_storable_entity {
    VELK_OM_CLASS(SIM_KIM_main, QV_storable_entity)
public:
    VELK_OM_ATTRIBUTE_ID(m_kim);
    VELK_OM_ATTRIBUTE_ID(m_sourceInstance);
    VELK_OM_ATTRIBUTE_ID(m_madeFor);

    /// The object the main object was made for going away takes the main object with it (action 4).
    void on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                              OM::MethodicObject* referenced, OM_deleted_ref_action_t* action) override;
    /// The object the main object was made for; null when made for a part.
    OM::Object* GetMadeFor() const { return m_madeFor; }

    SIM_KIM* GetKim() const;
    /// Sets the kinematics model; the one it had is deleted.
    void SetKim(SIM_KIM* kim);
    /// The instance through which init_from_part saw its source (0 when not a copy).
    tag_t GetSourceInstance() const { return m_sourceInstance; }

    /// Makes this main object a deep copy of the source's kinematics, in this object's part: the
    /// model's name, every component with its name, user classes, junctions, degree of freedom (with
    /// every setting, limit, value and name), children and mounted geometry. With an instance (the
    /// ASSY_instance that added the source's part to this object's part), mounted bodies and part
    /// occurrences are mapped to their occurrences under it and junction frames are carried by the
    /// instance's transform; a tag without an occurrence there is left out. Without one (0) everything
    /// is copied as it is. Press-line back references are not copied. A kinematics this main object had
    /// is deleted first.
    /// @throws OM_INVALID_TAG (68) when source is this object.
    void init_from_part(SIM_KIM_main& source, tag_t instance);

private:
    friend class SIM_KIM_mainFactory;
    OM::Object* m_kim = nullptr;
    tag_t m_sourceInstance = 0;
    OM::Object* m_madeFor = nullptr;
};

class SIM_KIM_mainFactory {
public:
    /// A new main object in the part of the owner, made for the owner when the owner is not a part.
    /// The flag is reserved (false).
    static SIM_KIM_main* object(tag_t owner, bool reserved);
};

namespace Tooling {

/// The machine-kinematics library's queries for other libraries, registered with
/// System::LibraryCallbackRegistrant under the library "libquenta".
class IQuentaUtilityInterface {
public:
    static constexpr const char* InterfaceName = "Velk::Tooling::IQuentaUtilityInterface";
    static constexpr const char* LibraryName = "libquenta";
    virtual ~IQuentaUtilityInterface() = default;
    /// The machine-kinematics main object of the part (the first one made), or null.
    virtual SIM_KIM_main* AskKinematicsMainOfPart(tag_t part) const = 0;
};

}  // namespace Tooling

}  // namespace Velk

// Creation functions of the older interface; each makes the object in the part of the owner's tag.
Velk::QV_KIM_junction* QV_KIM_junction_create(Velk::tag_t owner);
Velk::QV_KIM_degof* QV_KIM_degof_create(Velk::tag_t owner);
/// A new kinematics model (a SIM_KIM, the host's one concrete kind).
Velk::QV_KIM* QV_KIM_create(Velk::tag_t owner);
Velk::SIM_KIM_main* SIM_KIM_main_create(Velk::tag_t owner);

/// The first machine-kinematics main object of the part (0: the root part), or null.
Velk::SIM_KIM_main* SIM_KIM_ask_main_of_part(Velk::tag_t part);

/// The structure stamp of the session's kinematics (invariant 7); it never goes back.
inline std::uint64_t QV_KIM_ask_structure_stamp()
{
    return Velk::OM::AskWatchedChangeStamp();
}

namespace Velk {

/// Values derived from the structure of the kinematics, by key, kept for as long as the structure stamp
/// stays (invariant 7): the first use after the stamp moved finds the table empty. Keys are typically
/// pointers or tags of the objects the values were derived from; a pointer key cannot dangle, since
/// deleting its object moves the stamp on.
template <class Key, class Value>
class QV_KIM_structure_cache {
public:
    /// The value kept for the key, taken out of the table (a default one when none), so that a use that
    /// runs into another use of the same key (a walk inside a walk) never changes it under the first.
    Value Take(Key const& key)
    {
        auto const found = Current().find(key);
        if (found == m_values.end())
            return Value{};
        Value value = std::move(found->second);
        m_values.erase(found);
        return value;
    }
    /// Keeps the value for the key, if the structure is still the one of stamp (what the value was
    /// derived under); otherwise it is dropped.
    void Keep(Key const& key, Value value, std::uint64_t stamp)
    {
        if (stamp == QV_KIM_ask_structure_stamp())
            Current()[key] = std::move(value);
    }
    /// The value kept for the key in place, a default one made when none.
    Value& At(Key const& key) { return Current()[key]; }

private:
    std::unordered_map<Key, Value>& Current()
    {
        std::uint64_t const now = QV_KIM_ask_structure_stamp();
        if (m_stamp != now) {
            m_values.clear();
            m_stamp = now;
        }
        return m_values;
    }

    std::uint64_t m_stamp = 0;
    std::unordered_map<Key, Value> m_values;
};

}  // namespace Velk

/// Verdict on a candidate component name:
///  0 valid; 1 empty; 2 longer than QV_KIM_name_max_bytes; 3 holds a blank or control character;
///  4 holds one of the reserved characters " ' / \ : ; , * ? < > | ; 5 not valid UTF-8.
int QV_KIM_name_validate(Velk::UString const& name);
inline constexpr std::size_t QV_KIM_name_max_bytes = 128;

/// out = prefix followed by the smallest number from 1 that makes a name no component of the
/// kinematics has (invariant 3); component, when given, is the one to be named and does not count.
/// 0 on success, 68 without a kinematics.
int QV_KIM_create_default_comp_name(Velk::QV_KIM* kim, Velk::QV_KIM_component* component, Velk::UString const& prefix,
                                    Velk::UString& out);

/// Names the junction base when no other junction of the kinematics has that name, else base + "_" +
/// the smallest number from 1 that is free; out (when given) receives the name. 0 on success, 68 without
/// a kinematics or junction.
int QV_KIM_create_default_junction_name(Velk::QV_KIM* kim, Velk::QV_KIM_junction* junction, Velk::UString const& base,
                                        Velk::UString* out = nullptr);

// The builder base of every motion: it creates or edits one motion, moves the selected bodies into the
// motion's own kinematic component below the component that holds the first of them, links the motion
// to its parent motion or mount point, and marks its curve out of date. It computes no curve: the list
// builders have all motions recalculated after their commits (Motion::RecalculateAllMotions).
//
// The steps of a class run from this class down to the concrete class: InitializeFromObject runs
// CascadeInitializeFromObject, ConfigureObjectDetails runs CascadeConfigureObjectDetails, and each
// class's cascade first calls its base's and then its own Implement... step.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "update/Velk_Builder.hpp"

#include <set>
#include <vector>

namespace Velk {
class UICOMPKR_list;
}  // namespace Velk
namespace Velk::OM {
class TagSet;
}  // namespace Velk::OM

namespace Velk::Tarvic {

class IMotionParent;
class KinematicComponent;
class KinematicModel;
class Motion;
class PressModelRoot;
class TVCData;

// Message numbers of the motion builders.
inline constexpr int TVC_MOTION_BUILDER_NO_PARENT = 80000101;
inline constexpr int TVC_MOTION_BUILDER_NO_COMPONENT = 80000110;
inline constexpr int TVC_MOTION_BUILDER_NO_SETUP = 80000118;
inline constexpr int TVC_MOTION_BUILDER_NO_PART = 80000122;
inline constexpr int TVC_MOTION_BUILDER_NO_PRESS_MODEL_ROOT = 80000157;
inline constexpr int TVC_MOTION_BUILDER_NO_KINEMATIC_MODEL = 80000159;
inline constexpr int TVC_MOTION_BUILDER_NO_OBJECT = 80000161;
inline constexpr int TVC_MOTION_BUILDER_CAM_WITHOUT_COMPONENT = 80000162;
inline constexpr int TVC_MOTION_BUILDER_BODY_MISSING = 3791001;
inline constexpr int TVC_MOTION_BUILDER_NO_BODY = 690025;

VELK_OM_CLASS_ID(MotionBuilder);

class MotionBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(MotionBuilder, KRX_BUILDER)
public:
    VELK_OM_ATTRIBUTE_ID(m_kinematicModel);
    VELK_OM_ATTRIBUTE_ID(m_pressModelRoot);
    VELK_OM_ATTRIBUTE_ID(m_disabled);
    VELK_OM_ATTRIBUTE_ID(m_description);
    VELK_OM_ATTRIBUTE_ID(m_camDisplayName);
    VELK_OM_ATTRIBUTE_ID(m_motionParent);

    /// Binds the builder to the part, the model, the root and the edited motion (null: a new motion), then
    /// fills the builder's values from the motion (or the defaults).
    void InitCreate(PART_part& part, KinematicModel& model, PressModelRoot& root, Motion* motion);

    /// An edited object exists (after the first commit of a new motion too).
    bool IsInEditMode() const;
    /// Marks the edited motion out of date, so that a list builder commits it again. Nothing without one.
    virtual void SetOutOfDate();
    /// Removes the edited motion from the press model, deletes it and clears the edited object. Nothing
    /// without one.
    virtual void DeleteCam();
    /// Adds the bodies the last commit placed. The base adds nothing.
    virtual void GetCommittedGeometry(std::set<tag_t>& geometry) const;
    /// Whether the builder's values differ from those of a builder made afresh for its motion: they were
    /// edited since the builder was filled from the motion. False in create mode, and for a builder class
    /// that makes no fresh builder of itself.
    bool IsEdited() const;

    /// Records that the builder made entity (a direction, axis or point it offers for the motion): when the
    /// builder is deleted, the entity goes with it unless something else refers to it. Entities a caller
    /// made and handed to the builder are never recorded.
    void NoteMadeEntity(tag_t entity) const;
    /// Deletes the entities the builder made that nothing refers to.
    void cascade_destroy() override;

    /// 80000159 without kinematic model, else 80000157 without press model root, else 0.
    int validate_nothrow() override;
    /// Creates the motion when there is none, places its component and bodies, links it to its parent,
    /// applies the builder's values, finalizes it and marks it and the motions below it out of date, then
    /// runs one host update. Returns the motion's tag. The selection is checked before anything changes.
    /// @throws 3791001 "Motion body is missing", 80000159, 80000110 (no component holds the first body),
    ///         80000161 (no object), 80000101 (no parent found, or a chosen parent that is the motion or
    ///         rides on it)
    tag_t commit() override;

    // ---- values ----
    KinematicModel* GetKinematicModel() const;
    void SetKinematicModel(KinematicModel* model);
    PressModelRoot* GetPressModelRoot() const;
    void SetPressModelRoot(PressModelRoot* root);
    /// The parent the user chose; null lets the commit find it.
    IMotionParent* GetMotionParent() const;
    void SetMotionParent(IMotionParent* parent);
    bool GetDisabled() const { return m_disabled; }
    void SetDisabled(bool disabled) { OM::Pattern::SetValue(this, m_disabledAttId, m_disabled, disabled); }
    UString GetDescription() const { return m_description.GetUString(); }
    void SetDescription(UString const& text) { OM::Pattern::SetUtf8(this, m_descriptionAttId, text); }
    UString GetCamDisplayName() const { return m_camDisplayName.GetUString(); }
    void SetCamDisplayName(UString const& name) { OM::Pattern::SetUtf8(this, m_camDisplayNameAttId, name); }
    /// The edited motion; null in create mode.
    Motion* GetObject() const;
    void SetObject(Motion* motion);

protected:
    virtual void CascadeInitializeFromObject();
    virtual void CascadeConfigureObjectDetails();
    /// A new builder of this class for the same motion in the same part; the base makes none (null).
    virtual MotionBuilder* CreateBuilderForSameMotion() const;
    /// Whether other, a builder of the same class, holds the same values. Each class compares its own
    /// values after those of its base.
    virtual bool HasSameValues(MotionBuilder const& other) const;
    /// Whether two direction, axis or point entities (tags) stand for the same place: the same tag, or
    /// entities of one class with equal points and directions. Tag 0 equals only itself.
    static bool SameEntity(tag_t first, tag_t second);
    /// Refuses a selection that the commit could not place, before the commit changes anything.
    /// Subclasses that place more bodies add their checks after the base's.
    virtual void CheckSelection() const;
    /// 80000101 when the commit would find no motion or mount point to carry the motion (no parent set,
    /// and none bound to a component at or above the first body's, the motion's own excepted); else 0.
    int MotionParentFailure() const;
    /// The kinematic component that holds body as mounted geometry; raises 80000110 (with text when
    /// given) when none does and 80000159 without kinematic model.
    KinematicComponent* ParentComponentOf(tag_t body, const char* noComponentText) const;
    /// Takes the object out of the kinematic tree like TVCData::RemoveFromTree, and hands back the child
    /// components it had, to be given back with ReattachChildComponents.
    static std::vector<tag_t> RemoveFromTreeKeepingChildren(TVCData& object);
    /// Hangs the components (tags) below the object's component again: the motions and drives that rode
    /// on the object keep riding on it. A component that now holds the object's component stays.
    static void ReattachChildComponents(TVCData& object, std::vector<tag_t> const& children);

private:
    void ImplementInitializeFromObject();
    void ImplementConfigureObjectDetails();
    void InitializeFromObject();
    void ConfigureObjectDetails();
    /// The commit after its selection checks.
    tag_t CommitChecked();
    void ConfigureMotionKinematic();
    void ConfigureParentChildRelationship();
    /// A new motion of the concrete class in the part. Abstract (580203).
    virtual Motion* CreateNewMotionObject(tag_t part) const;
    /// The bodies that move with the motion. Abstract (580203).
    virtual std::vector<tag_t> GetSelectedMotionGeometry() const;

    OM::Object* m_kinematicModel = nullptr;
    OM::Object* m_pressModelRoot = nullptr;
    bool m_disabled = false;
    OM::Utf8String m_description;
    OM::Utf8String m_camDisplayName;
    OM::Object* m_motionParent = nullptr;
};

/// The commit of the motion list builders: validates and commits every entry of list whose motion is
/// new or out of date (in list order, by tag, since each commit runs a host update), gathers the bodies
/// the entries committed into committed (cleared first), and when there are any recalculates the
/// out-of-date motions of part and runs one host update.
/// @throws what an entry's validate or commit raises (the entries before it stay committed)
void CommitMotionListEntries(UICOMPKR_list const& list, OM::TagSet& committed, tag_t part);

}  // namespace Velk::Tarvic

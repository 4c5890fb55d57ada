// Linked bodies: a copy of a solid body of one part made in another part, placed so that, seen in the
// assembly that holds both, it lies where the source does, and kept with a feature record that says
// where it came from. Updating the record copies the source again, when the source's part is open.
//
// The record names its source by the source part's name and the body's entity label (tags change when
// parts are loaded again, labels do not), and keeps the placement that carries source-part coordinates
// into target-part coordinates.
#pragma once

#include "geometry/Velk_Math.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"

namespace Velk {

/// Message numbers of linked bodies.
inline constexpr int LUMA_ERR_NOT_A_SOLID_BODY = 650201;
inline constexpr int LUMA_ERR_NOT_A_PART = 650202;
inline constexpr int LUMA_ERR_NO_ASSEMBLY_CONTEXT = 650203;
inline constexpr int LUMA_ERR_SOURCE_NOT_OPEN = 650204;

/// Options of a link: the linked body follows changes of its source when the record is updated.
inline constexpr int LUMA_option_associative = 0x1;

VELK_OM_CLASS_ID(LUMA_linked_body_feature);

class LUMA_linked_body_feature : public OM::VersionedObject {
    VELK_OM_CLASS(LUMA_linked_body_feature, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_sourcePartName);
    VELK_OM_ATTRIBUTE_ID(m_sourceLabel);
    VELK_OM_ATTRIBUTE_ID(m_sourceToTarget);
    VELK_OM_ATTRIBUTE_ID(m_body);
    VELK_OM_ATTRIBUTE_ID(m_options);

    UString GetSourcePartName() const { return m_sourcePartName.GetUString(); }
    int GetSourceLabel() const { return m_sourceLabel; }
    Math::TransformMatrix GetSourceToTarget() const;
    /// The linked body in the target part (0 once it was deleted).
    tag_t GetLinkedBody() const;
    int GetOptions() const { return m_options; }

private:
    friend struct LinkedBodyAccess;
    OM::Utf8String m_sourcePartName;
    int m_sourceLabel = 0;
    OM::FixedArray<double, 16> m_sourceToTarget{};
    OM::Object* m_body = nullptr;
    int m_options = 0;
};

}  // namespace Velk

/// Links a solid body into targetPart. source is a solid body or an entity occurrence of one. The
/// assembly context is the occurrence through which the source is seen: for a body, a part occurrence of
/// the body's part (0: the body is seen in its own part's coordinates); for an entity occurrence it is
/// ignored (the occurrence carries its own). Both the source and the target part are placed in the part
/// that holds the context (for the target: its first part occurrence there, or the holding part itself).
/// The linked body gets the source's name; feature receives the record (may be null).
/// 0 on success; LUMA_ERR_NOT_A_SOLID_BODY, LUMA_ERR_NOT_A_PART or LUMA_ERR_NO_ASSEMBLY_CONTEXT (the
/// target part does not occur where the source is seen), and nothing made.
int LUMA_create_linked_body(Velk::tag_t source, Velk::tag_t targetPart, Velk::tag_t context, Velk::tag_t* feature,
                            Velk::tag_t* linkedBody);
/// Switches an option of the record on or off. 0, or 68 for a tag that is no record.
int LUMA_set_option(Velk::tag_t feature, int option, bool on);
/// Brings the linked body up to date: with LUMA_option_associative on, its geometry is copied from the
/// source again. 0; LUMA_ERR_SOURCE_NOT_OPEN when the source part is not open or has no such body
/// (the body stays as it is); 68 for a tag that is no record.
int LUMA_update_feature(Velk::tag_t feature);
/// The record of a linked body, 0 when the body is not linked.
Velk::tag_t LUMA_ask_feature_of_body(Velk::tag_t body);

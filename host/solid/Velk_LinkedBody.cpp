/*
 * Copies a solid body from one part into another, moved by a rigid placement, and leaves a record
 * in the target part from which the copy can be made again. Creation resolves the source to a
 * body, a holding part and a placement there, finds the target part's placement in the same
 * holding part and folds both into one matrix. An update starts from the record alone: it finds
 * the source among the open parts by name and label and applies the stored matrix, without looking
 * at the assembly again.
 */
#include "solid/Velk_LinkedBody.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_Part.hpp"
#include "solid/Velk_SolidBody.hpp"

namespace Velk {

VELK_OM_REGISTER(LUMA_linked_body_feature, "Velk::LUMA_linked_body_feature", 1000, 0x0, "Velk::OM::VersionedObject",
                 "Velk::LUMA_linked_body_feature", 1, VELK_OM_SIZE(LUMA_linked_body_feature), 3120261234u,
                 VELK_OM_ATT(LUMA_linked_body_feature, m_sourcePartName, 1001, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(LUMA_linked_body_feature, m_sourceLabel, 1002, 0x0, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(LUMA_linked_body_feature, m_sourceToTarget, 1003, 0x0, 0x100006, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(LUMA_linked_body_feature, m_body, 1004, 0x404000, 0x4, 0x10000, "Velk::SOLID_body",
                             nullptr),
                 VELK_OM_ATT(LUMA_linked_body_feature, m_options, 1005, 0x0, 0x3, 0x0, nullptr, nullptr));

Math::TransformMatrix LUMA_linked_body_feature::GetSourceToTarget() const
{
    Math::TransformMatrix placement;
    for (std::size_t i = 0; i < 16; ++i)
        placement[i] = m_sourceToTarget[i];
    return placement;
}

tag_t LUMA_linked_body_feature::GetLinkedBody() const { return m_body != nullptr ? m_body->GetOMTag() : 0; }

// Writes the record's private attributes for the functions below. A new record has no option set,
// so LUMA_update_feature does nothing with it until LUMA_set_option has turned
// LUMA_option_associative on.
struct LinkedBodyAccess {
    static LUMA_linked_body_feature* Create(tag_t targetPart, SOLID_body const& source,
                                            Math::TransformMatrix const& sourceToTarget, SOLID_body& linked)
    {
        auto* feature = OM::Pattern::CreateObjectOf<LUMA_linked_body_feature>();
        feature->init_object(OM::TagToPointer(targetPart));
        PART_part const* sourcePart = PART_ask_part_of_object_p(&source);
        OM::Pattern::SetUtf8(feature, LUMA_linked_body_feature::m_sourcePartNameAttId,
                             sourcePart != nullptr ? sourcePart->GetName() : UString());
        OM::Pattern::SetValue(feature, LUMA_linked_body_feature::m_sourceLabelAttId, feature->m_sourceLabel,
                              source.GetEntityLabel());
        // The matrix is written element by element without a Pattern setter, so the record is
        // logged here, before the first element changes.
        OM::Pattern::LogUnlessFlagged(feature);
        for (std::size_t i = 0; i < 16; ++i)
            feature->m_sourceToTarget[i] = sourceToTarget[i];
        OM::Pattern::SetReference(feature, LUMA_linked_body_feature::m_bodyAttId, &linked);
        return feature;
    }
    static void SetOptions(LUMA_linked_body_feature& feature, int options)
    {
        OM::Pattern::SetValue(&feature, LUMA_linked_body_feature::m_optionsAttId, feature.m_options, options);
    }
    static SOLID_body* Linked(LUMA_linked_body_feature const& feature)
    {
        return OM::Pattern::GetReference<SOLID_body>(feature.m_body);
    }
};

namespace {

SOLID_body* SolidBodyOf(tag_t tag) { return static_cast<SOLID_body*>(OM::TagToTypedPointer(tag, SOLID_bodyClassId)); }

LUMA_linked_body_feature* FeatureOf(tag_t tag)
{
    return static_cast<LUMA_linked_body_feature*>(OM::TagToTypedPointer(tag, LUMA_linked_body_featureClassId));
}

/// Where a source is seen: its body, the part that holds the view and the placement into that part.
struct SourceView {
    SOLID_body* body = nullptr;
    tag_t holdingPart = 0;
    Math::TransformMatrix placement;
};

bool ResolveSource(tag_t source, tag_t context, SourceView& view)
{
    if (OCC_is_entity_occurrence(source)) {
        auto const* occurrence = static_cast<OCC_entity_occurrence const*>(OM::TagToPointer(source));
        view.body = SolidBodyOf(OCC_ask_prototype_of_occ(source));
        view.holdingPart = occurrence->GetOMPartTag();
        view.placement = occurrence->GetTransform();
        return view.body != nullptr;
    }
    view.body = SolidBodyOf(source);
    if (view.body == nullptr)
        return false;
    view.holdingPart = view.body->GetOMPartTag();
    if (context != 0) {
        // The context must be an occurrence of the very part that owns the body; an occurrence of
        // another part would supply a placement that has nothing to do with it.
        if (!OCC_is_part_occurrence(context) || OCC_ask_prototype_of_occ(context) != view.holdingPart)
            return false;
        auto const* occurrence = static_cast<OCC_part_occurrence const*>(OM::TagToPointer(context));
        view.holdingPart = occurrence->GetOMPartTag();
        view.placement = occurrence->GetTransform();
    }
    return true;
}

/// The placement of targetPart in holdingPart: the identity for the part itself, else that of its first
/// part occurrence there.
bool PlacementOfPartIn(tag_t holdingPart, tag_t targetPart, Math::TransformMatrix& placement)
{
    if (holdingPart == targetPart) {
        placement = Math::TransformMatrix::Identity();
        return true;
    }
    for (OM::Object* object : OM::ObjectsOfClass(holdingPart, OCC_part_occurrenceClassId)) {
        auto const* occurrence = static_cast<OCC_part_occurrence const*>(object);
        if (occurrence->GetPrototypePart() != nullptr && occurrence->GetPrototypePart()->GetTag() == targetPart) {
            placement = occurrence->GetTransform();
            return true;
        }
    }
    return false;
}

}  // namespace

}  // namespace Velk

using namespace Velk;

int LUMA_create_linked_body(tag_t source, tag_t targetPart, tag_t context, tag_t* feature, tag_t* linkedBody)
{
    if (OM::TagToTypedPointer(targetPart, PART_partClassId) == nullptr)
        return LUMA_ERR_NOT_A_PART;
    SourceView view;
    if (!ResolveSource(source, context, view))
        return LUMA_ERR_NOT_A_SOLID_BODY;
    Math::TransformMatrix targetPlacement;
    if (!PlacementOfPartIn(view.holdingPart, targetPart, targetPlacement))
        return LUMA_ERR_NO_ASSEMBLY_CONTEXT;
    // Read from right to left: source part to holding part, then holding part to target part. With
    // plain shifts along x of 100 for the source and 30 for the target, a source point at 5 lies
    // at 105 in the holding part and at 75 in the target part, so the matrix shifts by 70.
    Math::TransformMatrix const sourceToTarget = Math::InvertRigid(targetPlacement) * view.placement;
    tag_t body = 0;
    // The geometry is stored already moved, in target-part coordinates. A failure leaves before
    // the record is made and before either output is written.
    if (int const error = ES_create_solid_body(targetPart, view.body->GetBody().Transformed(sourceToTarget),
                                               view.body->GetName().c_str(), &body))
        return error;
    LUMA_linked_body_feature* record =
        LinkedBodyAccess::Create(targetPart, *view.body, sourceToTarget, *SolidBodyOf(body));
    if (feature != nullptr)
        *feature = record->GetTag();
    if (linkedBody != nullptr)
        *linkedBody = body;
    return 0;
}

int LUMA_set_option(tag_t feature, int option, bool on)
{
    LUMA_linked_body_feature* record = FeatureOf(feature);
    if (record == nullptr)
        return 68;
    // option is a bit mask and the other bits keep their state: switching 0x1 off in 0x3 leaves
    // 0x2.
    LinkedBodyAccess::SetOptions(*record, on ? (record->GetOptions() | option) : (record->GetOptions() & ~option));
    return 0;
}

int LUMA_update_feature(tag_t feature)
{
    LUMA_linked_body_feature* record = FeatureOf(feature);
    if (record == nullptr)
        return 68;
    // A link that is not associative has nothing to follow: the answer is 0 and the source is not
    // even looked for.
    if ((record->GetOptions() & LUMA_option_associative) == 0)
        return 0;
    SOLID_body* linked = LinkedBodyAccess::Linked(*record);
    if (linked == nullptr)
        return LUMA_ERR_SOURCE_NOT_OPEN;
    for (PART_part* part : Part::OpenParts()) {
        if (part->GetName() != record->GetSourcePartName())
            continue;
        // The label may belong to an entity of another class, for which the cast gives null. The
        // search then goes on, since another open part can bear the same name.
        auto* source = dynamic_cast<SOLID_body*>(RM_find_entity_by_label(part->GetTag(), record->GetSourceLabel()));
        if (source == nullptr)
            continue;
        // Uses the placement found at creation, so a component moved in the assembly since then
        // does not move the linked body.
        linked->SetBody(source->GetBody().Transformed(record->GetSourceToTarget()));
        return 0;
    }
    return LUMA_ERR_SOURCE_NOT_OPEN;
}

tag_t LUMA_ask_feature_of_body(tag_t body)
{
    OM::Object const* object = OM::TagToPointer(body);
    if (object == nullptr)
        return 0;
    // Searching the body's own part is enough, because creation puts the record and the linked
    // body in the same part.
    for (OM::Object* candidate : OM::ObjectsOfClass(object->GetOMPartTag(), LUMA_linked_body_featureClassId)) {
        auto const* record = static_cast<LUMA_linked_body_feature const*>(candidate);
        if (record->GetLinkedBody() == body)
            return record->GetTag();
    }
    return 0;
}

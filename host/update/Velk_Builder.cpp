/*
 * Registers the builder bases and the extended object with the object manager and gives the bases
 * their default behaviour. A builder is bound to a part, validated, then committed; the base
 * reports 0 and commits nothing, so derived builders override those steps. BuilderDeletionGuard
 * passes a finished builder to the update queue, which deletes it later.
 */
#include "update/Velk_Builder.hpp"

#include "om/Velk_OMInternal.hpp"
#include "system/Velk_Error.hpp"
#include "update/Velk_Update.hpp"

namespace Velk {

VELK_OM_REGISTER(KRX_BASE_BUILDER, "Velk::KRX_BASE_BUILDER", 0x80000000, 0x1001, "Velk::OM::TaggedObject",
                 "Velk::KRX_BASE_BUILDER", 0, nullptr, 0);

VELK_OM_REGISTER(KRX_BUILDER, "Velk::KRX_BUILDER", 0x80000001, 0x1001, "Velk::KRX_BASE_BUILDER", "Velk::KRX_BUILDER",
                 0, nullptr, 0,
                 VELK_OM_ATT(KRX_BUILDER, m_object, 0x80000000, 0x404001, 0x4, 0x10000, "Velk::OM::Object", nullptr));

void KRX_BASE_BUILDER::init_object(PART_part* part)
{
    if (part != nullptr)
        init_object(part->GetTag());
}

void KRX_BASE_BUILDER::init_object(tag_t part)
{
    OM::Object* owner = OM::TagToPointer(part);
    if (owner == nullptr)
        return;
    // Logged before the move: an entry made afterwards would hold the changed state.
    OM::Pattern::LogUnlessFlagged(this);
    // An owner whose part tag is 0 is taken to be the part itself, so its own tag is used.
    OM::Internal::Session::Get().MovePart(this, owner->GetOMPartTag() ? owner->GetOMPartTag() : part);
}

PART_part* KRX_BASE_BUILDER::ask_owning_part() const
{
    return PART_ask_part_of_object_p(this);
}

int KRX_BASE_BUILDER::validate_nothrow()
{
    return 0;
}

void KRX_BASE_BUILDER::validate()
{
    if (int const failure = validate_nothrow())
        ERROR_raise(__FILE__, __LINE__, failure);
}

tag_t KRX_BASE_BUILDER::commit()
{
    return 0;
}

void KRX_BUILDER::SetObject(OM::Object* object)
{
    OM::Pattern::SetReference(this, m_objectAttId, object);
}

void BuilderDeletionGuard::Release()
{
    if (m_builder != 0)
        UPDATE_log_object_to_delete(OM::TagToPointer(m_builder));
    // Clearing the tag makes a second call, such as the destructor's after an explicit Release, do
    // nothing.
    m_builder = 0;
}

namespace BaseTypes {

VELK_OM_REGISTER(ExtendedObject, "Velk::BaseTypes::ExtendedObject", 1000, 0x1, "Velk::OM::VersionedObject",
                 "Velk::BaseTypes::ExtendedObject", 1, nullptr, OM::LayoutWithoutAttributes);

void ExtendedObject::InitExtendedObject(tag_t part)
{
    init_object(OM::TagToPointer(part));
}

int ExtendedObject::GetEntityType() const
{
    return 0;
}

}  // namespace BaseTypes

}  // namespace Velk

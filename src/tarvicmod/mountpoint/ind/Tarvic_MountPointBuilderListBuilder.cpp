/*
 * Creates a mount point builder for each mount point found in a part and runs validation and
 * commit over them as a group. The host list is stored first and then filled, and both overrides
 * pass it to static walks that accept any builder list. Commit does not validate, so a caller who
 * wants the check must ask for it beforehand.
 */
#include "tarvicmod/mountpoint/ind/Tarvic_MountPointBuilderListBuilder.hpp"

#include "features/Velk_Features.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPointBuilder.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"
#include "update/Velk_BuilderList.hpp"

namespace Velk::Tarvic {

// The list is an owned reference, so it goes (with its builders) when the list builder goes.
VELK_OM_REGISTER(MountPointBuilderListBuilder, "Velk::Tarvic::MountPointBuilderListBuilder", 0x80000001, 0x1000,
                 "Velk::KRX_BUILDER", "Velk::Tarvic::MountPointBuilderListBuilder", 0,
                 VELK_OM_SIZE(MountPointBuilderListBuilder), 0,
                 VELK_OM_ATT(MountPointBuilderListBuilder, m_builders, 0x80000000, 0xc04001, 0x4, 0x10000,
                             "Velk::UICOMPKR_list", nullptr));

char* MountPointBuilderListBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.MountPointBuilderListBuilder");
}

UICOMPKR_list* MountPointBuilderListBuilder::GetBuilders() const
{
    return OM::Pattern::GetReference<UICOMPKR_list>(m_builders);
}

void MountPointBuilderListBuilder::SetBuilders(UICOMPKR_list* builders)
{
    OM::Pattern::SetReference(this, m_buildersAttId, builders);
}

void MountPointBuilderListBuilder::InitInstance(PART_part* part)
{
    init_object(part);
    // The list has to be set before PopulateList runs, because that method fetches it again
    // through GetBuilders and appends to it.
    SetBuilders(UICOMPKR_listFactory::object(part ? PART_ask_cm_part_of_part(part->GetTag()) : 0));
    PopulateList();
}

void MountPointBuilderListBuilder::PopulateList()
{
    PART_part* const part = ask_owning_part();
    ERROR_CHECK(part);
    UICOMPKR_list* const builders = GetBuilders();
    // Creating a builder also enters the bodies already mounted on its mount point into the shared
    // map. After the loop, a builder with the OnlyUnmounted filter therefore refuses those bodies
    // too.
    for (MountPoint* mountPoint : Util::FindMountPoints(part, nullptr)) {
        if (mountPoint != nullptr)
            builders->append(MountPointBuilderFactory::FromObject(part, mountPoint));
    }
}

int MountPointBuilderListBuilder::ValidateList(UICOMPKR_list const* builders)
{
    if (builders == nullptr)
        return 0;
    for (KRX_BASE_BUILDER* builder : builders->GetBuilders()) {
        if (builder == nullptr)
            continue;
        // Results 0, 5, 7 give 5, and the third builder is not asked.
        if (int const failure = builder->validate_nothrow())
            return failure;
    }
    return 0;
}

void MountPointBuilderListBuilder::CommitList(UICOMPKR_list const* builders)
{
    if (builders == nullptr)
        return;
    // By tag: each commit runs a host update, which may delete objects.
    std::vector<tag_t> tags;
    for (KRX_BASE_BUILDER* builder : builders->GetBuilders())
        tags.push_back(builder ? builder->GetOMTag() : 0);
    for (tag_t const tag : tags) {
        // The pointer is looked up just before its commit, so a builder deleted by an earlier
        // update is skipped; one kept from the first loop could dangle.
        if (auto* builder = static_cast<KRX_BASE_BUILDER*>(OM::TagToTypedPointer(tag, KRX_BASE_BUILDERClassId)))
            builder->commit();
    }
}

int MountPointBuilderListBuilder::validate_nothrow()
{
    return ValidateList(GetBuilders());
}

tag_t MountPointBuilderListBuilder::commit()
{
    CommitList(GetBuilders());
    // The tags that the single commits return are dropped.
    return 0;
}

}  // namespace Velk::Tarvic

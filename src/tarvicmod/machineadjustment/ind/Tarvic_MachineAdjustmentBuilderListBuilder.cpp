/*
 * Gathers the machine adjustments of a part, makes a builder for each and keeps these in one host
 * builder list. InitInstance creates that list and must run before the other methods, which read
 * it through GetBuilders. Validation and commit hold no loop of their own: both pass the list to
 * the static routines of the mount point list builder.
 */
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustmentBuilderListBuilder.hpp"

#include "features/Velk_Features.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustment.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustmentBuilder.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPointBuilderListBuilder.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"
#include "update/Velk_BuilderList.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(MachineAdjustmentBuilderListBuilder, "Velk::Tarvic::MachineAdjustmentBuilderListBuilder",
                 0x80000001, 0x1000, "Velk::KRX_BUILDER", "Velk::Tarvic::MachineAdjustmentBuilderListBuilder", 0,
                 VELK_OM_SIZE(MachineAdjustmentBuilderListBuilder), 0,
                 VELK_OM_ATT(MachineAdjustmentBuilderListBuilder, m_builders, 0x80000000, 0xc04001, 0x4, 0x10000,
                             "Velk::UICOMPKR_list", nullptr));

char* MachineAdjustmentBuilderListBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.MachineAdjustmentBuilderListBuilder");
}

UICOMPKR_list* MachineAdjustmentBuilderListBuilder::GetBuilders() const
{
    return OM::Pattern::GetReference<UICOMPKR_list>(m_builders);
}

void MachineAdjustmentBuilderListBuilder::SetBuilders(UICOMPKR_list* builders)
{
    // Set through the attribute id, not by plain assignment to m_builders, so that the object
    // manager handles the change as one of this object's attributes.
    OM::Pattern::SetReference(this, m_buildersAttId, builders);
}

void MachineAdjustmentBuilderListBuilder::InitInstance(PART_part* part)
{
    init_object(part);
    ERROR_CHECK(part);
    UICOMPKR_list* const builders = UICOMPKR_listFactory::object(part ? PART_ask_cm_part_of_part(part->GetTag()) : 0);
    // The list is attached before it is filled, so builders already appended stay reachable from
    // this object if making a later one throws.
    SetBuilders(builders);
    for (MachineAdjustment* adjustment : Util::FindMachineAdjustments(part)) {
        // Null entries are skipped, so the list can be shorter than the query's result.
        if (adjustment != nullptr)
            builders->append(MachineAdjustmentBuilderFactory::FromObject(part, adjustment));
    }
}

int MachineAdjustmentBuilderListBuilder::validate_nothrow()
{
    return MountPointBuilderListBuilder::ValidateList(GetBuilders());
}

tag_t MachineAdjustmentBuilderListBuilder::commit()
{
    MountPointBuilderListBuilder::CommitList(GetBuilders());
    return 0;
}

}  // namespace Velk::Tarvic

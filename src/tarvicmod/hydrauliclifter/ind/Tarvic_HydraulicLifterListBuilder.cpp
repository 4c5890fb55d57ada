/*
 * Supplies the hydraulic lifter entries of a list builder: each lifter found in the owning part
 * gets its own HydraulicLifterBuilder, and a further entry starts from a null lifter. Both paths
 * go through the same factory with the same owning part.
 */
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifterListBuilder.hpp"

#include "system/Velk_Memory.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifter.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifterBuilder.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(HydraulicLifterListBuilder, "Velk::Tarvic::HydraulicLifterListBuilder", 0x80000000, 0x1000,
                 "Velk::Tarvic::UserCamListBuilder", "Velk::Tarvic::HydraulicLifterListBuilder", 0,
                 VELK_OM_SIZE(HydraulicLifterListBuilder), 0);

char* HydraulicLifterListBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.HydraulicLifterListBuilder");
}

int HydraulicLifterListBuilder::validate_nothrow()
{
    return 0;
}

// A part without lifters gives an empty vector; the builder for a new lifter comes only from
// CreateNewEntryBuilder.
std::vector<KRX_BASE_BUILDER*> HydraulicLifterListBuilder::CreateBuildersList()
{
    PART_part* const part = ask_owning_part();
    std::vector<KRX_BASE_BUILDER*> builders;
    for (HydraulicLifter* lifter : Util::FindHydraulicLifters(part, nullptr))
        builders.push_back(HydraulicLifterBuilderFactory::Create(part, lifter));
    return builders;
}

KRX_BASE_BUILDER* HydraulicLifterListBuilder::CreateNewEntryBuilder()
{
    return HydraulicLifterBuilderFactory::Create(ask_owning_part(), static_cast<HydraulicLifter*>(nullptr));
}

}  // namespace Velk::Tarvic

/*
 * Supplies the entries for editing a part's rotary cams together. Existing cams are collected by
 * FindRotaryCams and each gets its own RotaryCamBuilder, in the order found; a further entry is a
 * builder without a cam.
 */
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCamListBuilder.hpp"

#include "system/Velk_Memory.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCam.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCamBuilder.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(RotaryCamListBuilder, "Velk::Tarvic::RotaryCamListBuilder", 0x80000000, 0x1000,
                 "Velk::Tarvic::UserCamListBuilder", "Velk::Tarvic::RotaryCamListBuilder", 0,
                 VELK_OM_SIZE(RotaryCamListBuilder), 0);

char* RotaryCamListBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.RotaryCamListBuilder");
}

int RotaryCamListBuilder::validate_nothrow()
{
    return 0;
}

std::vector<RotaryCam*> RotaryCamListBuilder::FindRotaryCams(PART_part const* part)
{
    std::vector<RotaryCam*> cams;
    // A null part gives an empty list, and so no entry builders.
    if (part == nullptr)
        return cams;
    for (OM::Object* object : OM::ObjectsOfClass(part->GetTag(), RotaryCamClassId))
        if (object->GetOMClassId() == RotaryCamClassId)
            cams.push_back(static_cast<RotaryCam*>(object));
    return cams;
}

std::vector<KRX_BASE_BUILDER*> RotaryCamListBuilder::CreateBuildersList()
{
    PART_part* const part = ask_owning_part();
    std::vector<KRX_BASE_BUILDER*> builders;
    for (RotaryCam* cam : FindRotaryCams(part))
        builders.push_back(RotaryCamBuilderFactory::Create(part, cam));
    return builders;
}

KRX_BASE_BUILDER* RotaryCamListBuilder::CreateNewEntryBuilder()
{
    // With a null cam the entry starts at backstop 0 without an axis.
    return RotaryCamBuilderFactory::Create(ask_owning_part(), static_cast<RotaryCam*>(nullptr));
}

}  // namespace Velk::Tarvic

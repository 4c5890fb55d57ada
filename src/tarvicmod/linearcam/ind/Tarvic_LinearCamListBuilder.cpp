/*
 * Supplies the linear cam specifics of the list builder: which cams of the part are listed and
 * which builder edits each. CreateBuildersList turns the cams found by FindLinearCams into one
 * builder apiece, while CreateNewEntryBuilder makes a builder that has no cam yet.
 */
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamListBuilder.hpp"

#include "system/Velk_Memory.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCam.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamBuilder.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(LinearCamListBuilder, "Velk::Tarvic::LinearCamListBuilder", 0x80000000, 0x1000,
                 "Velk::Tarvic::UserCamListBuilder", "Velk::Tarvic::LinearCamListBuilder", 0,
                 VELK_OM_SIZE(LinearCamListBuilder), 0);

char* LinearCamListBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.LinearCamListBuilder");
}

int LinearCamListBuilder::validate_nothrow()
{
    return 0;
}

std::vector<LinearCam*> LinearCamListBuilder::FindLinearCams(PART_part const* part)
{
    std::vector<LinearCam*> cams;
    if (part == nullptr)
        return cams;
    // The query also returns objects of derived classes. Comparing the exact class id drops them,
    // which an IsOfClass test would not do.
    for (OM::Object* object : OM::ObjectsOfClass(part->GetTag(), LinearCamClassId))
        if (object->GetOMClassId() == LinearCamClassId)
            cams.push_back(static_cast<LinearCam*>(object));
    return cams;
}

std::vector<KRX_BASE_BUILDER*> LinearCamListBuilder::CreateBuildersList()
{
    PART_part* const part = ask_owning_part();
    std::vector<KRX_BASE_BUILDER*> builders;
    // Without an owning part the search returns an empty list, so the factory is not called with a
    // null part here.
    for (LinearCam* cam : FindLinearCams(part))
        builders.push_back(LinearCamBuilderFactory::Create(part, cam));
    return builders;
}

KRX_BASE_BUILDER* LinearCamListBuilder::CreateNewEntryBuilder()
{
    return LinearCamBuilderFactory::Create(ask_owning_part(), static_cast<LinearCam*>(nullptr));
}

}  // namespace Velk::Tarvic

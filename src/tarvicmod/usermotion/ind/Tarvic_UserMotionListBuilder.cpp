#include "tarvicmod/usermotion/ind/Tarvic_UserMotionListBuilder.hpp"

#include "features/Velk_Features.hpp"
#include "om/Velk_TagSet.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotion.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotionBuilder.hpp"
#include "update/Velk_BuilderList.hpp"
#include "update/Velk_Update.hpp"

namespace Velk::Tarvic {

// The builder list is owned (it takes its builders with it); the tag set is made for the builder and so
// is deleted with it: neither needs a delete of its own when the builder is destroyed.
VELK_OM_REGISTER(UserMotionListBuilder, "Velk::Tarvic::UserMotionListBuilder", 0x80000002, 0x1000, "Velk::KRX_BUILDER",
                 "Velk::Tarvic::UserMotionListBuilder", 0, VELK_OM_SIZE(UserMotionListBuilder), 0,
                 VELK_OM_ATT(UserMotionListBuilder, m_camList, 0x80000000, 0xc04001, 0x4, 0x10000,
                             "Velk::UICOMPKR_list", nullptr),
                 VELK_OM_ATT(UserMotionListBuilder, m_committedGeometry, 0x80000001, 0x404001, 0x4, 0x10000,
                             "Velk::OM::TagSet", nullptr));

UICOMPKR_list* UserMotionListBuilder::GetCamList() const
{
    return OM::Pattern::GetReference<UICOMPKR_list>(m_camList);
}

OM::TagSet* UserMotionListBuilder::GetCommittedGeometry() const
{
    return OM::Pattern::GetReference<OM::TagSet>(m_committedGeometry);
}

void UserMotionListBuilder::InitCreate(tag_t object)
{
    tag_t const part = object != 0 ? PART_ask_part_of_object(object) : Part::Context::GetActiveRootPartTag();
    init_object(part);
    OM::Pattern::SetReference(this, m_camListAttId, UICOMPKR_listFactory::object(PART_ask_cm_part_of_part(part)));
    OM::Pattern::SetReference(this, m_committedGeometryAttId, OM::TagSetFactory::object(this));
}

char* UserMotionListBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.UserMotionListBuilder");
}

int UserMotionListBuilder::validate_nothrow()
{
    return 0;
}

// Exactly the user motions, without the rams of hydraulic lifters (slave motions of a subclass): the
// lifter's builder rebuilds its ram from the plunger on every commit, so edits made here would be lost
// or, worse, place the ram's bodies somewhere the lifter does not know.
std::vector<UserMotionBuilder*> UserMotionListBuilder::CreateBuildersList()
{
    std::vector<UserMotionBuilder*> builders;
    PART_part* const part = ask_owning_part();
    if (ERROR_NEVER(part == nullptr))
        return builders;
    for (OM::Object* object : OM::ObjectsOfClass(part->GetTag(), UserMotionClassId)) {
        auto* const motion = static_cast<UserMotion*>(object);
        if (motion->GetOMClassId() != UserMotionClassId || motion->IsSlaveInterfaceObject())
            continue;
        builders.push_back(UserMotionBuilderFactory::Create(part, motion));
    }
    return builders;
}

UserMotionBuilder* UserMotionListBuilder::CreateNewEntryBuilder()
{
    return UserMotionBuilderFactory::Create(ask_owning_part(), static_cast<UserMotion*>(nullptr));
}

int UserMotionListBuilder::PopulateList()
{
    UICOMPKR_list* const list = GetCamList();
    if (ERROR_NEVER(list == nullptr))
        return 0;
    std::vector<UserMotionBuilder*> const builders = CreateBuildersList();
    if (!builders.empty()) {
        for (UserMotionBuilder* builder : builders)
            list->append(builder);
    } else {
        list->append(CreateNewEntryBuilder());
    }
    return 0;
}

tag_t UserMotionListBuilder::commit()
{
    OM::TagSet* const committed = GetCommittedGeometry();
    UICOMPKR_list const* const list = GetCamList();
    if (ERROR_NEVER(committed == nullptr || list == nullptr))
        return 0;
    CommitMotionListEntries(*list, *committed, GetOMPartTag());
    return 0;
}

void UserMotionListBuilder::GetCommittedGeometry(std::set<tag_t>& geometry) const
{
    if (OM::TagSet const* const committed = GetCommittedGeometry())
        for (tag_t body : committed->GetTagsRange())
            geometry.insert(body);
}

}  // namespace Velk::Tarvic

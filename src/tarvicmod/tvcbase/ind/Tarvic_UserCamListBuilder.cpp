/*
 * Collects one entry builder per cam in a list and commits them together. InitCreate binds the
 * builder to a part and makes the list and the tag set, so it has to run before the other calls
 * can do their work. PopulateList then fills the list through two hooks that a concrete cam kind
 * overrides. The commit hands the list and the tag set to CommitMotionListEntries, and
 * GetCommittedGeometry later reads the same tag set.
 */
#include "tarvicmod/tvcbase/ind/Tarvic_UserCamListBuilder.hpp"

#include "features/Velk_Features.hpp"
#include "om/Velk_TagSet.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Motion.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_MotionBuilder.hpp"
#include "update/Velk_BuilderList.hpp"
#include "update/Velk_Update.hpp"

namespace Velk::Tarvic {

// The builder list is owned (it takes its builders with it); the tag set is made for the builder and so
// is deleted with it: neither needs a delete of its own when the builder is destroyed.
VELK_OM_REGISTER(UserCamListBuilder, "Velk::Tarvic::UserCamListBuilder", 0x80000002, 0x1001, "Velk::KRX_BUILDER",
                 "Velk::Tarvic::UserCamListBuilder", 0, nullptr, 0,
                 VELK_OM_ATT(UserCamListBuilder, m_camList, 0x80000000, 0xc04001, 0x4, 0x10000, "Velk::UICOMPKR_list",
                             nullptr),
                 VELK_OM_ATT(UserCamListBuilder, m_committedGeometry, 0x80000001, 0x404001, 0x4, 0x10000,
                             "Velk::OM::TagSet", nullptr));

UICOMPKR_list* UserCamListBuilder::GetCamList() const
{
    return OM::Pattern::GetReference<UICOMPKR_list>(m_camList);
}

void UserCamListBuilder::SetCamList(UICOMPKR_list* list)
{
    OM::Pattern::SetReference(this, m_camListAttId, list);
}

OM::TagSet* UserCamListBuilder::GetCommittedGeometry() const
{
    return OM::Pattern::GetReference<OM::TagSet>(m_committedGeometry);
}

void UserCamListBuilder::SetCommittedGeometry(OM::TagSet* geometry)
{
    OM::Pattern::SetReference(this, m_committedGeometryAttId, geometry);
}

void UserCamListBuilder::InitCreate(tag_t object)
{
    tag_t const part = object != 0 ? PART_ask_part_of_object(object) : Part::Context::GetActiveRootPartTag();
    init_object(part);
    SetCamList(UICOMPKR_listFactory::object(PART_ask_cm_part_of_part(part)));
    SetCommittedGeometry(OM::TagSetFactory::object(this));
}

std::vector<KRX_BASE_BUILDER*> UserCamListBuilder::CreateBuildersList()
{
    // PopulateList calls this hook first, so a concrete cam kind must override it before its list
    // can be filled.
    VELK_OM_ABSTRACT_METHOD(UserCamListBuilder, CreateBuildersList);
}

KRX_BASE_BUILDER* UserCamListBuilder::CreateNewEntryBuilder()
{
    VELK_OM_ABSTRACT_METHOD(UserCamListBuilder, CreateNewEntryBuilder);
}

int UserCamListBuilder::PopulateList()
{
    UICOMPKR_list* const list = GetCamList();
    if (ERROR_NEVER(list == nullptr))
        return 0;
    // The list is not cleared first, so a second call appends entries again. Three existing cams
    // give three entries and CreateNewEntryBuilder is not called; no cams give exactly one entry,
    // for a new cam.
    std::vector<KRX_BASE_BUILDER*> const builders = CreateBuildersList();
    if (!builders.empty()) {
        for (KRX_BASE_BUILDER* builder : builders)
            list->append(builder);
    } else {
        list->append(CreateNewEntryBuilder());
    }
    return 0;
}

tag_t UserCamListBuilder::commit()
{
    OM::TagSet* const committed = GetCommittedGeometry();
    UICOMPKR_list const* const list = GetCamList();
    // The result is 0 here as well as after a commit, so a caller cannot tell the two apart by the
    // return value.
    if (ERROR_NEVER(committed == nullptr || list == nullptr))
        return 0;
    CommitMotionListEntries(*list, *committed, GetOMPartTag());
    return 0;
}

void UserCamListBuilder::GetCommittedGeometry(std::set<tag_t>& geometry) const
{
    // Adds to the caller's set without emptying it, so the bodies of several builders can be
    // gathered in one set.
    if (OM::TagSet const* const committed = GetCommittedGeometry())
        for (tag_t body : committed->GetTagsRange())
            geometry.insert(body);
}

}  // namespace Velk::Tarvic

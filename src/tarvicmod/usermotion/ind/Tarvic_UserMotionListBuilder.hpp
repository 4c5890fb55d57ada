// The list builder of the user motions of a part: one entry builder per user motion (or one for a new
// motion when there is none). Its commit commits the entries whose motion is new or out of date, then
// recalculates every out-of-date motion once and runs one host update.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "update/Velk_Builder.hpp"

#include <set>
#include <vector>

namespace Velk {
class UICOMPKR_list;
namespace OM {
class TagSet;
}
}  // namespace Velk

namespace Velk::Tarvic {

class UserMotionBuilder;

VELK_OM_CLASS_ID(UserMotionListBuilder);

class UserMotionListBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(UserMotionListBuilder, KRX_BUILDER)
public:
    VELK_OM_ATTRIBUTE_ID(m_camList);
    VELK_OM_ATTRIBUTE_ID(m_committedGeometry);

    /// Binds the builder to the part of object (0: the active root part) and makes the empty builder list
    /// (in that part's modelling part) and the empty tag set. Both go with the builder.
    void InitCreate(tag_t object);

    /// "VornOpen.Tarvic.UserMotionListBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// Always 0: each entry is validated when it is committed.
    int validate_nothrow() override;
    /// Appends one entry builder per user motion of the part that the user edits (the rams of hydraulic
    /// lifters are left out: their lifter's builder makes them), or a single new-motion entry when there
    /// is none. 0.
    virtual int PopulateList();
    /// Commits, in list order, every entry whose motion is missing or out of date (validating it first, so
    /// its failure is raised); when that placed any body, recalculates the part's out-of-date motions and
    /// runs one host update. Returns 0.
    tag_t commit() override;

    /// One builder for each user motion of the part that the user edits, in the part's order.
    std::vector<UserMotionBuilder*> CreateBuildersList();
    /// A builder for a new user motion.
    UserMotionBuilder* CreateNewEntryBuilder();
    /// Adds the bodies the last commit placed.
    void GetCommittedGeometry(std::set<tag_t>& geometry) const;

    UICOMPKR_list* GetCamList() const;
    OM::TagSet* GetCommittedGeometry() const;

private:
    OM::Object* m_camList = nullptr;
    OM::Object* m_committedGeometry = nullptr;
};

class UserMotionListBuilderFactory {
public:
    VELK_OM_FACTORY_METHOD(UserMotionListBuilder, Create, InitCreate)
};

}  // namespace Velk::Tarvic

// The list builder base of cams: one entry builder per existing cam (or one for a new cam when there is
// none). Its commit commits the entries whose cam is new or out of date, then recalculates every
// out-of-date motion once and runs one host update.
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

VELK_OM_CLASS_ID(UserCamListBuilder);

class UserCamListBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(UserCamListBuilder, KRX_BUILDER)
public:
    VELK_OM_ATTRIBUTE_ID(m_camList);
    VELK_OM_ATTRIBUTE_ID(m_committedGeometry);

    /// Binds the builder to the part of object (0: the active root part) and makes the empty builder list
    /// (in that part's modelling part) and the empty tag set. Both go with the builder.
    void InitCreate(tag_t object);

    /// Appends one entry builder per existing cam, or a single new-cam entry when there is none. 0.
    int PopulateList();
    /// Commits, in list order, every entry whose cam is missing or out of date (validating it first, so
    /// its failure is raised); when that placed any body, recalculates the part's out-of-date motions and
    /// runs one host update. Returns 0.
    tag_t commit() override;
    /// Adds the bodies the last commit placed.
    void GetCommittedGeometry(std::set<tag_t>& geometry) const;

    UICOMPKR_list* GetCamList() const;
    void SetCamList(UICOMPKR_list* list);
    OM::TagSet* GetCommittedGeometry() const;
    void SetCommittedGeometry(OM::TagSet* geometry);

private:
    /// One builder for each existing cam of the concrete kind, in the part's order. Abstract (580203).
    virtual std::vector<KRX_BASE_BUILDER*> CreateBuildersList();
    /// A builder for a new cam of the concrete kind. Abstract (580203).
    virtual KRX_BASE_BUILDER* CreateNewEntryBuilder();

    OM::Object* m_camList = nullptr;
    OM::Object* m_committedGeometry = nullptr;
};

}  // namespace Velk::Tarvic

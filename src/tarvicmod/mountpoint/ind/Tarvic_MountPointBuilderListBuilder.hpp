// One mount point builder for every mount point of a part, validated and committed in list order.
//
// The list builder owns its host builder list, and the list owns its builders: destroying the list
// builder destroys every builder in it, so the open-builder count of the mount map comes back down.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "update/Velk_Builder.hpp"

namespace Velk {
class UICOMPKR_list;
}

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(MountPointBuilderListBuilder);

class MountPointBuilderListBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(MountPointBuilderListBuilder, KRX_BUILDER)
public:
    VELK_OM_ATTRIBUTE_ID(m_builders);

    /// "VornOpen.Tarvic.MountPointBuilderListBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// ValidateList of the builders.
    int validate_nothrow() override;
    /// CommitList of the builders; returns 0.
    tag_t commit() override;

    UICOMPKR_list* GetBuilders() const;

    /// Every builder's validate_nothrow in list order (null entries skipped); the first non-zero result,
    /// else 0. 0 for a null list.
    static int ValidateList(UICOMPKR_list const* builders);
    /// Every builder's commit in list order (null entries skipped), without validating first. A commit
    /// that raises ends the walk; the builders committed before stay committed.
    static void CommitList(UICOMPKR_list const* builders);

private:
    friend class MountPointBuilderListBuilderFactory;
    void InitInstance(PART_part* part);
    void PopulateList();
    void SetBuilders(UICOMPKR_list* builders);

    OM::Object* m_builders = nullptr;
};

class MountPointBuilderListBuilderFactory {
public:
    /// A list builder in the part with a builder for each of the part's mount points
    /// (Util::FindMountPoints order).
    VELK_OM_FACTORY_METHOD(MountPointBuilderListBuilder, Instance, InitInstance)
};

}  // namespace Velk::Tarvic

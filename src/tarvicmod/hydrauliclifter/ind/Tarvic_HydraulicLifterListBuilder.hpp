// Edits all hydraulic lifters of a part at once: one HydraulicLifterBuilder per lifter below the part's
// mount points (or one for a new lifter when there is none); the commit commits the new or out-of-date
// entries and recalculates once.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_UserCamListBuilder.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(HydraulicLifterListBuilder);

class HydraulicLifterListBuilder : public UserCamListBuilder {
    VELK_OM_CLASS(HydraulicLifterListBuilder, UserCamListBuilder)
public:
    /// "VornOpen.Tarvic.HydraulicLifterListBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// Always 0: each entry is validated when it is committed.
    int validate_nothrow() override;

private:
    /// A builder for each lifter of Util::FindHydraulicLifters, in its order.
    std::vector<KRX_BASE_BUILDER*> CreateBuildersList() override;
    KRX_BASE_BUILDER* CreateNewEntryBuilder() override;
};

class HydraulicLifterListBuilderFactory {
public:
    /// The list builder of the part of object (0: the active root part).
    VELK_OM_FACTORY_METHOD(HydraulicLifterListBuilder, Create, InitCreate)
};

}  // namespace Velk::Tarvic

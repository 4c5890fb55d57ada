// Edits all linear cams of a part at once: one LinearCamBuilder per cam (or one for a new cam when the
// part has none); the commit commits the new or out-of-date entries and recalculates once.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_UserCamListBuilder.hpp"

namespace Velk::Tarvic {

class LinearCam;

VELK_OM_CLASS_ID(LinearCamListBuilder);

class LinearCamListBuilder : public UserCamListBuilder {
    VELK_OM_CLASS(LinearCamListBuilder, UserCamListBuilder)
public:
    /// "VornOpen.Tarvic.LinearCamListBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// Always 0: each entry is validated when it is committed.
    int validate_nothrow() override;

    /// The part's linear cams in creation order. Hydraulic lifters are linear cams too but are left out:
    /// a linear cam builder would edit a lifter without its ram.
    static std::vector<LinearCam*> FindLinearCams(PART_part const* part);

private:
    std::vector<KRX_BASE_BUILDER*> CreateBuildersList() override;
    KRX_BASE_BUILDER* CreateNewEntryBuilder() override;
};

class LinearCamListBuilderFactory {
public:
    /// The list builder of the part of object (0: the active root part).
    VELK_OM_FACTORY_METHOD(LinearCamListBuilder, Create, InitCreate)
};

}  // namespace Velk::Tarvic

// Edits all rotary cams of a part at once: one RotaryCamBuilder per cam (or one for a new cam when the
// part has none); the commit commits the new or out-of-date entries and recalculates once.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_UserCamListBuilder.hpp"

namespace Velk::Tarvic {

class RotaryCam;

VELK_OM_CLASS_ID(RotaryCamListBuilder);

class RotaryCamListBuilder : public UserCamListBuilder {
    VELK_OM_CLASS(RotaryCamListBuilder, UserCamListBuilder)
public:
    /// "VornOpen.Tarvic.RotaryCamListBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// Always 0: each entry is validated when it is committed.
    int validate_nothrow() override;

    /// The part's rotary cams in creation order. Hydraulic lifters are rotary cams too but are left out:
    /// a rotary cam builder would edit a lifter without its ram.
    static std::vector<RotaryCam*> FindRotaryCams(PART_part const* part);

private:
    std::vector<KRX_BASE_BUILDER*> CreateBuildersList() override;
    KRX_BASE_BUILDER* CreateNewEntryBuilder() override;
};

class RotaryCamListBuilderFactory {
public:
    /// The list builder of the part of object (0: the active root part).
    VELK_OM_FACTORY_METHOD(RotaryCamListBuilder, Create, InitCreate)
};

}  // namespace Velk::Tarvic

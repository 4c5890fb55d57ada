// One machine adjustment builder for every machine adjustment of a part, validated and committed in list
// order, as the mount point list builder does it (the press-line set-up commits it once to install
// every adjustment's current value). It owns its host builder list, and the list its builders.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "update/Velk_Builder.hpp"

namespace Velk {
class UICOMPKR_list;
}

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(MachineAdjustmentBuilderListBuilder);

class MachineAdjustmentBuilderListBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(MachineAdjustmentBuilderListBuilder, KRX_BUILDER)
public:
    VELK_OM_ATTRIBUTE_ID(m_builders);

    /// "VornOpen.Tarvic.MachineAdjustmentBuilderListBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// Every builder's validate_nothrow in list order; the first non-zero result, else 0.
    int validate_nothrow() override;
    /// Every builder's commit in list order, without validating first (each runs its own update).
    /// Returns 0.
    tag_t commit() override;

    UICOMPKR_list* GetBuilders() const;

private:
    friend class MachineAdjustmentBuilderListBuilderFactory;
    void InitInstance(PART_part* part);
    void SetBuilders(UICOMPKR_list* builders);

    OM::Object* m_builders = nullptr;
};

class MachineAdjustmentBuilderListBuilderFactory {
public:
    /// A list builder in the part with a builder for each machine adjustment of the part's press model
    /// root, in its order.
    VELK_OM_FACTORY_METHOD(MachineAdjustmentBuilderListBuilder, Instance, InitInstance)
};

}  // namespace Velk::Tarvic

// The builder that sets one machine adjustment's value and installs it in the controller: a constant
// axis value in the cam unit, named after the adjusted axis, in place of whatever axis control data the
// axis had.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"
#include "update/Velk_Builder.hpp"

namespace Velk::Tarvic {

class MachineAdjustment;

inline constexpr int TVC_MACHINE_ADJUSTMENT_NO_SETUP = 80000118;
inline constexpr int TVC_MACHINE_ADJUSTMENT_NO_CONTROLLER = 80000107;

VELK_OM_CLASS_ID(MachineAdjustmentBuilder);

class MachineAdjustmentBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(MachineAdjustmentBuilder, KRX_BUILDER)
public:
    VELK_OM_ATTRIBUTE_ID(m_adjustmentValue);

    /// "VornOpen.Tarvic.MachineAdjustmentBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// 80000118 when the owning part has no simulation setup, 80000107 when the setup has no controller,
    /// else 0. The value is not held to the adjustment's range.
    int validate_nothrow() override;
    /// Replaces the axis control data whose reference name is the adjustment's axis name (logged for
    /// deletion) by a new constant axis data of the value in the cam unit, stores the value as the
    /// adjustment's current one and runs the update. Returns 0. A controller without tree or cam unit
    /// gives an assertion and changes nothing.
    /// @throws 80000138 "No controller found while committing the MachineAdjustmentBuilder."
    tag_t commit() override;

    MachineAdjustment* GetMachineAdjustment() const;
    double GetAdjustmentValue() const { return m_adjustmentValue; }
    void SetAdjustmentValue(double value)
    {
        OM::Pattern::SetValue(this, m_adjustmentValueAttId, m_adjustmentValue, value);
    }
    /// Back to the adjustment's default height.
    void Reset();
    /// The adjustment's minimum and maximum offset, as offered to the user.
    double GetMinimumAdjustmentValue() const;
    double GetMaximumAdjustmentValue() const;
    /// The adjustment's axis name.
    UString GetAdjustmentName() const;
    /// The display name of the adjustment's operation; empty without one.
    UString GetLineComponentName() const;

private:
    friend class MachineAdjustmentBuilderFactory;
    void InitFromObject(PART_part* part, MachineAdjustment* adjustment);

    double m_adjustmentValue = 0.0;
};

class MachineAdjustmentBuilderFactory {
public:
    /// A builder in part for the adjustment, starting at its current value.
    VELK_OM_FACTORY_METHOD(MachineAdjustmentBuilder, FromObject, InitFromObject)
};

}  // namespace Velk::Tarvic

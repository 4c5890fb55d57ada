// The builder that edits a cushion control made when the press model was set up: its lifts, faceting
// tolerance, disabled state and names. It computes no curve: the cushion's curve follows at the next
// recalculation of all motions. A cushion without curve gets the placeholder (0.0 at every angle), so that
// it can be enabled and disabled like any motion.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"
#include "update/Velk_Builder.hpp"

namespace Velk::Tarvic {

class CushionControl;

// Message numbers of the cushion control builder.
inline constexpr int TVC_CUSHION_BUILDER_BAD_VALUE = 690008;
inline constexpr int TVC_CUSHION_BUILDER_NO_OBJECT = 80000161;

VELK_OM_CLASS_ID(CushionControlBuilder);

class CushionControlBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(CushionControlBuilder, KRX_BUILDER)
public:
    VELK_OM_ATTRIBUTE_ID(m_ventilationLiftDistance);
    VELK_OM_ATTRIBUTE_ID(m_ventilationStayDuration);
    VELK_OM_ATTRIBUTE_ID(m_binderLiftDistance);
    VELK_OM_ATTRIBUTE_ID(m_binderLiftDuration);
    VELK_OM_ATTRIBUTE_ID(m_changed);
    VELK_OM_ATTRIBUTE_ID(m_camCollisionFacetingTolerance);
    VELK_OM_ATTRIBUTE_ID(m_disabled);
    VELK_OM_ATTRIBUTE_ID(m_description);
    VELK_OM_ATTRIBUTE_ID(m_camDisplayName);

    /// Binds the builder to the part, sets the edited cushion and fills the builder from it.
    /// @throws 80000161 without cushion (nothing to edit: this builder creates none)
    void InitCreate(PART_part* part, CushionControl* cushion);

    /// "VornOpen.Tarvic.CushionControlBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// The builder always edits a cushion that set-up made. The automation defaults are for a cushion that
    /// no builder has configured yet: one without curve (the first commit gives it one). A cushion that
    /// has a curve keeps its values.
    bool needs_defaults() const override;
    /// The host builder's result when non-zero; then 690008 when a distance is below 1e-10 or a duration,
    /// taken to whole degrees as the commit stores it, is below 1 (NaN fails too); else 0.
    int validate_nothrow() override;
    /// Stores the builder's values on the cushion (durations truncated to whole degrees), gives a cushion
    /// without axis control data the placeholder, then sets its disabled state, finalizes it and marks the
    /// motion tree out of date. No host update, no recalculation. Returns the cushion's tag; 0 (with an
    /// assertion) without cushion.
    /// @throws the attribute-out-of-range error for a faceting tolerance below 0 or NaN (before anything
    ///         else is stored but the names and the disabled state)
    tag_t commit() override;

    CushionControl* GetObject() const;

    double GetVentilationLiftDistance() const { return m_ventilationLiftDistance; }
    void SetVentilationLiftDistance(double distance)
    {
        OM::Pattern::SetValue(this, m_ventilationLiftDistanceAttId, m_ventilationLiftDistance, distance);
    }
    double GetVentilationStayDuration() const { return m_ventilationStayDuration; }
    void SetVentilationStayDuration(double degrees)
    {
        OM::Pattern::SetValue(this, m_ventilationStayDurationAttId, m_ventilationStayDuration, degrees);
    }
    double GetBinderLiftDistance() const { return m_binderLiftDistance; }
    void SetBinderLiftDistance(double distance)
    {
        OM::Pattern::SetValue(this, m_binderLiftDistanceAttId, m_binderLiftDistance, distance);
    }
    double GetBinderLiftDuration() const { return m_binderLiftDuration; }
    void SetBinderLiftDuration(double degrees)
    {
        OM::Pattern::SetValue(this, m_binderLiftDurationAttId, m_binderLiftDuration, degrees);
    }
    /// Kept for callers; the builder's own operations do not use it.
    bool GetChanged() const { return m_changed; }
    void SetChanged(bool changed) { OM::Pattern::SetValue(this, m_changedAttId, m_changed, changed); }
    double GetCamCollisionFacetingTolerance() const { return m_camCollisionFacetingTolerance; }
    /// @throws the attribute-out-of-range error below 0.0 or for NaN; nothing is stored then.
    void SetCamCollisionFacetingTolerance(double tolerance)
    {
        OM::Pattern::SetValue(this, m_camCollisionFacetingToleranceAttId, m_camCollisionFacetingTolerance, tolerance);
    }
    bool GetDisabled() const { return m_disabled; }
    void SetDisabled(bool disabled) { OM::Pattern::SetValue(this, m_disabledAttId, m_disabled, disabled); }
    UString GetDescription() const { return m_description.GetUString(); }
    void SetDescription(UString const& text) { OM::Pattern::SetUtf8(this, m_descriptionAttId, text); }
    UString GetCamDisplayName() const { return m_camDisplayName.GetUString(); }
    void SetCamDisplayName(UString const& name) { OM::Pattern::SetUtf8(this, m_camDisplayNameAttId, name); }

private:
    double m_ventilationLiftDistance = 0.0;
    double m_ventilationStayDuration = 0.0;
    double m_binderLiftDistance = 0.0;
    double m_binderLiftDuration = 0.0;
    bool m_changed = false;
    double m_camCollisionFacetingTolerance = 0.5;
    bool m_disabled = false;
    OM::Utf8String m_description;
    OM::Utf8String m_camDisplayName;
};

class CushionControlBuilderFactory {
public:
    VELK_OM_FACTORY_METHOD(CushionControlBuilder, Create, InitCreate)
};

}  // namespace Velk::Tarvic

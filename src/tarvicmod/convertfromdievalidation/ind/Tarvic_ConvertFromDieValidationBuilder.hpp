// The automation builder of the older press model conversion. It holds the two files a conversion is to
// write, the press model part and the simulation job, and its commit checks them: both must be named and
// neither may exist yet. The conversion itself is PressModelConverter's; the commit converts nothing.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"
#include "update/Velk_Builder.hpp"

namespace Velk::Tarvic {

/// Message numbers of the conversion builder's validation.
enum ConvertFromDieValidationMessages : int {
    CONVERT_FROM_DIE_VALIDATION_no_press_model_path = 80000113,
    CONVERT_FROM_DIE_VALIDATION_no_simulation_job_path = 80000114,
    CONVERT_FROM_DIE_VALIDATION_press_model_exists = 80000115,
    CONVERT_FROM_DIE_VALIDATION_simulation_job_exists = 80000116,
};

VELK_OM_CLASS_ID(ConvertFromDieValidationBuilder);

class ConvertFromDieValidationBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(ConvertFromDieValidationBuilder, KRX_BUILDER)
public:
    VELK_OM_ATTRIBUTE_ID(m_pressModelFilePath);
    VELK_OM_ATTRIBUTE_ID(m_simulationJobPath);

    /// Binds the builder to its owning part.
    void InitCreate(PART_part* part);

    // The two paths (byte strings; unset reads as empty). The setters log undo first.
    UString GetPressModelFilePath() const;
    void SetPressModelFilePath(UString const& path);
    UString GetSimulationJobPath() const;
    void SetSimulationJobPath(UString const& path);

    /// "VornOpen.Tarvic.ConvertFromDieValidationBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;

    /// 0, or the first failure in this order: 80000114 (no simulation job path), 80000113 (no press model
    /// path), 80000116 (the simulation job file exists), 80000115 (the press model file exists).
    int validate_nothrow() override;
    /// Validates and returns 0; nothing else changes.
    /// @throws what validate_nothrow reports.
    tag_t commit() override;

private:
    OM::String m_pressModelFilePath;
    OM::String m_simulationJobPath;
};

class ConvertFromDieValidationBuilderFactory {
public:
    /// A new builder for the owning part.
    VELK_OM_FACTORY_METHOD(ConvertFromDieValidationBuilder, Create, InitCreate)
};

}  // namespace Velk::Tarvic

/*
 * Holds the two file paths of a conversion, one for the press model and one for the simulation
 * job, and checks that they can be used as new files. The paths are stored as attributes of the
 * builder and written through the object manager. Validation reports the first problem it meets as
 * an error code, whose text is registered when the module's statics are initialised.
 */
#include "tarvicmod/convertfromdievalidation/ind/Tarvic_ConvertFromDieValidationBuilder.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Files.hpp"
#include "system/Velk_Memory.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(ConvertFromDieValidationBuilder, "Velk::Tarvic::ConvertFromDieValidationBuilder", 0x80000002, 0x1000,
                 "Velk::KRX_BUILDER", "Velk::Tarvic::ConvertFromDieValidationBuilder", 0,
                 VELK_OM_SIZE(ConvertFromDieValidationBuilder), 0,
                 VELK_OM_ATT(ConvertFromDieValidationBuilder, m_pressModelFilePath, 0x80000000, 0x201, 0xd, 0x0,
                             nullptr, nullptr),
                 VELK_OM_ATT(ConvertFromDieValidationBuilder, m_simulationJobPath, 0x80000001, 0x201, 0xd, 0x0,
                             nullptr, nullptr));

namespace {

// The lambda runs once during static initialisation; its result serves only to give the constant
// an initial value. A new code returned by validate_nothrow needs its text added here.
const bool g_messagesRegistered = [] {
    ERROR_register_message(CONVERT_FROM_DIE_VALIDATION_no_press_model_path,
                           "No file is given for the converted press model.");
    ERROR_register_message(CONVERT_FROM_DIE_VALIDATION_no_simulation_job_path,
                           "No file is given for the simulation job.");
    ERROR_register_message(CONVERT_FROM_DIE_VALIDATION_press_model_exists,
                           "The file for the converted press model already exists.");
    ERROR_register_message(CONVERT_FROM_DIE_VALIDATION_simulation_job_exists,
                           "The file for the simulation job already exists.");
    return true;
}();

// The file query answers 0 when the file exists.
bool FileExists(std::string const& path) { return CFI_ask_file_exist(path.c_str()) == 0; }

}  // namespace

void ConvertFromDieValidationBuilder::InitCreate(PART_part* part) { init_object(part); }

UString ConvertFromDieValidationBuilder::GetPressModelFilePath() const
{
    return UString(m_pressModelFilePath.GetChars());
}

void ConvertFromDieValidationBuilder::SetPressModelFilePath(UString const& path)
{
    OM::Pattern::SetBytes(this, m_pressModelFilePathAttId, path.c_str());
}

UString ConvertFromDieValidationBuilder::GetSimulationJobPath() const { return UString(m_simulationJobPath.GetChars()); }

void ConvertFromDieValidationBuilder::SetSimulationJobPath(UString const& path)
{
    OM::Pattern::SetBytes(this, m_simulationJobPathAttId, path.c_str());
}

char* ConvertFromDieValidationBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.ConvertFromDieValidationBuilder");
}

// Returns 0 when both paths are given and neither file exists yet, otherwise the code of the first
// failed test. With both paths empty, only the missing simulation job is reported; the press model
// shows up once the job path is set.
int ConvertFromDieValidationBuilder::validate_nothrow()
{
    std::string const job = GetSimulationJobPath().utf8();
    std::string const pressModel = GetPressModelFilePath().utf8();
    if (job.empty())
        return CONVERT_FROM_DIE_VALIDATION_no_simulation_job_path;
    if (pressModel.empty())
        return CONVERT_FROM_DIE_VALIDATION_no_press_model_path;
    // Both paths are known to be non-empty here, so the file query never receives an empty one. An
    // existing file counts as an error, which keeps a conversion from being aimed at a file that
    // is already there.
    if (FileExists(job))
        return CONVERT_FROM_DIE_VALIDATION_simulation_job_exists;
    if (FileExists(pressModel))
        return CONVERT_FROM_DIE_VALIDATION_press_model_exists;
    return 0;
}

tag_t ConvertFromDieValidationBuilder::commit()
{
    validate();
    return 0;
}

}  // namespace Velk::Tarvic

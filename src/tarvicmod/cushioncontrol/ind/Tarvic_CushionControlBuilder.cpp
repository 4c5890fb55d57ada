#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControlBuilder.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControl.hpp"

#include <cmath>

namespace Velk::Tarvic {

namespace {
constexpr bool kFalse[] = {false};
constexpr double kZero[] = {0.0};
constexpr double kToleranceDefaultAndLimit[] = {0.5, 0.0};

/// The smallest distance the builder accepts.
constexpr double kLeastValue = 1e-10;

const bool g_messagesRegistered = [] {
    ERROR_register_message(TVC_CUSHION_BUILDER_BAD_VALUE, "A value is out of its range.");
    ERROR_register_message(TVC_CUSHION_BUILDER_NO_OBJECT, "The builder has no object to commit.");
    return true;
}();

/// A duration as the cushion stores it: whole degrees, truncated. Values out of the int range (and NaN)
/// become 0, which validation refuses.
int WholeDegrees(double degrees)
{
    return std::isfinite(degrees) && std::fabs(degrees) < 2147483647.0 ? static_cast<int>(degrees) : 0;
}
}  // namespace

VELK_OM_REGISTER(CushionControlBuilder, "Velk::Tarvic::CushionControlBuilder", 0x80000009, 0x1000, "Velk::KRX_BUILDER",
                 "Velk::Tarvic::CushionControlBuilder", 0, VELK_OM_SIZE(CushionControlBuilder), 0,
                 VELK_OM_ATT(CushionControlBuilder, m_ventilationLiftDistance, 0x80000000, 0x1, 0x6, 0x1, nullptr, kZero),
                 VELK_OM_ATT(CushionControlBuilder, m_ventilationStayDuration, 0x80000001, 0x1, 0x6, 0x1, nullptr, kZero),
                 VELK_OM_ATT(CushionControlBuilder, m_binderLiftDistance, 0x80000002, 0x1, 0x6, 0x1, nullptr, kZero),
                 VELK_OM_ATT(CushionControlBuilder, m_binderLiftDuration, 0x80000003, 0x1, 0x6, 0x1, nullptr, kZero),
                 VELK_OM_ATT(CushionControlBuilder, m_changed, 0x80000004, 0x1, 0x0, 0x1, nullptr, kFalse),
                 VELK_OM_ATT(CushionControlBuilder, m_camCollisionFacetingTolerance, 0x80000005, 0x1, 0x6, 0x3, nullptr,
                             kToleranceDefaultAndLimit),
                 VELK_OM_ATT(CushionControlBuilder, m_disabled, 0x80000006, 0x1, 0x0, 0x1, nullptr, kFalse),
                 VELK_OM_ATT(CushionControlBuilder, m_description, 0x80000007, 0x10000201, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(CushionControlBuilder, m_camDisplayName, 0x80000008, 0x10000201, 0x10, 0x0, nullptr,
                             nullptr));

CushionControl* CushionControlBuilder::GetObject() const
{
    OM::Object* const object = KRX_BUILDER::GetObject();
    return object != nullptr && object->IsOfClass(CushionControlClassId) ? static_cast<CushionControl*>(object) : nullptr;
}

char* CushionControlBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.CushionControlBuilder");
}

void CushionControlBuilder::InitCreate(PART_part* part, CushionControl* cushion)
{
    // The builder only edits: without a cushion there is nothing to fill it from or commit to.
    if (cushion == nullptr)
        VELK_RAISE(TVC_CUSHION_BUILDER_NO_OBJECT);
    init_object(part);
    SetObject(cushion);
    SetVentilationLiftDistance(cushion->GetVentLiftDist());
    SetBinderLiftDistance(cushion->GetBinderLiftDist());
    SetVentilationStayDuration(cushion->GetVentStayDuration());
    SetBinderLiftDuration(cushion->GetBinderLiftDuration());
    SetCamCollisionFacetingTolerance(cushion->GetCamCollisionFacetingTolerance());
    SetDisabled(cushion->IsDisabled());
    SetDescription(cushion->GetUserDescription());
    SetCamDisplayName(cushion->GetDisplayName());
}

bool CushionControlBuilder::needs_defaults() const
{
    CushionControl const* const cushion = GetObject();
    return cushion == nullptr || cushion->GetAxisControlData() == nullptr;
}

// The durations are checked as the commit will store them: 0.5 degrees would pass a check of the double
// and be stored as 0, and a binder lift over 0 degrees divides by zero.
int CushionControlBuilder::validate_nothrow()
{
    if (int const failure = KRX_BUILDER::validate_nothrow())
        return failure;
    if (!(m_ventilationLiftDistance >= kLeastValue) || !(m_binderLiftDistance >= kLeastValue))
        return TVC_CUSHION_BUILDER_BAD_VALUE;
    if (WholeDegrees(m_ventilationStayDuration) < 1 || WholeDegrees(m_binderLiftDuration) < 1)
        return TVC_CUSHION_BUILDER_BAD_VALUE;
    return 0;
}

tag_t CushionControlBuilder::commit()
{
    CushionControl* const obj = GetObject();
    if (ERROR_NEVER(obj == nullptr))
        return 0;
    // The placeholder first: without axis control data there is nothing to disable, and a placeholder
    // made afterwards would come enabled, so a cushion committed as disabled would be probed.
    if (obj->GetAxisControlData() == nullptr)
        obj->ResetAxisControlData();
    obj->SetDisabled(m_disabled);
    obj->SetUserDescription(GetDescription());
    obj->SetDisplayName(GetCamDisplayName());
    obj->SetCamCollisionFacetingTolerance(m_camCollisionFacetingTolerance);
    obj->SetVentLiftDist(m_ventilationLiftDistance);
    obj->SetVentStayDuration(WholeDegrees(m_ventilationStayDuration));
    obj->SetBinderLiftDist(m_binderLiftDistance);
    obj->SetBinderLiftDuration(WholeDegrees(m_binderLiftDuration));
    obj->Finalize();
    obj->SetMotionTreeOutOfDate();
    return obj->GetOMTag();
}

}  // namespace Velk::Tarvic

/*
 * Presents a datum coordinate system feature as a named frame with an origin and a rotation. The
 * object keeps a reference to the feature, set at creation, and caches nothing: each query starts
 * from that reference again. Origin and rotation share one lookup, which leads from the feature
 * through its parameters and their tag to the coordinate system, and they fall back to neutral
 * values when it gives null.
 */
#include "tarvicmod/utilities/ind/Tarvic_DatumCoordinateSystemAdapter.hpp"

#include "system/Velk_Error.hpp"

#include <cstdio>
#include <string>

namespace Velk::Tarvic {

VELK_OM_REGISTER(DatumCoordinateSystemAdapter, "Velk::Tarvic::DatumCoordinateSystemAdapter", 0x80000001, 0x1000,
                 "Velk::OM::TaggedObject", "Velk::Tarvic::DatumCoordinateSystemAdapter", 0,
                 VELK_OM_SIZE(DatumCoordinateSystemAdapter), 0,
                 VELK_OM_ATT(DatumCoordinateSystemAdapter, m_featureRecord, 0x80000000, 0x404001, 0x4, 0x10000,
                             "Velk::FEATURE_RECORD", nullptr));

void DatumCoordinateSystemAdapter::InitCreate(FEATURE_RECORD* feature)
{
    FEATURE_RECORD* frec = feature;
    UString const datumType(FEATURE_datum_csys_type);
    ERROR_CHECK(frec != nullptr);
    // ERROR_CHECK may let execution go on, so null is ruled out again before the type is asked.
    if (frec != nullptr)
        ERROR_CHECK(frec->ask_type() == datumType);
    Part::BindToPartOf(this, feature);
    SetFeatureRecord(feature);
}

CSYSTEM const* DatumCoordinateSystemAdapter::AskCoordinateSystem() const
{
    // Checked at every checking level: a feature of another type, or parameters of another class, must
    // not be read as a datum coordinate system.
    FEATURE_RECORD const* feature = GetFeatureRecord();
    if (feature == nullptr || feature->ask_type() != UString(FEATURE_datum_csys_type))
        return nullptr;
    OM::Object const* parameters = feature->GetParameters();
    ERROR_CHECK(parameters == nullptr || parameters->IsOfClass(DATUM_CSYS_PARMSClassId));
    if (parameters == nullptr || !parameters->IsOfClass(DATUM_CSYS_PARMSClassId))
        return nullptr;
    tag_t const csys = static_cast<DATUM_CSYS_PARMS const*>(parameters)->GetCsysTag();
    return static_cast<CSYSTEM const*>(OM::TagToTypedPointer(csys, CSYSTEMClassId));
}

UString DatumCoordinateSystemAdapter::GetName()
{
    FEATURE_RECORD const* feature = GetFeatureRecord();
    if (feature == nullptr)
        return UString();
    std::string name = feature->GetUserObjectName().utf8();
    auto const blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    // Trimming the back first empties a name made of blanks alone; the loop below then does
    // nothing and no quotes are added.
    while (!name.empty() && blank(name.back()))
        name.pop_back();
    std::size_t start = 0;
    while (start < name.size() && blank(name[start]))
        ++start;
    name.erase(0, start);

    char number[32];
    // An int takes at most 11 characters, so with space, brackets and terminator 15 of the 32
    // bytes suffice.
    std::snprintf(number, sizeof number, " (%d)", feature->ask_feature_number());
    std::string text = feature->ask_user_class_name().utf8() + number;
    if (!name.empty())
        text += " \"" + name + "\"";
    return UString(text);
}

Math::Point3 DatumCoordinateSystemAdapter::GetOrigin() const
{
    CSYSTEM const* csys = AskCoordinateSystem();
    if (csys == nullptr)
        return {};
    Math::Point3 origin;
    csys->GetOriginMatrix(origin);
    return origin;
}

Math::Matrix3 DatumCoordinateSystemAdapter::GetRotationMatrix() const
{
    CSYSTEM const* csys = AskCoordinateSystem();
    if (csys == nullptr)
        return Math::Matrix3::Identity();
    Math::Point3 origin;
    // The origin is only a required output here. The interface wants the frame's axes as columns,
    // hence the transpose.
    return csys->GetOriginMatrix(origin).Transposed();
}

}  // namespace Velk::Tarvic

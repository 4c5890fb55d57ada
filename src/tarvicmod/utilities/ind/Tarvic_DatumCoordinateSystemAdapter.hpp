// A datum coordinate system feature seen as a coordinate system.
#pragma once

#include "tarvicmod/utilities/ind/Tarvic_ICoordinateSystem.hpp"

#include "features/Velk_Features.hpp"
#include "om/Velk_PersistentClass.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(DatumCoordinateSystemAdapter);

class DatumCoordinateSystemAdapter : public OM::TaggedObject, public ICoordinateSystem {
    VELK_OM_CLASS(DatumCoordinateSystemAdapter, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_featureRecord);

    /// While the checking level is above 0, a null feature or one of another type is reported; either
    /// then reads as a missing source.
    void InitCreate(FEATURE_RECORD* feature);

    /// The feature's class text and number, then its trimmed user name in double quotes when it has
    /// one: Datum Coordinate System (7) "Ref A". Empty without a feature.
    UString GetName() override;
    /// The origin of the feature's coordinate system; (0, 0, 0) without one.
    Math::Point3 GetOrigin() const override;
    /// The transpose of the coordinate system's orientation; the identity without one.
    Math::Matrix3 GetRotationMatrix() const override;

    FEATURE_RECORD* GetFeatureRecord() const { return OM::Pattern::GetReference<FEATURE_RECORD>(m_featureRecord); }

private:
    void SetFeatureRecord(FEATURE_RECORD* feature) { OM::Pattern::SetReference(this, m_featureRecordAttId, feature); }
    /// The coordinate system behind a datum feature, or null when the feature is none or holds none.
    CSYSTEM const* AskCoordinateSystem() const;

    OM::Object* m_featureRecord = nullptr;
};

class DatumCoordinateSystemAdapterFactory {
public:
    VELK_OM_FACTORY_METHOD(DatumCoordinateSystemAdapter, Create, InitCreate)
};

}  // namespace Velk::Tarvic

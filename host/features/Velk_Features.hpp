// Feature records, datum coordinate systems and the plain geometry entities they stand on: points,
// orientation matrices and coordinate systems.
//
// Orientation convention (as for every Velk::Math::Matrix3 that describes a frame): the rows of a
// matrix entity are the frame's x, y and z axis directions.
#pragma once

#include "geometry/Velk_Math.hpp"
#include "part/Velk_Entity.hpp"

namespace Velk {

VELK_OM_CLASS_ID(POINT);

class POINT : public RM_entity {
    VELK_OM_CLASS(POINT, RM_entity)
public:
    VELK_OM_ATTRIBUTE_ID(m_coordinates);
    int AskEntityType() const override { return RM_point_type; }
    Math::Point3 GetCoordinates() const { return {m_coordinates[0], m_coordinates[1], m_coordinates[2]}; }
    void SetCoordinates(Math::Point3 point);

private:
    friend struct FeatureAccess;
    OM::FixedArray<double, 3> m_coordinates{};
};

VELK_OM_CLASS_ID(SMATRIX);

/// An orientation: three rows, the axis directions.
class SMATRIX : public RM_entity {
    VELK_OM_CLASS(SMATRIX, RM_entity)
public:
    VELK_OM_ATTRIBUTE_ID(m_values);
    int AskEntityType() const override { return RM_matrix_type; }
    Math::Matrix3 GetMatrix() const;

private:
    friend struct FeatureAccess;
    OM::FixedArray<double, 9> m_values{};
};

VELK_OM_CLASS_ID(CSYSTEM);

/// A coordinate system: an origin and an orientation matrix entity.
class CSYSTEM : public RM_entity {
    VELK_OM_CLASS(CSYSTEM, RM_entity)
public:
    VELK_OM_ATTRIBUTE_ID(m_origin);
    VELK_OM_ATTRIBUTE_ID(m_matrix);
    int AskEntityType() const override { return RM_coordinate_system_type; }

    /// The orientation (rows: axis directions; the identity without a matrix entity); fills origin.
    Math::Matrix3 GetOriginMatrix(Math::Point3& origin) const;
    SMATRIX* GetMatrixEntity() const { return OM::Pattern::GetReference<SMATRIX>(m_matrix); }
    void SetOrigin(Math::Point3 origin);
    void SetMatrixEntity(SMATRIX* matrix) { OM::Pattern::SetReference(this, m_matrixAttId, matrix); }

private:
    friend struct FeatureAccess;
    OM::FixedArray<double, 3> m_origin{};
    OM::Object* m_matrix = nullptr;
};

VELK_OM_CLASS_ID(DATUM_CSYS_PARMS);

/// The parameters of a datum coordinate system feature: the coordinate system it made.
class DATUM_CSYS_PARMS : public OM::VersionedObject {
    VELK_OM_CLASS(DATUM_CSYS_PARMS, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_csys);
    tag_t GetCsysTag() const { return m_csys; }
    void SetCsysTag(tag_t csys) { OM::Pattern::SetValue(this, m_csysAttId, m_csys, csys); }

private:
    tag_t m_csys = 0;
};

VELK_OM_CLASS_ID(FEATURE_RECORD);

/// A feature of a part's modelling history.
class FEATURE_RECORD : public OM::VersionedObject {
    VELK_OM_CLASS(FEATURE_RECORD, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_type);
    VELK_OM_ATTRIBUTE_ID(m_userClassName);
    VELK_OM_ATTRIBUTE_ID(m_featureNumber);
    VELK_OM_ATTRIBUTE_ID(m_userObjectName);
    VELK_OM_ATTRIBUTE_ID(m_parameters);

    /// The feature type text ("DATUM_CSYS").
    UString ask_type() const { return m_type.GetUString(); }
    /// The text users see for the feature's class ("Datum Coordinate System").
    UString ask_user_class_name() const { return m_userClassName.GetUString(); }
    /// The number of the feature in its part's history.
    int ask_feature_number() const { return m_featureNumber; }
    /// The name the user gave the feature; empty when none.
    UString GetUserObjectName() const { return m_userObjectName.GetUString(); }
    void SetUserObjectName(UString const& name) { OM::Pattern::SetUtf8(this, m_userObjectNameAttId, name); }
    /// The parameter object (a DATUM_CSYS_PARMS for a datum coordinate system), owned by the feature.
    OM::Object* GetParameters() const { return m_parameters; }

private:
    friend struct FeatureAccess;
    OM::Utf8String m_type;
    OM::Utf8String m_userClassName;
    int m_featureNumber = 0;
    OM::Utf8String m_userObjectName;
    OM::Object* m_parameters = nullptr;
};

VELK_OM_CLASS_ID(CM_part);

/// The modelling part of a part: where its feature history is walked from. Made when first asked for.
class CM_part : public OM::VersionedObject {
    VELK_OM_CLASS(CM_part, OM::VersionedObject)
};

VELK_OM_CLASS_ID(CM_feature_record_iterator);

/// Walks the feature records of a modelling part in history order. The records are those present when
/// the iterator was made. Delete it with OM_delete_object.
class CM_feature_record_iterator : public OM::VersionedObject {
    VELK_OM_CLASS(CM_feature_record_iterator, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_records);
    VELK_OM_ATTRIBUTE_ID(m_position);
    void InitIterator(CM_part* part);
    /// The next record; false when there is no further record.
    bool next(FEATURE_RECORD*& record);

private:
    OM::TagVla m_records;
    int m_position = 0;
};

class CM_feature_record_iteratorFactory {
public:
    VELK_OM_FACTORY_METHOD(CM_feature_record_iterator, feature_record_iterator, InitIterator)
};

/// The type text of datum coordinate system features.
inline constexpr const char* FEATURE_datum_csys_type = "DATUM_CSYS";

/// Creates a datum coordinate system feature in the part: a coordinate system at origin with the axis
/// directions rows (9 doubles), its parameters, and the record with the next feature number.
FEATURE_RECORD* FEATURE_create_datum_csys(PART_part& part, Math::Point3 origin, Math::Matrix3 const& rows,
                                          UString const& userName = {});

}  // namespace Velk

/// The modelling part of a part, made on first request; null for a null part.
Velk::CM_part* PART_ask_cm_part_of_part_p(Velk::PART_part const* part);
/// Its tag; 0 for a tag that is no part.
Velk::tag_t PART_ask_cm_part_of_part(Velk::tag_t part);

/// 0 on success; 68 for a tag that is no part (or no point). rows: 3 (the only form).
int ES_create_matrix_in_part(Velk::tag_t part, int rows, double const values[9], Velk::tag_t* matrix);
int ES_create_csys(Velk::tag_t part, double const origin[3], double const rows[9], Velk::tag_t* csys);
/// Gives a coordinate system another matrix entity; 68 when either tag is wrong.
int ES_replace_matrix_of_entity(Velk::tag_t entity, Velk::tag_t matrix);
int ES_set_origin_of_csys(Velk::tag_t csys, double const origin[3]);
int ES_create_point_in_part(Velk::tag_t part, double const coordinates[3], Velk::tag_t* point);
int ES_ask_coordinates_of_point(Velk::tag_t point, double coordinates[3]);

/*
 * Implements points, matrices, coordinate systems and the feature records of a part's history. The
 * ES functions turn tags into typed objects, check their arguments and then create or change
 * entities through FeatureAccess, the friend that fills private members. A datum coordinate system
 * is built from the bottom up: matrix, coordinate system, parameters, then the numbered record. To
 * read the history, a caller gets the part's CM_part, and an iterator made on it takes a snapshot
 * of record tags and resolves them one at a time.
 */
#include "features/Velk_Features.hpp"

#include "system/Velk_Error.hpp"

#include <algorithm>

namespace Velk {

namespace {
constexpr double kZero[] = {0.0};
}  // namespace

VELK_OM_REGISTER(POINT, "Velk::POINT", 2000, 0x0, "Velk::RM_entity", "Velk::RM_entity", 1, VELK_OM_SIZE(POINT), 702163283u,
                 VELK_OM_ATT(POINT, m_coordinates, 2001, 0x0, 0x30006, 0x0, nullptr, kZero));

VELK_OM_REGISTER(SMATRIX, "Velk::SMATRIX", 2000, 0x0, "Velk::RM_entity", "Velk::RM_entity", 1, VELK_OM_SIZE(SMATRIX),
                 2915331767u, VELK_OM_ATT(SMATRIX, m_values, 2001, 0x0, 0x90006, 0x0, nullptr, kZero));

VELK_OM_REGISTER(CSYSTEM, "Velk::CSYSTEM", 2000, 0x0, "Velk::RM_entity", "Velk::RM_entity", 1, VELK_OM_SIZE(CSYSTEM),
                 1283311801u,
                 VELK_OM_ATT(CSYSTEM, m_origin, 2001, 0x0, 0x30006, 0x0, nullptr, kZero),
                 VELK_OM_ATT(CSYSTEM, m_matrix, 2002, 0x404000, 0x4, 0x10000, "Velk::SMATRIX", nullptr));

VELK_OM_REGISTER(DATUM_CSYS_PARMS, "Velk::DATUM_CSYS_PARMS", 1000, 0x0, "Velk::OM::VersionedObject",
                 "Velk::DATUM_CSYS_PARMS", 1, VELK_OM_SIZE(DATUM_CSYS_PARMS), 2399118377u,
                 VELK_OM_ATT(DATUM_CSYS_PARMS, m_csys, 1001, 0x404000, 0x9, 0x0, nullptr, nullptr));

VELK_OM_REGISTER(FEATURE_RECORD, "Velk::FEATURE_RECORD", 1000, 0x0, "Velk::OM::VersionedObject", "Velk::FEATURE_RECORD",
                 1, VELK_OM_SIZE(FEATURE_RECORD), 4050291553u,
                 VELK_OM_ATT(FEATURE_RECORD, m_type, 1001, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(FEATURE_RECORD, m_userClassName, 1002, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(FEATURE_RECORD, m_featureNumber, 1003, 0x0, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(FEATURE_RECORD, m_userObjectName, 1004, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(FEATURE_RECORD, m_parameters, 1005, 0xc04000, 0x4, 0x10000, "Velk::OM::Object", nullptr));

VELK_OM_REGISTER(CM_part, "Velk::CM_part", 0x80000000, 0x1000, "Velk::OM::VersionedObject", "Velk::CM_part", 0,
                 VELK_OM_SIZE(CM_part), 0);

VELK_OM_REGISTER(CM_feature_record_iterator, "Velk::CM_feature_record_iterator", 0x80000002, 0x1000,
                 "Velk::OM::VersionedObject", "Velk::CM_feature_record_iterator", 0,
                 VELK_OM_SIZE(CM_feature_record_iterator), 0,
                 VELK_OM_ATT(CM_feature_record_iterator, m_records, 0x80000000, 0x201, 0xffff0009, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(CM_feature_record_iterator, m_position, 0x80000001, 0x1, 0x3, 0x0, nullptr, nullptr));

/// Writes the members that the classes keep to themselves.
struct FeatureAccess {
    // N comes from the member array, and exactly N doubles are read, so values must hold at least
    // that many: 3 for a point or origin, 9 for a matrix. Logging comes before the copy because
    // the copy overwrites the old values in place.
    template <std::size_t N>
    static void Store(OM::Object* object, OM::FixedArray<double, N>& member, double const* values)
    {
        OM::Pattern::LogUnlessFlagged(object);
        std::copy(values, values + N, member.begin());
    }
    // The nine values are kept in the order given, so values 0 to 2 are the x axis row, 3 to 5 y
    // and 6 to 8 z. Nothing is normalised here; callers pass the axis directions they want to read
    // back.
    static SMATRIX* NewMatrix(OM::Object* owner, double const values[9])
    {
        auto* matrix = OM::Pattern::CreateObjectOf<SMATRIX>();
        matrix->InitEntity(owner);
        Store(matrix, matrix->m_values, values);
        return matrix;
    }
    // The coordinate system refers to the matrix entity and does not copy its values, so several
    // coordinate systems can share one matrix.
    static CSYSTEM* NewCsys(OM::Object* owner, double const origin[3], SMATRIX* matrix)
    {
        auto* csys = OM::Pattern::CreateObjectOf<CSYSTEM>();
        csys->InitEntity(owner);
        Store(csys, csys->m_origin, origin);
        csys->SetMatrixEntity(matrix);
        return csys;
    }
    static POINT* NewPoint(OM::Object* owner, double const coordinates[3])
    {
        auto* point = OM::Pattern::CreateObjectOf<POINT>();
        point->InitEntity(owner);
        Store(point, point->m_coordinates, coordinates);
        return point;
    }
    static FEATURE_RECORD* NewRecord(PART_part& part, const char* type, const char* userClass, OM::Object* parameters,
                                     UString const& userName)
    {
        // Starting at -1 gives the first record of a part the number 0. With records 0, 1 and 4
        // present the next is 5: gaps are not filled, but the number of a deleted last record is
        // used again.
        int number = -1;
        for (OM::Object* other : OM::ObjectsOfClass(part.GetTag(), FEATURE_RECORDClassId))
            number = std::max(number, static_cast<FEATURE_RECORD*>(other)->m_featureNumber);
        // The record is made after the scan. If it were already counted, its default number 0
        // would make the first feature of a part number 1.
        auto* record = OM::Pattern::CreateObjectOf<FEATURE_RECORD>();
        record->init_object(&part);
        OM::Pattern::SetUtf8(record, FEATURE_RECORD::m_typeAttId, UString(type));
        OM::Pattern::SetUtf8(record, FEATURE_RECORD::m_userClassNameAttId, UString(userClass));
        OM::Pattern::SetValue(record, FEATURE_RECORD::m_featureNumberAttId, record->m_featureNumber, number + 1);
        record->SetUserObjectName(userName);
        OM::Pattern::SetReference(record, FEATURE_RECORD::m_parametersAttId, parameters);
        return record;
    }
};

void POINT::SetCoordinates(Math::Point3 point)
{
    double const values[] = {point.x, point.y, point.z};
    FeatureAccess::Store(this, m_coordinates, values);
}

Math::Matrix3 SMATRIX::GetMatrix() const
{
    Math::Matrix3 matrix;
    matrix.values = m_values;
    return matrix;
}

// The origin is filled in either case; only the orientation falls back to the identity when no
// matrix entity is set.
Math::Matrix3 CSYSTEM::GetOriginMatrix(Math::Point3& origin) const
{
    origin = {m_origin[0], m_origin[1], m_origin[2]};
    SMATRIX* matrix = GetMatrixEntity();
    return matrix ? matrix->GetMatrix() : Math::Matrix3::Identity();
}

void CSYSTEM::SetOrigin(Math::Point3 origin)
{
    double const values[] = {origin.x, origin.y, origin.z};
    FeatureAccess::Store(this, m_origin, values);
}

// Without a part the iterator stays uninitialised and its list empty, so next() returns false at
// once.
void CM_feature_record_iterator::InitIterator(CM_part* part)
{
    if (part == nullptr)
        return;
    init_object(part);
    int index = 0;
    // Tags are stored instead of pointers, so a record deleted during the walk can be noticed when
    // its tag is resolved. The walk follows the order in which ObjectsOfClass yields the records;
    // those added later are not seen.
    for (OM::Object* record : OM::ObjectsOfClass(part->GetOMPartTag(), FEATURE_RECORDClassId))
        OM::Pattern::SetElement(this, m_recordsAttId, m_records, index++, record->GetOMTag());
}

// With tags {11, 12, 13} and 12 deleted, the calls give 11, then 13, then false. On false, record
// is null. There is no rewind: a new walk needs a new iterator.
bool CM_feature_record_iterator::next(FEATURE_RECORD*& record)
{
    record = nullptr;
    while (m_position < m_records.GetLength()) {
        tag_t const tag = m_records[static_cast<std::size_t>(m_position)];
        // The position moves on before the tag is resolved, so a tag that no longer resolves is
        // passed once and cannot hold up the loop.
        OM::Pattern::SetValue(this, m_positionAttId, m_position, m_position + 1);
        // A record deleted since the iterator was made is passed over.
        if ((record = static_cast<FEATURE_RECORD*>(OM::TagToTypedPointer(tag, FEATURE_RECORDClassId))))
            return true;
    }
    return false;
}

// Each step needs the result of the one before it: the coordinate system takes the matrix, the
// parameters take the coordinate system's tag, and the record takes the parameters. The parameters
// hold a tag, so a reader has to resolve it to reach the CSYSTEM.
FEATURE_RECORD* FEATURE_create_datum_csys(PART_part& part, Math::Point3 origin, Math::Matrix3 const& rows,
                                          UString const& userName)
{
    double const at[] = {origin.x, origin.y, origin.z};
    CSYSTEM* csys = FeatureAccess::NewCsys(&part, at, FeatureAccess::NewMatrix(&part, rows.data()));
    auto* parameters = OM::Pattern::CreateObjectOf<DATUM_CSYS_PARMS>();
    parameters->init_object(&part);
    parameters->SetCsysTag(csys->GetTag());
    return FeatureAccess::NewRecord(part, FEATURE_datum_csys_type, "Datum Coordinate System", parameters, userName);
}

}  // namespace Velk

using namespace Velk;

namespace {

// Gives null when the tag does not resolve to a part; the callers below rely on this as their
// check of the part argument.
PART_part* PartOf(tag_t tag)
{
    return static_cast<PART_part*>(OM::TagToTypedPointer(tag, PART_partClassId));
}

}  // namespace

CM_part* PART_ask_cm_part_of_part_p(PART_part const* part)
{
    if (part == nullptr)
        return nullptr;
    // An existing CM_part is looked up first, so repeated calls for a part give the same object
    // and do not add another.
    if (OM::Object* found = BaseTypes::IteratorByClass(*part, CM_partClassId).First())
        return static_cast<CM_part*>(found);
    auto* made = OM::Pattern::CreateObjectOf<CM_part>();
    // Making the CM_part adds an object to the part, although the part is passed as const; the
    // cast is needed because init_object takes a modifiable owner.
    made->init_object(const_cast<PART_part*>(part));
    return made;
}

tag_t PART_ask_cm_part_of_part(tag_t part)
{
    // A wrong tag needs no check of its own: PartOf gives null, the pointer form passes null on,
    // and the result is 0.
    CM_part* found = PART_ask_cm_part_of_part_p(PartOf(part));
    return found ? found->GetTag() : 0;
}

int ES_create_matrix_in_part(tag_t part, int rows, double const values[9], tag_t* matrix)
{
    PART_part* owner = PartOf(part);
    // Any row count other than 3 is refused with the same code as a wrong tag, before anything is
    // created.
    if (owner == nullptr || rows != 3 || values == nullptr)
        return OM::OM_INVALID_TAG;
    SMATRIX* made = FeatureAccess::NewMatrix(owner, values);
    if (matrix)
        *matrix = made->GetTag();
    return 0;
}

int ES_create_csys(tag_t part, double const origin[3], double const rows[9], tag_t* csys)
{
    PART_part* owner = PartOf(part);
    if (owner == nullptr || origin == nullptr || rows == nullptr)
        return OM::OM_INVALID_TAG;
    // Each call makes a matrix entity of its own. All arguments have been checked by now, so a
    // refused call leaves no stray matrix in the part.
    CSYSTEM* made = FeatureAccess::NewCsys(owner, origin, FeatureAccess::NewMatrix(owner, rows));
    if (csys)
        *csys = made->GetTag();
    return 0;
}

// Only the reference of this coordinate system changes. Its origin stays, and others that refer to
// the former matrix keep it. Both tags are resolved first, so one wrong tag changes nothing.
int ES_replace_matrix_of_entity(tag_t entity, tag_t matrix)
{
    auto* csys = static_cast<CSYSTEM*>(OM::TagToTypedPointer(entity, CSYSTEMClassId));
    auto* replacement = static_cast<SMATRIX*>(OM::TagToTypedPointer(matrix, SMATRIXClassId));
    if (csys == nullptr || replacement == nullptr)
        return OM::OM_INVALID_TAG;
    csys->SetMatrixEntity(replacement);
    return 0;
}

// Moves the frame without turning it, since the matrix reference is not touched.
int ES_set_origin_of_csys(tag_t csys, double const origin[3])
{
    auto* found = static_cast<CSYSTEM*>(OM::TagToTypedPointer(csys, CSYSTEMClassId));
    if (found == nullptr || origin == nullptr)
        return OM::OM_INVALID_TAG;
    found->SetOrigin({origin[0], origin[1], origin[2]});
    return 0;
}

int ES_create_point_in_part(tag_t part, double const coordinates[3], tag_t* point)
{
    PART_part* owner = PartOf(part);
    if (owner == nullptr || coordinates == nullptr)
        return OM::OM_INVALID_TAG;
    POINT* made = FeatureAccess::NewPoint(owner, coordinates);
    // Pass null when the tag is not wanted; the point is created in the part either way.
    if (point)
        *point = made->GetTag();
    return 0;
}

// On an error the output array keeps its former contents, so check the return code before reading
// it.
int ES_ask_coordinates_of_point(tag_t point, double coordinates[3])
{
    auto* found = static_cast<POINT*>(OM::TagToTypedPointer(point, POINTClassId));
    if (found == nullptr || coordinates == nullptr)
        return OM::OM_INVALID_TAG;
    Math::Point3 const p = found->GetCoordinates();
    coordinates[0] = p.x;
    coordinates[1] = p.y;
    coordinates[2] = p.z;
    return 0;
}

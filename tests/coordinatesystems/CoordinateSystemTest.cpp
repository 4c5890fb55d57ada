/*
 * Checks the coordinate systems handed out as shared pointers, and the iterator over a part's
 * feature records. Each test starts a fresh part session, so feature numbers and history begin
 * anew. The coordinate system tests wrap a factory's result with MakeCoordinateSystemPointer and
 * read name, origin, rotation and transform through it. One kind stores its own placement, while
 * the adapter derives its answers from a datum feature it does not own.
 */
#include "fixtures/Tarvic_PartFixture.hpp"

#include "tarvicmod/utilities/ind/Tarvic_DatumCoordinateSystemAdapter.hpp"
#include "tarvicmod/utilities/ind/Tarvic_DefaultCoordinateSystem.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"

#include <gtest/gtest.h>

namespace Velk::Tarvic {
namespace {

std::size_t CountOf(int classId)
{
    return OM::ObjectsOfClass(0, classId).size();
}

// Rows hold the axes, while a coordinate system reports them as columns. A quarter turn differs
// from its transpose in sign, so a forgotten transposition shows; the identity would hide it.
Math::Matrix3 QuarterTurnRows()
{
    Math::Matrix3 rows;
    rows.values = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // x along +y, y along -x
    return rows;
}

TEST(DefaultCoordinateSystem, StartsAtIdentityAndHandsItsPlacementOutUnchanged)
{
    PART_part* part = Velk::Test::FreshPartSession();
    auto system = MakeCoordinateSystemPointer(DefaultCoordinateSystemFactory::Create(part));
    EXPECT_EQ(system->GetName().utf8(), "Default Coordinate System");
    EXPECT_EQ(system->GetOrigin(), Math::Point3{});
    EXPECT_EQ(system->GetRotationMatrix(), Math::Matrix3::Identity());
    EXPECT_EQ(system->GetTransformMatrix(), Math::TransformMatrix::Identity());

    Math::TransformMatrix placement;
    // Stored row by row: elements 3, 7 and 11 are the origin. Arithmetic mixing 1e-17 with numbers
    // near 1 would lose it.
    placement.values = {0, -1, 0, 1.5, 1, 0, 0, -2.25, 0, 0, 1, 1e-17, 0, 0, 0, 1};
    static_cast<DefaultCoordinateSystem*>(system.get())->SetTransformMatrix(placement);
    EXPECT_EQ(system->GetOrigin(), (Math::Point3{1.5, -2.25, 1e-17}));
    EXPECT_EQ(system->GetTransformMatrix(), placement);
    EXPECT_EQ(system->GetRotationMatrix(), placement.GetRotation());
}

TEST(DatumCoordinateSystemAdapter, NameOriginRotationAndTransform)
{
    PART_part* part = Velk::Test::FreshPartSession();
    // Takes number 0, so the feature under test must report its own number, 1.
    FEATURE_create_datum_csys(*part, {}, Math::Matrix3::Identity());  // feature number 0
    FEATURE_RECORD* feature = FEATURE_create_datum_csys(*part, {1, 2, 3}, QuarterTurnRows(), UString("  Ref A "));
    auto system = MakeCoordinateSystemPointer(DatumCoordinateSystemAdapterFactory::Create(feature));
    EXPECT_EQ(system->GetName().utf8(), "Datum Coordinate System (1) \"Ref A\"");
    // A name of blanks only counts as no name, so the quoted part disappears. The same adapter is
    // asked again, which shows that it does not keep the earlier name.
    feature->SetUserObjectName(UString("   "));
    EXPECT_EQ(system->GetName().utf8(), "Datum Coordinate System (1)");

    EXPECT_EQ(system->GetOrigin(), (Math::Point3{1, 2, 3}));
    Math::Matrix3 expected;
    expected.values = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // the transpose: the axes as columns
    EXPECT_EQ(system->GetRotationMatrix(), expected);
    Math::TransformMatrix transform;
    // Each of the first three rows is a rotation row followed by one origin component: 0 -1 0 | 1,
    // then 1 0 0 | 2, then 0 0 1 | 3.
    transform.values = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    EXPECT_EQ(system->GetTransformMatrix(), transform);
}

// A source that is missing or of the wrong kind reads as the missing-source values at every checking
// level; above level 0 it is reported as well.
TEST(DatumCoordinateSystemAdapter, MissingOrWrongSourcesReadAsDefaults)
{
    PART_part* part = Velk::Test::FreshPartSession();
    FEATURE_RECORD* feature = FEATURE_create_datum_csys(*part, {1, 2, 3}, QuarterTurnRows());
    auto* parameters = static_cast<DATUM_CSYS_PARMS*>(feature->GetParameters());
    // The level is global and outlives the test. The loop uses only EXPECT checks, because a
    // failing ASSERT would return before the level is restored.
    int const saved = MACH__checking_level;
    for (int level : {0, 1}) {
        MACH__checking_level = level;
        System::LogCapture log;
        auto none = MakeCoordinateSystemPointer(DatumCoordinateSystemAdapterFactory::Create(nullptr));
        EXPECT_EQ(none->GetName().utf8(), "");
        EXPECT_EQ(none->GetOrigin(), Math::Point3{});
        EXPECT_EQ(none->GetTransformMatrix(), Math::TransformMatrix::Identity());
        EXPECT_EQ(log.Contains("frec != nullptr"), level > 0);

        // A datum feature whose coordinate system is gone.
        tag_t const csys = parameters->GetCsysTag();
        // Only the reference is cleared; the feature stays. Its origin was (1, 2, 3), so the zero
        // expected below cannot come from the old frame. The tag is put back for the next level.
        parameters->SetCsysTag(0);
        auto empty = MakeCoordinateSystemPointer(DatumCoordinateSystemAdapterFactory::Create(feature));
        EXPECT_EQ(empty->GetOrigin(), Math::Point3{});
        EXPECT_EQ(empty->GetRotationMatrix(), Math::Matrix3::Identity());
        parameters->SetCsysTag(csys);
    }
    MACH__checking_level = saved;
}

TEST(DatumCoordinateSystemAdapter, LastSharedPointerDeletesTheAdapterNotTheFeature)
{
    PART_part* part = Velk::Test::FreshPartSession();
    FEATURE_RECORD* feature = FEATURE_create_datum_csys(*part, {}, Math::Matrix3::Identity());
    tag_t const featureTag = feature->GetTag();
    std::size_t const before = CountOf(DatumCoordinateSystemAdapterClassId);
    auto first = MakeCoordinateSystemPointer(DatumCoordinateSystemAdapterFactory::Create(feature));
    // Kept as a tag because the raw pointer must not be used after the last release; looking up
    // the tag then gives null.
    tag_t const adapter = static_cast<DatumCoordinateSystemAdapter*>(first.get())->GetTag();
    auto second = first;
    EXPECT_EQ(CountOf(DatumCoordinateSystemAdapterClassId), before + 1);
    first.reset();
    EXPECT_NE(OM::TagToPointer(adapter), nullptr);
    second.reset();
    EXPECT_EQ(OM::TagToPointer(adapter), nullptr);
    EXPECT_EQ(CountOf(DatumCoordinateSystemAdapterClassId), before);
    EXPECT_NE(OM::TagToPointer(featureTag), nullptr);
}

TEST(FeatureRecordIterator, WalksTheFeaturesInHistoryOrder)
{
    PART_part* part = Velk::Test::FreshPartSession();
    FEATURE_RECORD* a = FEATURE_create_datum_csys(*part, {}, Math::Matrix3::Identity());
    FEATURE_RECORD* b = FEATURE_create_datum_csys(*part, {}, Math::Matrix3::Identity());
    CM_feature_record_iterator* it = CM_feature_record_iteratorFactory::feature_record_iterator(PART_ask_cm_part_of_part_p(part));
    std::vector<FEATURE_RECORD*> seen;
    // next fills record and returns false at the end, so the loop needs no step of its own.
    for (FEATURE_RECORD* record = nullptr; it->next(record);)
        seen.push_back(record);
    EXPECT_EQ(seen, (std::vector<FEATURE_RECORD*>{a, b}));
    // The caller owns the iterator and deletes it through the object manager; the records remain
    // the part's.
    OM_delete_object(it);
}

}  // namespace
}  // namespace Velk::Tarvic

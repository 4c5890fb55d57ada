// Coordinate systems handed out as shared pointers across undo: the pointer owns its adapter, so an
// undo that takes back the adapter's creation leaves it valid (reading as a coordinate system without a
// source), and the last release frees it exactly once.
#include "fixtures/Tarvic_PartFixture.hpp"

#include "tarvicmod/utilities/ind/Tarvic_DatumCoordinateSystemAdapter.hpp"
#include "tarvicmod/utilities/ind/Tarvic_QVKimJunctionCoordinateSystemAdapter.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "undo/Velk_Undo.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Velk::Tarvic {
namespace {

Math::Matrix3 QuarterTurnRows()
{
    Math::Matrix3 rows;
    rows.values = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    return rows;
}

struct Case {
    const char* name;
    bool sourceInsideMark;  // the datum feature or junction is made after the mark too
    /// Makes the source in part and returns what the query finds then.
    std::function<tag_t(PART_part&)> makeSource;
    std::function<std::vector<Memory::SharedPtr<ICoordinateSystem>>(PART_part&)> query;
    int adapterClassId() const { return std::string(name).rfind("Datum", 0) == 0 ? DatumCoordinateSystemAdapterClassId
                                                                                  : QVKimJunctionCoordinateSystemAdapterClassId; }
};

tag_t MakeDatum(PART_part& part)
{
    return FEATURE_create_datum_csys(part, {1, 2, 3}, QuarterTurnRows(), UString("Ref"))->GetTag();
}

std::vector<Memory::SharedPtr<ICoordinateSystem>> FindDatums(PART_part& part)
{
    return Util::FindDatumCoordinateSystemsInPart(&part);
}

QV_KIM_component* HostComponent(PART_part& part)
{
    auto components = OM::ObjectsOfClass(part.GetTag(), QV_KIM_componentClassId);
    return components.empty() ? QV_KIM_componentFactory::object(part.GetTag(), false)
                              : static_cast<QV_KIM_component*>(components.front());
}

tag_t MakeJunction(PART_part& part)
{
    QV_KIM_component* component = HostComponent(part);
    QV_KIM_junction* junction = QV_KIM_junction::Create(component);
    junction->SetName("J1");
    junction->SetOrigin({1, 2, 3});
    junction->SetOrientation(QuarterTurnRows());
    component->AddJunction(junction);
    return junction->GetTag();
}

std::vector<Memory::SharedPtr<ICoordinateSystem>> FindJunctions(PART_part& part)
{
    return Util::FindJunctionsInComponent(HostComponent(part), false);
}

class CoordinateSystemAcrossUndo : public ::testing::TestWithParam<Case> {};

// An adapter made after a mark outlives the undo to that mark in its pointer, reads as missing its
// source, is out of the session, and is freed once when the last copy goes (the sanitizer build sees a
// second free or a read of freed memory).
TEST_P(CoordinateSystemAcrossUndo, PointerKeepsItsAdapterValid)
{
    Case const& c = GetParam();
    PART_part* part = Velk::Test::FreshPartSession();
    HostComponent(*part);
    tag_t source = c.sourceInsideMark ? 0 : c.makeSource(*part);
    std::size_t const adaptersBefore = OM::ObjectsOfClass(0, c.adapterClassId()).size();

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Find\"");
    if (c.sourceInsideMark)
        source = c.makeSource(*part);
    std::vector<Memory::SharedPtr<ICoordinateSystem>> found = c.query(*part);
    ASSERT_EQ(found.size(), 1u);
    Memory::SharedPtr<ICoordinateSystem> system = found.front();
    found.clear();
    tag_t const adapter = OM_ask_object_tag(dynamic_cast<OM::Object*>(system.get()));
    ASSERT_NE(system->GetName().utf8(), "");
    EXPECT_EQ(system->GetOrigin(), (Math::Point3{1, 2, 3}));

    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Find\""), 0);
    EXPECT_EQ(OM::TagToPointer(adapter), nullptr);
    EXPECT_EQ(OM::ObjectsOfClass(0, c.adapterClassId()).size(), adaptersBefore);
    EXPECT_EQ(OM::TagToPointer(source) != nullptr, !c.sourceInsideMark);
    EXPECT_EQ(system->GetName().utf8(), "");
    EXPECT_EQ(system->GetOrigin(), Math::Point3{});
    EXPECT_EQ(system->GetTransformMatrix(), Math::TransformMatrix::Identity());

    // Undone again after a new mark (nothing left to take back), then released.
    EXPECT_EQ(UNDO_HM_undo_to_mark(mark, "\"Find\""), 0);
    system.reset();
    EXPECT_EQ(UNDO_HM_delete_mark(mark, "\"Find\""), 0);

    // A pointer made outside any mark and released inside one: undo brings the adapter back as an
    // ordinary object of the session, which the session frees.
    if (!c.sourceInsideMark) {
        Memory::SharedPtr<ICoordinateSystem> kept = c.query(*part).front();
        tag_t const keptTag = OM_ask_object_tag(dynamic_cast<OM::Object*>(kept.get()));
        UNDO_HM_mark_t const release = UNDO_HM_set_mark("\"Release\"");
        kept.reset();
        EXPECT_EQ(OM::TagToPointer(keptTag), nullptr);
        ASSERT_EQ(UNDO_HM_undo_to_mark(release, "\"Release\""), 0);
        EXPECT_NE(OM::TagToPointer(keptTag), nullptr);
        EXPECT_EQ(UNDO_HM_delete_mark(release, "\"Release\""), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, CoordinateSystemAcrossUndo,
                         ::testing::Values(Case{"DatumBeforeMark", false, MakeDatum, FindDatums},
                                           Case{"DatumInsideMark", true, MakeDatum, FindDatums},
                                           Case{"JunctionBeforeMark", false, MakeJunction, FindJunctions},
                                           Case{"JunctionInsideMark", true, MakeJunction, FindJunctions}),
                         [](::testing::TestParamInfo<Case> const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Velk::Tarvic

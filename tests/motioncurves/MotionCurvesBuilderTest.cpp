#include "fixtures/TempDirectory.hpp"
#include "fixtures/TvcTestClasses.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/motioncurves/ind/Tarvic_MotionCurvesBuilder.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerTree.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Velk;
using namespace Velk::Tarvic;

namespace Velk::Test {

VELK_OM_CLASS_ID(RefusingAxisController);

/// A controller face that places axes through a real controller, except the axis named refusedName,
/// for which it finds no unit.
class RefusingAxisController : public OM::VersionedObject, public IMotionCurveAxisController {
    VELK_OM_CLASS(RefusingAxisController, OM::VersionedObject)
public:
    VELK_OM_INTERFACES(OM::VersionedObject, IMotionCurveAxisController)
    VELK_OM_BASE_OBJECT()
    VELK_OM_FACTORY_METHOD(RefusingAxisController, Create, InitCreate)
    void InitCreate(SimulationController* real, const char* refused)
    {
        init_object(real);
        s_real = real;
        s_refusedName = refused;
    }
    ControllerNode* FindControllerNodeForAxis(AxisControlData const* axis) const override
    {
        return axis->GetReferenceName() == s_refusedName.c_str() ? nullptr : s_real->FindControllerNodeForAxis(axis);
    }
    void AddAxis(AxisControlData const* axis, ControllerNode* unit) override { s_real->AddAxis(axis, unit); }

private:
    // Plain statics: the fake needs no attributes of its own, and one lives per test.
    static inline SimulationController* s_real = nullptr;
    static inline std::string s_refusedName;
};

VELK_OM_REGISTER(RefusingAxisController, "Velk::Test::RefusingAxisController", 1000, 0x0, "Velk::OM::VersionedObject",
                 "Velk::Test::RefusingAxisController", 1, VELK_OM_SIZE(RefusingAxisController),
                 OM::LayoutWithoutAttributes);

}  // namespace Velk::Test

namespace {

template <class F>
Error::Exception Raised(F&& f)
{
    try {
        f();
    } catch (Error::Exception const& e) {
        return e;
    }
    ADD_FAILURE() << "nothing raised";
    return Error::Exception(0, "", "", 0);
}

std::vector<double> Values(AxisControlColumn const* column)
{
    return std::vector<double>(column->GetValuesRange().begin(), column->GetValuesRange().end());
}

class MotionCurvesBuilderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        part = Velk::Test::FreshTvcSession();
        controller = SimulationControllerFactory::Instance(part);
        manager = ControlItemManagerFactory::Create(part);
    }

    MotionCurvesBuilder* NewBuilder(std::string const& path, IMotionCurveAxisController* face = nullptr)
    {
        MotionCurvesBuilder* builder =
            MotionCurvesBuilderFactory::Create(part, manager, face ? face : static_cast<IMotionCurveAxisController*>(controller));
        builder->SetCurveFile(path);
        return builder;
    }

    /// A registered column with the reference name, placed in unit (null: not placed).
    AxisControlColumn* RegisteredColumn(const char* name, std::vector<double> const& values, ControllerNode* unit)
    {
        AxisControlColumn* column = AxisControlColumnFactory::Create(manager);
        column->SetDisplayName(name);
        column->SetReferenceName(name);
        column->ResetFromVector(values, 360.0);
        manager->AddAxisControlColumn(column);
        if (unit != nullptr)
            controller->AddAxis(column, unit);
        return column;
    }

    /// A unit of domain cycles below the root.
    ControllerNode* Unit(int cycles)
    {
        ControllerNode* unit = ControllerNodeFactory::Create(controller);
        unit->SetDisplayName("press unit");
        unit->SetControlDomain(BaseCycleDomain<360>(cycles));
        EXPECT_TRUE(controller->GetControllerTree()->AddControllerNode(unit, nullptr));
        return unit;
    }

    AxisControlColumn* Find(const char* name) const
    {
        return manager->FindFirstAxis([&](AxisControlColumn const* c) { return c->GetReferenceName() == name; });
    }

    TempDirectory dir;
    PART_part* part = nullptr;
    SimulationController* controller = nullptr;
    ControlItemManager* manager = nullptr;
};

// A column that names a known axis replaces that axis's values in the same object, which stays in its
// unit and is stretched over the unit's whole domain; a new name makes a new column in the default unit,
// reported to the tracker. Columns go in byte-wise name order, whatever the order in the file.
TEST_F(MotionCurvesBuilderFixture, ColumnsGoToTheAxesOfTheirNames)
{
    ControllerNode* unit = Unit(2);
    AxisControlColumn* a = RegisteredColumn("A", {9.0}, unit);
    AxisControlColumn* untouched = RegisteredColumn("UNTOUCHED", {5.0, 6.0}, unit);
    MotionCurvesBuilder* builder = NewBuilder(dir.Write("curves.csv", "B,A\n1,2\n3,4\n"));
    ASSERT_EQ(builder->validate_nothrow(), 0);
    EXPECT_EQ(builder->commit(), 0u);

    EXPECT_EQ(Find("A"), a);
    EXPECT_EQ(Values(a), (std::vector<double>{2.0, 4.0}));
    EXPECT_DOUBLE_EQ(a->GetMaxAngle().GetValue(), 720.0);
    EXPECT_EQ(controller->FindControllerNodeForAxis(a), unit);

    AxisControlColumn* b = Find("B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetDisplayName(), "B");
    EXPECT_EQ(Values(b), (std::vector<double>{1.0, 3.0}));
    EXPECT_DOUBLE_EQ(b->GetMaxAngle().GetValue(), 360.0);
    EXPECT_EQ(controller->FindControllerNodeForAxis(b), controller->GetDefaultControllerUnit());
    EXPECT_TRUE(controller->GetDefaultControllerUnit()->HasAxis(b));

    EXPECT_EQ(Values(untouched), (std::vector<double>{5.0, 6.0}));

    ASSERT_EQ(builder->GetErrors()->GetCount(), 1u);
    EXPECT_NE(builder->GetErrors()->GetItems()[0]->GetDetailMessage().utf8().find("\"B\""), std::string::npos);
    EXPECT_EQ(builder->GetErrors()->GetItems()[0]->GetSeverity(), 2);
}

// As the press-line set-up runs it: one step, the builder logged for deletion; the controller then
// answers the imported curves by axis name, each over its unit's domain.
TEST_F(MotionCurvesBuilderFixture, ImportedCurvesDriveTheAxesOfTheirNames)
{
    ControllerNode* twoCycles = Unit(2);
    RegisteredColumn("SLIDE_AXIS", {0.0}, twoCycles);
    tag_t builderTag = 0;
    {
        MotionCurvesBuilder* builder = NewBuilder(dir.Write("curves.csv", "SLIDE_AXIS,LIFTER_AXIS\n0,0\n40,10\n"));
        builderTag = builder->GetOMTag();
        BuilderDeletionGuard guard(builder);
        builder->validate();
        builder->commit();
    }
    UPDATE_do_update();
    EXPECT_EQ(OM::TagToPointer(builderTag), nullptr);

    // SLIDE_AXIS: entries at 0 and 360 of a 720 period; LIFTER_AXIS: at 0 and 180 of a 360 period.
    controller->SetCurrentAngle(90.0);
    ISimulationController::AxesValues const values = controller->GetCurrentAxesValues();
    ASSERT_EQ(values.count("SLIDE_AXIS"), 1u);
    ASSERT_EQ(values.count("LIFTER_AXIS"), 1u);
    EXPECT_DOUBLE_EQ(values.at("SLIDE_AXIS"), 10.0);
    EXPECT_DOUBLE_EQ(values.at("LIFTER_AXIS"), 5.0);
}

// New columns are made in byte-wise order of the names: "A" before "B" although the file lists "B" first,
// and "Z" before "a".
TEST_F(MotionCurvesBuilderFixture, ColumnsAreHandledInBytewiseNameOrder)
{
    NewBuilder(dir.Write("curves.csv", "b,B,a,A,Z\n1,2,3,4,5\n"))->commit();
    std::vector<std::string> names;
    for (AxisControlColumn* column : manager->GetAxisControlColumns())
        names.push_back(column->GetReferenceName().utf8());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "Z", "a", "b"}));
    EXPECT_EQ(Values(Find("Z")), (std::vector<double>{5.0}));
}

TEST_F(MotionCurvesBuilderFixture, DecimalCommaFileReadsCommasAsDecimalMarks)
{
    NewBuilder(dir.Write("curves.csv", "decimal = comma\nLIFT;TURN\n1,5;2\n-0,25;3,75\n"))->commit();
    EXPECT_EQ(Values(Find("LIFT")), (std::vector<double>{1.5, -0.25}));
    EXPECT_EQ(Values(Find("TURN")), (std::vector<double>{2.0, 3.75}));
}

// Validation stops at the first problem, in this order; an empty path is refused before any file check.
TEST_F(MotionCurvesBuilderFixture, ValidationNamesTheFirstProblem)
{
    std::string const good = dir.Write("curves.csv", "A\n1\n");
    std::string const unreadable = dir.Write("locked.csv", "A\n1\n");
    std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    bool const canReadLocked = ::access(unreadable.c_str(), R_OK) == 0;  // root reads everything

    struct Case {
        const char* what;
        std::string path;
        bool withController;
        int expected;
    };
    std::vector<Case> const cases = {
        {"no path", "", false, 1020005},
        {"missing file", (dir.Path() / "none.csv").string(), false, 1020001},
        {"a folder is no file", dir.Path().string(), true, 1020001},
        {"unreadable", unreadable, true, canReadLocked ? 0 : 1020009},
        {"no controller", good, false, 80000150},
        {"ready", good, true, 0},
    };
    for (Case const& c : cases) {
        MotionCurvesBuilder* builder = NewBuilder(c.path);
        if (!c.withController)
            builder->SetController(nullptr);
        EXPECT_EQ(builder->validate_nothrow(), c.expected) << c.what;
    }
    std::filesystem::permissions(unreadable, std::filesystem::perms::owner_all);
}

// A file that cannot be read, or a column that cannot be placed after others were installed, leaves
// every column as it was: no values changed, no column made, nothing reported.
TEST_F(MotionCurvesBuilderFixture, RefusedFileChangesNothing)
{
    ControllerNode* unit = Unit(1);
    AxisControlColumn* a = RegisteredColumn("A", {7.0, 8.0}, unit);
    std::size_t const columnsBefore = manager->GetAxisControlColumns().size();
    int const marksBefore = Undo::OpenMarkCount();  // adding the unit left its own mark
    auto unchanged = [&] {
        EXPECT_EQ(manager->GetAxisControlColumns().size(), columnsBefore);
        EXPECT_EQ(Values(a), (std::vector<double>{7.0, 8.0}));
        EXPECT_DOUBLE_EQ(a->GetMaxAngle().GetValue(), 360.0);
        EXPECT_EQ(controller->FindControllerNodeForAxis(a), unit);
    };

    MotionCurvesBuilder* blank = NewBuilder(dir.Write("blank.csv", "\n  \n\n"));
    EXPECT_EQ(Raised([&] { blank->commit(); }).askCode(), 1020023);
    unchanged();

    // "A" and "B" are installed before "C" finds no unit.
    auto* refusing = Velk::Test::RefusingAxisController::Create(controller, "C");
    MotionCurvesBuilder* builder = NewBuilder(dir.Write("curves.csv", "C,B,A\n1,2,3\n"), refusing);
    Error::Exception const failure = Raised([&] { builder->commit(); });
    EXPECT_EQ(failure.askCode(), 80000147);
    EXPECT_NE(failure.askText().find("\"C\""), std::string::npos) << failure.askText();
    unchanged();
    EXPECT_EQ(Find("B"), nullptr);
    EXPECT_TRUE(builder->GetErrors()->IsEmpty());
    EXPECT_EQ(Undo::OpenMarkCount(), marksBefore);

    // The same builder commits once the face places every axis.
    builder->SetController(controller);
    builder->commit();
    EXPECT_EQ(Values(a), (std::vector<double>{3.0}));
    EXPECT_EQ(builder->GetErrors()->GetCount(), 2u);  // B and C are new
}

// The commit's own checks come after the file was read: a file error wins over a missing controller.
TEST_F(MotionCurvesBuilderFixture, CommitWithoutManagerOrController)
{
    std::string const path = dir.Write("curves.csv", "A\n1\n");
    MotionCurvesBuilder* noManager = NewBuilder(path);
    noManager->SetObject(nullptr);
    EXPECT_EQ(Raised([&] { noManager->commit(); }).askCode(), 80000144);

    MotionCurvesBuilder* noController = NewBuilder(path);
    noController->SetController(nullptr);
    EXPECT_EQ(Raised([&] { noController->commit(); }).askCode(), 80000150);
    noController->SetCurveFile((dir.Path() / "none.csv").string());
    EXPECT_EQ(Raised([&] { noController->commit(); }).askCode(), 1020014);
    EXPECT_TRUE(manager->GetAxisControlColumns().empty());
}

// The builder holds its controller as a link to the controller's object, so deleting the controller
// leaves the builder without one instead of with a dangling pointer.
TEST_F(MotionCurvesBuilderFixture, DeletedControllerLeavesTheBuilderWithout)
{
    MotionCurvesBuilder* builder = NewBuilder(dir.Write("curves.csv", "A\n1\n"));
    EXPECT_EQ(builder->GetController(), static_cast<IMotionCurveAxisController*>(controller));
    EXPECT_EQ(builder->GetObject(), manager);
    OM_delete_object(controller);
    EXPECT_EQ(builder->GetController(), nullptr);
    EXPECT_EQ(builder->validate_nothrow(), 80000150);
}

// The builder owns the trackers it is given and frees them with itself (the sanitizer build checks the
// freeing), also when its deletion is undone and redone.
TEST_F(MotionCurvesBuilderFixture, TrackersLiveAsLongAsTheBuilder)
{
    MotionCurvesBuilder* builder = NewBuilder("");
    EXPECT_EQ(builder->GetCurveFile(), "");
    ErrorTracker* first = builder->GetErrors();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsEmpty());
    auto* second = new ErrorTracker();
    builder->SetErrors(second);
    builder->SetErrors(second);
    EXPECT_EQ(builder->GetErrors(), second);
    char* name = builder->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.MotionCurvesBuilder");
    SM_free(name);

    tag_t const tag = builder->GetOMTag();
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Destroy\"");
    builder->destroy();
    EXPECT_EQ(OM::TagToPointer(tag), nullptr);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Destroy\""), 0);
    auto* back = OM::TagCast<MotionCurvesBuilder>(tag);
    EXPECT_EQ(back->GetErrors(), second);
    EXPECT_TRUE(back->GetErrors()->IsEmpty());
    EXPECT_EQ(back->GetController(), static_cast<IMotionCurveAxisController*>(controller));
    UNDO_HM_delete_mark(mark, "\"Destroy\"");
    back->destroy();
}

}  // namespace

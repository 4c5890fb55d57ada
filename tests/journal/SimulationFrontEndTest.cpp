// The simulation front end through the journal: a recorded press cycle on the sample press line,
// replayed into a fresh session with the saved line part, matches its recorded axis values and crashes;
// a changed axis value is a mismatch.
#include "journal/Velk_HostAutomation.hpp"
#include "journal/Velk_Journal.hpp"
#include "journal/Velk_SimulationFrontEnd.hpp"

#include "fixtures/SetUpPressLine.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Memory.hpp"

#include "tarvicmod/collision/ind/Tarvic_CollisionManager.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

using namespace Velk;
using namespace Velk::Korr;
using json = nlohmann::json;

namespace {

class SimulationFrontEndTest : public Velk::Test::SetUpPressLineFixture {
protected:

    /// The collision model with the most pairs: the one worth watching.
    std::string BusiestModel() const
    {
        Tarvic::CollisionModel* busiest = nullptr;
        for (Tarvic::CollisionModel* model : LineSetup()->GetCollisionManager()->GetCollisionModels())
            if (busiest == nullptr || model->GetCollisionPairs().size() > busiest->GetCollisionPairs().size())
                busiest = model;
        return busiest ? busiest->GetDisplayName().utf8() : std::string();
    }

    static std::string Join(std::vector<std::string> const& lines)
    {
        std::string text;
        for (std::string const& line : lines)
            text += line + "\n";
        return text;
    }
};

TEST_F(SimulationFrontEndTest, ARecordedPressCycleReplaysAsARegressionTest)
{
    std::string const linePath = (directory.Path() / "line.vprt").string();
    Part::SavePart(*owner, linePath);
    std::string const modelName = BusiestModel();
    ASSERT_FALSE(modelName.empty());

    auto* simulation = ClassInitializer::GetJournalled<ISimulationDriverInterface>(SimulationDriverClassName);
    ASSERT_NE(simulation, nullptr);
    long long const liveBefore = SM_ask_live_allocations();
    Journal::StartRecordingToMemory();
    tag_t driver = 0;
    ASSERT_EQ(simulation->CreateDriver(LineSetup(), &driver), 0);
    EXPECT_EQ(simulation->AddCollisionStateChecker(driver, "no such model"), KORR_NO_SUCH_COLLISION_MODEL);
    ASSERT_EQ(simulation->AddCollisionStateChecker(driver, modelName.c_str()), 0);
    ASSERT_EQ(simulation->SetStepSize(driver, 30), 0);
    ASSERT_EQ(simulation->SetAngle(driver, 45), 0);
    for (int step = 0; step < 12; ++step) {
        double angle = 0;
        int axisCount = 0, valueCount = 0, crashCount = 0;
        char** axisNames = nullptr;
        double* axisValues = nullptr;
        char** crashes = nullptr;
        bool changed = false;
        ASSERT_EQ(simulation->Step(driver, &angle, &axisCount, &axisNames, &valueCount, &axisValues, &crashCount, &crashes,
                                   &changed),
                  0);
        EXPECT_GT(axisCount, 0);
        EXPECT_EQ(axisCount, valueCount);
        for (int i = 0; i < axisCount; ++i)
            SM_free(axisNames[i]);
        for (int i = 0; i < crashCount; ++i)
            SM_free(crashes[i]);
        SM_free(axisNames);
        SM_free(axisValues);
        SM_free(crashes);
    }
    Journal::StopRecording();
    // What the calls leave allocated belongs to the objects they made (the checker's engine).
    long long const leftByTheCalls = SM_ask_live_allocations() - liveBefore;
    std::vector<std::string> lines = Journal::RecordedLines();
    ASSERT_EQ(lines.size(), 20u) << Join(lines);
    // The setup was there before the journal: it is bound in the saved line part.
    EXPECT_NE(lines[1].find("\"locator\":\"part:" + linePath + "\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("Velk::Tarvic::SimulationSetup#0"), std::string::npos) << lines[2];

    // A fresh session: the line part is opened by the bind record and the cycle runs again.
    OM::ResetSession();
    OM::ResetSession();
    long long const live = SM_ask_live_allocations();
    ReplayOptions check;
    check.check = true;
    ReplayResult result = ReplayJournalText(Join(lines), check);
    EXPECT_EQ(result.exitCode, 0) << Join(result.messages);
    EXPECT_EQ(result.replayed, 17);
    EXPECT_EQ(SM_ask_live_allocations() - live, leftByTheCalls);

    // One axis value changed in the journal is named with its record.
    json changed = json::parse(lines[12]);
    ASSERT_EQ(changed["member"], "Step");
    ASSERT_EQ(changed["args"][2]["name"], "axisvalues");
    changed["args"][2]["value"]["values"][0] = changed["args"][2]["value"]["values"][0].get<double>() + 0.5;
    lines[12] = changed.dump();
    OM::ResetSession();
    result = ReplayJournalText(Join(lines), check);
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_EQ(result.messages.size(), 1u) << Join(result.messages);
    EXPECT_NE(result.messages[0].find("seq " + std::to_string(changed["seq"].get<int>()) + " "), std::string::npos)
        << result.messages[0];
    EXPECT_NE(result.messages[0].find("axisvalues"), std::string::npos) << result.messages[0];
}

}  // namespace

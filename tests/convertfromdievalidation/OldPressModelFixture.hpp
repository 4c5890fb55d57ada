// The sample older press model (examples/old_press_models/old_press_line.oldkin) built, saved and loaded
// again as a component of a user's assembly, the root and work part of a fresh session.
#pragma once

#include "fixtures/TempDirectory.hpp"

#include "part/Velk_Part.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Velk {
class QV_KIM_component;
}

namespace Velk::Test {

class OldPressModelFixture : public ::testing::Test {
protected:
    void SetUp() override;

    /// The loaded part of that name.
    PART_part* OpenPart(std::string const& name) const;
    /// The first component of the kinematics of the part (0: the kinematics part) with that name, or null.
    QV_KIM_component* NewComponent(std::string const& name) const;

    TempDirectory directory;
    PART_part* assembly = nullptr;
    PART_part* oldModelPart = nullptr;
    tag_t oldModelInstance = 0;
    /// The coordinate system given to the old OP10 slide axis's junction (layer 50 of the old part).
    tag_t oldSlideJunctionCsys = 0;
    tag_t oldModelReferenceSet = 0;
    /// Where the older press model part sits in the assembly.
    static constexpr double OffsetY = 500.0;
};

}  // namespace Velk::Test

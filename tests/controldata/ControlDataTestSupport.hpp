// A fresh part with an older control data, and columns made in a line, for the control data suites.
#pragma once

#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationControlData.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>

namespace ControlDataTest {

using Values = std::array<double, Velk::Tarvic::ControlColumn::ColumnLength>;
using Signals = std::array<std::uint64_t, Velk::Tarvic::ControlColumn::ColumnLength>;

/// value(i) for every degree i.
inline Values ValuesOf(std::function<double(int)> const& value)
{
    Values values{};
    for (int i = 0; i < Velk::Tarvic::ControlColumn::ColumnLength; ++i)
        values[static_cast<std::size_t>(i)] = value(i);
    return values;
}

inline Signals SignalsOf(std::uint64_t base)
{
    Signals signals{};
    for (std::size_t i = 0; i < signals.size(); ++i)
        signals[i] = base + i;
    return signals;
}

/// The message number an call raises, 0 when it raises none.
inline int CodeOf(auto&& call)
{
    try {
        call();
    } catch (Velk::Error::Exception const& e) {
        return e.askCode();
    }
    return 0;
}

class ControlDataFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Velk::OM::ResetSession();
        part = Velk::Part::CreatePart("legacy");
        data = Velk::Tarvic::SimulationControlDataFactory::Instance(part);
        ASSERT_EQ(data->GetControlColumnsLength(), 0);
        ASSERT_EQ(data->GetOMPartTag(), part->GetOMTag());
    }

    /// A column appended to the data whose value at degree i is value(i).
    Velk::Tarvic::ControlColumn* Add(const char* name, std::function<double(int)> const& value, std::uint64_t signalBase = 0)
    {
        return data->AddControlColumn(name, ValuesOf(value), SignalsOf(signalBase));
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (Velk::UString const& name : data->GetControlledAxisNames())
            names.push_back(name.utf8());
        return names;
    }

    Velk::PART_part* part = nullptr;
    Velk::Tarvic::SimulationControlData* data = nullptr;
};

}  // namespace ControlDataTest

// The face of one axis of the older control data: its values over one press cycle. Offered to other
// host modules; the module itself calls none of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velk::Tarvic {

/// A cycle argument is the number of a press cycle; the older model holds a single cycle and ignores
/// it. The slot order is fixed: other modules call through it.
class IAxisControlData {
public:
    static constexpr const char* InterfaceName = "Velk::Tarvic::IAxisControlData";

    virtual ~IAxisControlData() = default;

    virtual void SetEnable(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
    /// Every value of the cycle 0.0.
    virtual void ResetDataInCycle(std::uint64_t cycle) = 0;
    /// Every value of the cycle the same.
    virtual void SetDataInCycle(std::uint64_t cycle, double value) = 0;
    /// count samples at samples, spread evenly over the cycle (see the vector form).
    virtual void SetDataInCycle(std::uint64_t cycle, std::size_t count, double const* samples) = 0;
    /// Samples spread evenly over the cycle, the first at angle 0, interpolated linearly onto the
    /// values of the cycle; the last sample leads back to the first.
    virtual void SetDataInCycle(std::uint64_t cycle, std::vector<double> const& samples) = 0;
    virtual std::vector<double> GetDataOfCycle(std::uint64_t cycle) const = 0;
    /// The value at the angle in degrees.
    virtual double GetAxisValueAtAngle(double angle) const = 0;
};

}  // namespace Velk::Tarvic

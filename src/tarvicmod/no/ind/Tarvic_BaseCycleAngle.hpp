// The press cycle angle: a plain number of degrees.
#pragma once

namespace Velk::Tarvic {

/// An angle in degrees over cycles of DegreesPerCycle degrees. A plain value: it carries no check and
/// may hold any value, negative or beyond a domain. It is not wrapped by itself; whoever takes an
/// angle into a domain wraps it there (WrapCycleAngle). Converts to and from double.
template <int DegreesPerCycle>
class BaseCycleAngle {
public:
    static constexpr int DegreesPerCycleValue = DegreesPerCycle;

    constexpr BaseCycleAngle() noexcept = default;
    constexpr BaseCycleAngle(double degrees) noexcept : m_degrees(degrees) {}

    constexpr double GetValue() const noexcept { return m_degrees; }
    constexpr void SetValue(double degrees) noexcept { m_degrees = degrees; }
    constexpr operator double() const noexcept { return m_degrees; }

private:
    double m_degrees = 0.0;
};

}  // namespace Velk::Tarvic

// The cycle domain: a whole number of press cycles over which a controller or unit repeats, with the
// wrap of an angle into it and its sampling into equally spaced angles.
#pragma once

#include "tarvicmod/no/ind/Tarvic_BaseCycleAngle.hpp"

#include <cstdint>
#include <vector>

namespace Velk::Tarvic {

/// Message numbers of the cycle types.
enum CycleMessages : int {
    /// "Attempt to use an invalid cycle angle domain."
    CYCLE_invalid_domain = 80000135,
    /// A cycle angle or time that is not a finite number (NaN or infinite).
    CYCLE_not_finite = 80000180,
};

namespace Detail {
[[noreturn]] void ThrowInvalidDomainError(const char* file, int line, std::int64_t cycles);
[[noreturn]] void ThrowNotFiniteError(const char* file, int line, const char* what, double value);
double WrapIntoPeriod(double degrees, double period);
}  // namespace Detail

/// A whole number of cycles, always at least 1.
template <int DegreesPerCycle>
class BaseCycleDomain {
public:
    /// One cycle.
    constexpr BaseCycleDomain() noexcept = default;
    /// @throws Velk::Error::Exception 80000135 "Attempt to use an invalid cycle angle domain." when
    ///         cycles is below 1; no domain exists afterwards.
    explicit BaseCycleDomain(int cycles) : m_cycles(cycles)
    {
        if (!IsDomainValid(cycles))
            ThrowInvalidDomainError(cycles);
    }

    BaseCycleDomain(BaseCycleDomain const&) = default;
    BaseCycleDomain& operator=(BaseCycleDomain const&) = default;

    /// The largest angle of the domain, cycles times DegreesPerCycle. The product is taken in 64 bits:
    /// a 32-bit product overflows for domains of more than about six million cycles.
    BaseCycleAngle<DegreesPerCycle> GetMaxDomainAngle() const
    {
        return static_cast<double>(static_cast<std::int64_t>(m_cycles) * DegreesPerCycle);
    }

    constexpr operator int() const noexcept { return m_cycles; }

private:
    static constexpr bool IsDomainValid(int cycles) noexcept { return cycles >= 1; }
    [[noreturn]] static void ThrowInvalidDomainError(int cycles)
    {
        Detail::ThrowInvalidDomainError(__FILE__, __LINE__, cycles);
    }

    int m_cycles = 1;
};

/// The angle wrapped into [0, P) for the period P = domain cycles times DegreesPerCycle: fmod for
/// angles at least 0, one period count added below 0. Never returns P itself: an angle just below 0
/// whose sum with P rounds to P wraps to 0.0, and -0.0 wraps to +0.0.
/// @throws Velk::Error::Exception 80000180 when the angle is NaN or infinite.
template <int DegreesPerCycle>
BaseCycleAngle<DegreesPerCycle> WrapCycleAngle(BaseCycleAngle<DegreesPerCycle> angle,
                                               BaseCycleDomain<DegreesPerCycle> const& domain)
{
    return Detail::WrapIntoPeriod(angle.GetValue(), domain.GetMaxDomainAngle().GetValue());
}

/// count angles over a domain of cycles cycles, starting at start wrapped into the domain, spaced
/// period / count, forwards or backwards, each wrapped. The angles are a running sum (one addition of
/// the step per sample), not index times step, so that they match what stepping the press by the
/// same step gives. A count below 1 gives no angle.
/// @throws Velk::Error::Exception 80000135 when cycles is below 1, 80000180 when start is not finite.
std::vector<BaseCycleAngle<360>> CreateCycleAngleSamples(BaseCycleAngle<360> start, int cycles, int count,
                                                         bool forward);

}  // namespace Velk::Tarvic

#include "tarvicmod/no/ind/Tarvic_BaseCycleDomain.hpp"

#include "system/Velk_Error.hpp"

#include <cmath>
#include <string>

namespace Velk::Tarvic {

namespace {

const bool g_messagesRegistered = [] {
    ERROR_register_message(CYCLE_invalid_domain, "Attempt to use an invalid cycle angle domain.");
    ERROR_register_message(CYCLE_not_finite, "Attempt to use a cycle angle or time that is not a finite number.");
    return true;
}();

}  // namespace

namespace Detail {

void ThrowInvalidDomainError(const char* file, int line, std::int64_t)
{
    ERROR_raise(file, line, CYCLE_invalid_domain, "Attempt to use an invalid cycle angle domain.");
}

void ThrowNotFiniteError(const char* file, int line, const char* what, double value)
{
    ERROR_raise(file, line, CYCLE_not_finite, "Attempt to use a %s that is not a finite number (%g).", what, value);
}

double WrapIntoPeriod(double degrees, double period)
{
    // An angle already in [0, P) is its own wrap (fmod returns it as it is); NaN fails the test.
    if (degrees >= 0.0 && degrees < period)
        return degrees + 0.0;
    if (!std::isfinite(degrees))
        ThrowNotFiniteError(__FILE__, __LINE__, "cycle angle", degrees);
    // fmod is exact, so for a negative angle r + P is the same single rounding as the angle plus the
    // period times the cycle count, without the count ever passing through an integer type (which
    // overflows for large angles).
    double wrapped = std::fmod(degrees, period);
    if (wrapped < 0.0)
        wrapped += period;
    // r + P rounds to P itself when r is tinier than half a unit in the last place of P (-1e-14 in
    // one cycle); the nearest angle of the domain is then 0. Adding 0.0 turns -0.0 into +0.0.
    if (wrapped >= period)
        wrapped = 0.0;
    return wrapped + 0.0;
}

}  // namespace Detail

std::vector<BaseCycleAngle<360>> CreateCycleAngleSamples(BaseCycleAngle<360> start, int cycles, int count,
                                                         bool forward)
{
    // The domain object refuses a cycle count below 1; a raw period of 0 or less would make every
    // sample NaN.
    BaseCycleDomain<360> domain(cycles);
    double period = domain.GetMaxDomainAngle();
    double angle = Detail::WrapIntoPeriod(start, period);
    std::vector<BaseCycleAngle<360>> samples;
    if (count < 1)
        return samples;
    double step = period / count;
    samples.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        samples.emplace_back(Detail::WrapIntoPeriod(angle, period));
        angle = forward ? angle + step : angle - step;
    }
    return samples;
}

}  // namespace Velk::Tarvic

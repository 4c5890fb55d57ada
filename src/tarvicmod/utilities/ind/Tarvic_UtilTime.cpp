/*
 * Converts between cycle angle and time in both directions through the one velocity from
 * CalculateAngleVelocity, so the two share the same scale.
 */
#include "tarvicmod/utilities/ind/Tarvic_UtilTime.hpp"

#include "tarvicmod/no/ind/Tarvic_BaseCycleDomain.hpp"

#include <cmath>

namespace Velk::Tarvic::Util {

double CalculateAngleVelocity(double strokesPerMinute)
{
    // 30 strokes per minute are 0.5 strokes per second, hence 180 degrees per second; 90 degrees
    // then take 0.5 s.
    return strokesPerMinute / 60.0 * 360.0;
}

double ConvertAngleToTime(BaseCycleAngle<360> angle, double strokesPerMinute)
{
    if (!std::isfinite(angle.GetValue()))
        Detail::ThrowNotFiniteError(__FILE__, __LINE__, "cycle angle", angle.GetValue());
    double velocity = CalculateAngleVelocity(strokesPerMinute);
    // Written so that a NaN velocity takes the 0.0 branch too.
    if (velocity > 1e-10)
        return angle.GetValue() / velocity;
    return 0.0;
}

BaseCycleAngle<360> ConvertTimeToAngle(double seconds, double strokesPerMinute)
{
    if (!std::isfinite(seconds))
        Detail::ThrowNotFiniteError(__FILE__, __LINE__, "time", seconds);
    double angle = CalculateAngleVelocity(strokesPerMinute) * seconds;
    // A finite time is not enough: a NaN or infinite rate, or an overflowing product, still makes
    // the angle non-finite.
    if (!std::isfinite(angle))
        Detail::ThrowNotFiniteError(__FILE__, __LINE__, "cycle angle", angle);
    return angle;
}

}  // namespace Velk::Tarvic::Util

// Conversion between press cycle angle and time at a stroke rate.
#pragma once

#include "tarvicmod/no/ind/Tarvic_BaseCycleAngle.hpp"

namespace Velk::Tarvic::Util {

/// Degrees per second at a stroke rate in strokes per minute: rate / 60 * 360.
double CalculateAngleVelocity(double strokesPerMinute);

/// Seconds to turn through the angle at the rate; 0.0 when the angular velocity is not above 1e-10
/// (a standing or reversed press, or a rate that is not a number).
/// @throws Velk::Error::Exception 80000180 when the angle is NaN or infinite.
double ConvertAngleToTime(BaseCycleAngle<360> angle, double strokesPerMinute);

/// The angle turned through in the time at the rate: angular velocity times time, unwrapped.
/// @throws Velk::Error::Exception 80000180 when the time or the resulting angle is NaN or infinite.
BaseCycleAngle<360> ConvertTimeToAngle(double seconds, double strokesPerMinute);

}  // namespace Velk::Tarvic::Util

// The base of everything in a press line that the press cycle moves: the motions and the bodies that
// drive a cam. Its out-of-date flag (of TVCData) says that the curve of the motion must be recalculated.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_InterfaceObject.hpp"

namespace Velk {
class QV_KIM_component;
}

namespace Velk::Tarvic {

/// The one factor with which the motion code turns degrees into radians. It is the double whose bits are
/// 0x3F91DF46A2529D35, four units in the last place below the double nearest to pi/180: stored parts and
/// curves were computed with it, so rotary limits and values must be multiplied by exactly this number.
inline constexpr double MotionDegreeFactor = 0.01745329251994328;

VELK_OM_CLASS_ID(MotionData);

class MotionData : public InterfaceObject {
    VELK_OM_CLASS(MotionData, InterfaceObject)
public:
    /// The press-line object initialisation, then the class's default classification. Every concrete
    /// motion's initialiser runs it first.
    void InitCreate(tag_t part);

    /// The kinematic component exists and it, or a component below it, carries geometry.
    virtual bool IsActive() const;
    /// The identification string of the kinematic component; empty without one.
    virtual UString GetKinematicComponentName() const;

    /// Whether the object of component, or of any component below it, is a motion (or drive) whose curve
    /// is out of date. False for null.
    static bool AnyMotionsOutOfDate(QV_KIM_component* component);
    /// Marks every motion at and below component out of date; reaching a cam drive, marks the cam that it
    /// drives and everything below the cam too. Each object is handled once, so drive links that lead
    /// back into the walk end it. Nothing for null.
    static void SetDescendentMotionsOutOfDate(QV_KIM_component* component);
};

}  // namespace Velk::Tarvic

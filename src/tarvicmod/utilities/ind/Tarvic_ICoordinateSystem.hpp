// A named coordinate system, whatever stands behind it (a datum feature, a kinematic junction, a plain
// default frame). Callers hold them as shared pointers (MakeCoordinateSystemPointer).
#pragma once

#include "geometry/Velk_Math.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Memory.hpp"
#include "system/Velk_UString.hpp"

namespace Velk::Tarvic {

class ICoordinateSystem {
public:
    virtual ~ICoordinateSystem() = default;
    /// The display name.
    virtual UString GetName() = 0;
    /// The origin in the coordinates of the part.
    virtual Math::Point3 GetOrigin() const = 0;
    /// The rotation of the frame: its columns are the frame's axes.
    virtual Math::Matrix3 GetRotationMatrix() const = 0;
    /// The placement r0 r1 r2 o.x, r3 r4 r5 o.y, r6 r7 r8 o.z, 0 0 0 1 of rotation r and origin o.
    virtual Math::TransformMatrix GetTransformMatrix()
    {
        return Math::TransformMatrix::FromRotationAndOrigin(GetRotationMatrix(), GetOrigin());
    }
};

/// The shared pointer that owns an adapter object of the object manager: the last copy to go deletes
/// the adapter at once, with no update needed. The adapters are linked to nothing, so these pointers are
/// their only owners; the object manager knows it (HoldOutside). An undo that takes back the adapter's
/// creation therefore leaves it to the pointer: it stays valid, out of the session, and reads as a
/// coordinate system without a source (empty name, origin (0, 0, 0), identity rotation).
template <class Adapter>
Memory::SharedPtr<ICoordinateSystem> MakeCoordinateSystemPointer(Adapter* adapter)
{
    if (adapter == nullptr)
        return {};
    OM::HoldOutside(adapter);
    return Memory::SharedPtr<ICoordinateSystem>(static_cast<ICoordinateSystem*>(adapter),
                                                [adapter](ICoordinateSystem*) { OM::ReleaseHeldOutside(adapter); });
}

}  // namespace Velk::Tarvic

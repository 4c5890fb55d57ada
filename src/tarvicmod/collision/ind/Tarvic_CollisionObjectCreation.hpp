// Creating the collision classes, which are tagged objects without the versioned object's initialiser,
// in the part of their owner.
#pragma once

#include "tarvicmod/signal/ind/Tarvic_TaggedObjectCreation.hpp"

namespace Velk::Tarvic::Detail {

/// A new T in the part of owner, after which init(object) runs; when init raises, the object is
/// deleted again and the error passes on.
template <class T, class Init>
T* CreateTaggedInOwnerPart(OM::Object const* owner, Init&& init)
{
    T* object = CreateTaggedInOwnerPart<T>(owner);
    try {
        init(*object);
    } catch (...) {
        OM_delete_object(object);
        throw;
    }
    return object;
}

}  // namespace Velk::Tarvic::Detail

// A collision model whose pairs a user chose. The module reads and checks such models; it never makes one.
#pragma once

#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(UserCollisionModel);

class UserCollisionModel : public CollisionModel {
    VELK_OM_CLASS(UserCollisionModel, CollisionModel)
};

class UserCollisionModelFactory {
public:
    /// A new model in the part of owner, enabled, without pairs.
    static UserCollisionModel* Create(OM::Object const* owner);
};

}  // namespace Velk::Tarvic

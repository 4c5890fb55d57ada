/*
 * Registers the user collision model class, which adds no data or behaviour to its base, and gives
 * it a factory whose empty setup step leaves the new model as constructed.
 */
#include "tarvicmod/collision/ind/Tarvic_UserCollisionModel.hpp"

#include "tarvicmod/collision/ind/Tarvic_CollisionObjectCreation.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(UserCollisionModel, "Velk::Tarvic::UserCollisionModel", 100, 0x0, "Velk::Tarvic::CollisionModel",
                 "Velk::Tarvic::UserCollisionModel", 1, VELK_OM_SIZE(UserCollisionModel), 46947589u);

UserCollisionModel* UserCollisionModelFactory::Create(OM::Object const* owner)
{
    return Detail::CreateTaggedInOwnerPart<UserCollisionModel>(owner, [](UserCollisionModel&) {});
}

}  // namespace Velk::Tarvic

// The collision manager of parts made before collision model definitions existed. Instead of rules it
// uses a built-in table of object kinds that collide (Tarvic_DefaultCollisionPairTable) and puts every
// qualifying pair, with clearance 0, into each of its default models. The module makes none in normal
// use; stored parts keep one through the simulation setup, and it keeps updating itself there: its
// update generates the pairs again.
#pragma once

#include "om/Velk_PersistentClass.hpp"

#include <array>
#include <set>
#include <vector>

namespace Velk {
class OM_object_map;
}

namespace Velk::Tarvic {

class CollisionElement;
class CollisionModel;
class PressModelRoot;
class TVCData;

VELK_OM_CLASS_ID(DefaultCollisionManager);

class DefaultCollisionManager : public OM::TaggedObject {
    VELK_OM_CLASS(DefaultCollisionManager, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_defaultCollisionModel);
    VELK_OM_ATTRIBUTE_ID(m_tvcDataToAdapterMap);
    VELK_OM_ATTRIBUTE_ID(m_pressModelRoot);
    VELK_OM_ATTRIBUTE_ID(m_userCollisionModels);
    VELK_OM_ATTRIBUTE_ID(m_defaultCollisionModels);
    VELK_OM_ATTRIBUTE_ID(m_collisionDefinitions);

    /// A key of the table: class id of a, subtype of a, class id of b, subtype of b, offset d.
    using CollisionDefinition = std::array<int, 5>;
    using CollisionDefinitions = std::set<CollisionDefinition>;

    PressModelRoot* GetPressModelRoot() const;

    /// The optional model kept for older parts; the pair generation does not use it.
    CollisionModel* GetDefaultCollisionModel() const;
    void SetDefaultCollisionModel(CollisionModel* model);

    /// The first model of the default models, or null.
    CollisionModel* GetFirstDefaultCollisionModel() const;
    std::vector<CollisionModel*> GetDefaultCollisionModels() const;
    std::vector<CollisionModel*> GetUserCollisionModels() const;
    OM::LinkSetIterator<CollisionModel> GetUserCollisionModelsRange() const;
    /// Link-set edits; they return whether the set changed and delete nothing.
    bool AddInternalUserCollisionModel(CollisionModel* model);
    bool RemoveUserCollisionModel(CollisionModel* model);
    void ClearUserCollisionModels();

    /// Generates the pairs (UpdateDefaultCollisionModels); reports a change exactly when a pair was added.
    OM::UpdateResult update() override;
    /// Frees the built table, then the base clean-up.
    void cascade_destroy() override;
    ~DefaultCollisionManager() override;

    /// Whether the table holds the key of (a, b): both classes, both subtypes and a's operation index
    /// minus b's (0 unless both are 0 or more).
    bool IsDefaultCollisionPair(TVCData const& a, TVCData const& b);
    /// Adds the table's pairs over every press-line object under the root to each default model, and
    /// connects mount-point adapters to the first signal holder of their mount point. Returns whether a
    /// pair was added.
    bool UpdateDefaultCollisionModels();
    /// The table, built on first use and kept (not stored).
    CollisionDefinitions const& GetCollisionDefinitions();

private:
    friend class DefaultCollisionManagerFactory;
    void InitCreate(PressModelRoot* root);
    bool AddDefaultCollisionModelInternal(CollisionModel* model);
    void InitCollisionDefinitions();
    /// The adapter of the object from the map, made and entered when there is none.
    CollisionElement* GetCollisionElement(TVCData* object);
    OM_object_map* GetAdapterMap() const;

    OM::Object* m_tvcDataToAdapterMap = nullptr;
    OM::Object* m_pressModelRoot = nullptr;
    OM::LinkSet m_userCollisionModels;
    OM::LinkSet m_defaultCollisionModels;
    CollisionDefinitions* m_collisionDefinitions = nullptr;
};

class DefaultCollisionManagerFactory {
public:
    /// A manager in the root's part with one empty default model (reported to the host as created) and
    /// a new adapter map.
    static DefaultCollisionManager* Create(PressModelRoot* root);
};

}  // namespace Velk::Tarvic

// The collision set-up of one press model: its default models (pairs generated from rules) and user
// models, and which of them is current.
//
// The pairs of the default models are generated again whenever the manager is updated, so that they
// follow press-line objects that are added, changed or lose their geometry: log the manager for update
// after such a change. Adapters (one per press-line object) are kept in the manager's adapter map and
// reused by every model and every run.
#pragma once

#include "om/Velk_PersistentClass.hpp"

#include <vector>

namespace Velk {
class OM_object_map;
}

namespace Velk::Tarvic {

class CollisionModel;
class DefaultCollisionModel;
class UserCollisionModel;
class PressModelRoot;
class TVCData;
class TVCDataCollisionElementAdapter;

VELK_OM_CLASS_ID(CollisionManager);

class CollisionManager : public OM::TaggedObject {
    VELK_OM_CLASS(CollisionManager, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_userCollisionModels);
    VELK_OM_ATTRIBUTE_ID(m_defaultCollisionModels);
    VELK_OM_ATTRIBUTE_ID(m_pressModelRoot);
    VELK_OM_ATTRIBUTE_ID(m_tvcDataToAdapterMap);
    VELK_OM_ATTRIBUTE_ID(m_currentCollisionModel);

    PressModelRoot* GetPressModelRoot() const;

    std::vector<DefaultCollisionModel*> GetDefaultCollisionModels() const;
    OM::LinkSetIterator<DefaultCollisionModel> GetDefaultCollisionModelsRange() const;
    std::vector<UserCollisionModel*> GetUserCollisionModels() const;
    OM::LinkSetIterator<UserCollisionModel> GetUserCollisionModelsRange() const;
    /// The default models, then the user models.
    std::vector<CollisionModel*> GetCollisionModels() const;
    CollisionModel* GetCurrentCollisionModel() const;

    // Link-set edits; they return whether the set changed and delete nothing.
    bool AddDefaultCollisionModelInternal(DefaultCollisionModel* model);
    bool AddInternalUserCollisionModel(UserCollisionModel* model);
    bool RemoveDefaultCollisionModel(DefaultCollisionModel* model);
    bool RemoveUserCollisionModel(UserCollisionModel* model);
    void ClearDefaultCollisionModels();
    void ClearUserCollisionModels();

    /// Enables the model and disables (and logs for update) every other one, runs the host update, and
    /// then makes the model current. Null disables every model and clears the current model.
    void SetCurrentCollisionModel(CollisionModel* model);
    /// Empties the manager: every model, with its pairs and rules, and every adapter the manager made is
    /// logged for deletion, the current model is cleared, and the host update runs.
    void Reset();
    /// Reset without the host update: what the manager holds goes at the next update, with whatever
    /// else is logged for deletion by then (the manager itself, when a press line is replaced).
    void LogCollisionSetUpForDeletion();
    /// Reads the module's collision model definition into new default models and generates their pairs.
    /// @throws 80000153 (schema missing), 80000154 (definition missing), 80000152 (not valid), 80000155
    ///         and 80000156 (unknown object type or subtype); the manager is unchanged after any of them.
    void CreateDefaultModels();
    /// Generates the default models' pairs from their rules over every press-line object under the root,
    /// connects the adapters of mount points to their signal holders, and drops the pairs whose elements
    /// are no longer valid. Returns whether a pair was added.
    /// @throws 640101 for a rule clearance the pair cannot take (negative or NaN)
    bool UpdateDefaultCollisionModels();
    /// Generates the pairs (UpdateDefaultCollisionModels); reports a change when a pair was added.
    OM::UpdateResult update() override;

    /// The adapter of the object that the manager made, or null.
    TVCDataCollisionElementAdapter* FindAdapter(TVCData const* object) const;

private:
    friend class CollisionManagerFactory;
    void InitCreate(PressModelRoot* root);
    OM_object_map* GetAdapterMap() const;
    OM_object_map* ProvideAdapterMap();

    OM::LinkSet m_userCollisionModels;
    OM::LinkSet m_defaultCollisionModels;
    OM::Object* m_pressModelRoot = nullptr;
    OM::Object* m_tvcDataToAdapterMap = nullptr;
    OM::Object* m_currentCollisionModel = nullptr;
};

class CollisionManagerFactory {
public:
    /// A new manager in the root's part with its first, empty default model made current (which runs a
    /// host update).
    static CollisionManager* Create(PressModelRoot* root);
};

}  // namespace Velk::Tarvic

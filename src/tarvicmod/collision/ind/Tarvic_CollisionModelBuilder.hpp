// Reads the module's collision model definition ("Tarvic_CollisionDefaultModelDefinition.xml",
// validated against "Tarvic_CollisionDefaultModelDefinition.xsd") into a collision manager: every
// collision element and group becomes a rule side, every collision model a default model with one rule
// per collision pair.
//
// The whole file is read and checked before anything is created, so a definition that is refused leaves
// the part as it was.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "update/Velk_Builder.hpp"

namespace Velk::Tarvic {

class CollisionManager;
class PressModelRoot;

// Message numbers of the collision model definition.
enum CollisionDefinitionMessages : int {
    /// "Collision model xml reader: %s": not well formed, not valid, or not consistent.
    COLLISION_DEFINITION_not_valid = 80000152,
    COLLISION_DEFINITION_no_schema = 80000153,
    COLLISION_DEFINITION_no_file = 80000154,
    COLLISION_DEFINITION_unknown_type = 80000155,
    COLLISION_DEFINITION_unknown_subtype = 80000156,
    COLLISION_DEFINITION_no_manager = 80000157,
};

VELK_OM_CLASS_ID(CollisionModelBuilder);

class CollisionModelBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(CollisionModelBuilder, KRX_BUILDER)
public:
    VELK_OM_ATTRIBUTE_ID(m_collisionModelXMLFile);
    VELK_OM_ATTRIBUTE_ID(m_pressModelRoot);

    /// The manager the models are read into; null until commit creates one.
    CollisionManager* GetObject() const;
    PressModelRoot* GetPressModelRoot() const;
    UString GetCollisionModelXMLFile() const { return m_collisionModelXMLFile.GetUString(); }
    /// Another definition file than the shipped one (a path).
    void SetCollisionModelXMLFile(UString const& path);

    /// The located schema and shipped definition: "$TARVIC_APP_DIR/schema/" followed by the file name,
    /// else the collision module's source folder.
    static UString GetSchemaFilePath();
    static UString GetDefaultDefinitionFilePath();

    /// Whether schema and definition both exist; each missing one is written to the system log.
    bool ValidatePath() const;
    /// 80000153 (schema missing, logged), 80000154 (definition missing, logged), 80000157 (neither
    /// manager nor press model root), else 0.
    int validate_nothrow() override;
    /// Reads the definition into the manager (made for the root when the builder has none) and returns
    /// the manager's tag. The components that no rule uses are logged for deletion and the host update
    /// runs.
    /// @throws 80000154, 80000153, 80000152 (parse, schema or consistency: an unknown or empty ID, a
    ///         clearance that is no non-negative number), 80000155, 80000156; nothing is created then.
    tag_t commit() override;
    /// A new copy of "VornOpen.Tarvic.CollisionModelBuilder", freed with SM_free.
    virtual char* ask_journal_class_name() const;

private:
    friend class CollisionModelBuilderFactory;
    OM::Utf8String m_collisionModelXMLFile;
    OM::Object* m_pressModelRoot = nullptr;
};

class CollisionModelBuilderFactory {
public:
    /// A builder in part for the manager (may be null) and root, reading the shipped definition.
    static CollisionModelBuilder* Create(PART_part& part, CollisionManager* manager, PressModelRoot* root);
};

}  // namespace Velk::Tarvic

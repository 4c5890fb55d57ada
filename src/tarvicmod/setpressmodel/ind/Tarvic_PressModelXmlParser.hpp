// The reader of a press model definition: an XML file that states the press model tree of a part
// explicitly (machine adjustments, line components with their mount points, cushion controls, press
// geometries and machine adjustments) and names, for each object, the kinematic component it stands for.
//
// The file is validated against "Tarvic_PressModelDefinitionSchema.xsd" and read completely into records
// before the first object is made; the objects are then made under an undo mark, so a definition that
// fails leaves the part exactly as it was.
#pragma once

#include "om/Velk_Object.hpp"
#include "system/Velk_UString.hpp"

#include <map>

namespace Velk::Tarvic {

class Operation;
class PressModelRoot;
class TVCData;

/// Message numbers of the press model definition reader.
enum PressModelDefinitionMessages : int {
    PRESS_MODEL_DEFINITION_no_file = 80000166,
    PRESS_MODEL_DEFINITION_not_valid = 80000167,
    PRESS_MODEL_DEFINITION_same_cushion_mounts = 80000168,
};

class PressModelXmlParser {
public:
    /// Created object to the text the definition gave it (pointers valid while the objects live).
    using TvcDataReferenceMap = std::map<TVCData*, UString>;
    using OperationReferenceMap = std::map<Operation*, UString>;

    /// tag: an object of the part the tree is made in (the part's SimulationSetup). Nothing is read yet.
    PressModelXmlParser(tag_t tag, UString path);

    /// Reads the definition and builds the tree on the first successful call; later calls return the same
    /// root without reading again. The root, its operations and their children are new objects of the
    /// tag's part; the root is hung nowhere (the caller stores it).
    /// @throws 80000166 when the definition file does not exist.
    /// @throws 80000167 when the file is not well-formed XML, breaks the schema or the schema cannot be
    ///         read (the text carries the parser's messages).
    /// @throws 80000168 when a cushion control names the same mount point (or none) as its cushion mount
    ///         and as its drive.
    /// After any of these the part is unchanged and IsParsed stays false.
    PressModelRoot* Parse();
    bool IsParsed() const { return m_root != nullptr; }

    /// The "kinematicReference" of every created machine adjustment, press geometry, mount point and
    /// cushion control.
    TvcDataReferenceMap GetTvcDataToKinematicReferenceMap() const { return m_kinematicReferences; }
    /// The "axisReference" of every created machine adjustment and cushion control.
    TvcDataReferenceMap GetTvcDataToAxisReferenceMap() const { return m_axisReferences; }
    /// The "controlUnitID" of every created operation.
    OperationReferenceMap GetLineComponentToControlUnitReferenceMap() const { return m_controlUnitReferences; }

    /// Where the schema is found: "$TARVIC_APP_DIR/schema/" first, then the module's own folder.
    static UString GetSchemaFilePath();

private:
    tag_t m_tag = 0;
    UString m_path;
    PressModelRoot* m_root = nullptr;
    TvcDataReferenceMap m_kinematicReferences;
    TvcDataReferenceMap m_axisReferences;
    OperationReferenceMap m_controlUnitReferences;
};

}  // namespace Velk::Tarvic

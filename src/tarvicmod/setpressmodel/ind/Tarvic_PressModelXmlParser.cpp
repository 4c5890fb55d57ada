/*
 * Turns an XML press model definition into a tree of press model objects in two passes. The first
 * pass copies the validated XML into nested parse records, whose constructors run the number,
 * range and mount point checks. The second calls Create on the root record, which calls Create
 * down through the nested records and looks up shared press geometries and machine adjustments by
 * ID text. While creating, the records write the reference texts of their objects into one shared
 * References, which Parse hands to the parser's own maps after the creation has succeeded.
 */
#include "tarvicmod/setpressmodel/ind/Tarvic_PressModelXmlParser.hpp"

#include "tarvicmod/setpressmodel/ind/Tarvic_PressModelChildren.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_RollBackOnFailure.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/utilities/ind/Tarvic_XmlUtils.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Files.hpp"
#include "system/Velk_Numeric.hpp"
#include "xml/Velk_Xml.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Velk::Tarvic {

namespace {

// Registers the message texts from a static object's constructor, so this happens during static
// initialization and not on the first Parse.
struct Messages {
    Messages()
    {
        ERROR_register_message(PRESS_MODEL_DEFINITION_no_file, "The press model definition file does not exist.");
        ERROR_register_message(PRESS_MODEL_DEFINITION_not_valid,
                               "The press model definition file is not valid against its schema.");
        ERROR_register_message(PRESS_MODEL_DEFINITION_same_cushion_mounts,
                               "A cushion control of the press model definition names the same mount point as "
                               "its cushion mount and its drive.");
    }
} s_messages;

HMXML_function_table_s const& Xml() { return *pvtbl_hmxml; }

// The node type is tested first, so text and comment nodes between the elements are passed over
// without asking for their name.
bool IsElementNamed(HMXML_node_t node, const char* name)
{
    return Xml().ask_node_type(node) == HMXML_ELEMENT_NODE && XmlUtils::GetNodeName(node) == name;
}

/// Calls visit for every direct child element of element named name, in document order.
void ForEachChild(HMXML_node_t element, const char* name, std::function<void(HMXML_node_t)> const& visit)
{
    for (HMXML_node_t child = Xml().ask_first_child(element); child != nullptr; child = Xml().ask_next_sibling(child))
        if (IsElementNamed(child, name))
            visit(child);
}

/// The children named itemName of every direct child named listName: the items of a list that may occur
/// more than once.
void ForEachItem(HMXML_node_t element, const char* listName, const char* itemName,
                 std::function<void(HMXML_node_t)> const& visit)
{
    // Several lists of the same name act as one: two "MountPoints" lists with 2 and 3 "MountPoint"
    // items give 5 visits, in document order. Items nested any deeper are not visited.
    ForEachChild(element, listName, [&](HMXML_node_t list) { ForEachChild(list, itemName, visit); });
}

UString Attribute(HMXML_node_t element, const char* name) { return XmlUtils::GetAttributeValue(element, name); }


/// A number attribute of a definition element, read by the host's number rule.
/// @throws Velk::Error::Exception 1020040 naming the attribute and the element when it is missing or
///         no finite number; Parse reports it as the file's refusal.
double ReadDoubleAttribute(HMXML_node_t element, const char* name, std::string const& what)
{
    return System::ReadDouble(Attribute(element, name).utf8(), "the attribute \"" + std::string(name) + "\" of " + what);
}

/// The optional integer attribute name: 0 without it, else read by the host's number rule.
int ReadIntAttribute(HMXML_node_t element, const char* name, std::string const& what)
{
    // Only an absent attribute gives 0. One that is present but empty still goes to ReadInt and is
    // judged there.
    if (!XmlUtils::HasAttribute(element, name))
        return 0;
    return System::ReadInt(Attribute(element, name).utf8(), "the attribute \"" + std::string(name) + "\" of " + what);
}

// One row of a keyword table. The text has to be in upper case, because KeywordValue raises only
// the definition's text before it compares.
struct Keyword {
    const char* text;
    int value;
};

/// The value of the keyword that text names, compared in upper case (ASCII only, whatever the locale);
/// 0 for text that names none.
template <std::size_t N>
int KeywordValue(UString const& text, Keyword const (&keywords)[N])
{
    std::string upper = text.utf8();
    // Plain arithmetic keeps the result independent of the locale: 'i' is 105, and 105 - 97 + 65 =
    // 73 is 'I'. Bytes of multi-byte UTF-8 characters lie outside 'a' to 'z' and stay as they are.
    // For example "lowerDie" becomes "LOWERDIE", which kMountTypes maps to 1.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (Keyword const& keyword : keywords)
        if (upper == keyword.text)
            return keyword.value;
    // Reached only when no row matches the whole text. An explicit "NONE" has its own row in the
    // tables that allow it and returns 0 above, without this check, so the two cases differ
    // although the value is the same.
    ERROR_CHECK(false);
    return 0;
}

// The values are cast straight to LineComponentType in LineComponentParseData::Create, so they
// have to stay equal to that enumeration's numbers.
constexpr Keyword kLineComponentTypes[] = {{"DESTACKER", 1},    {"TRANSFER", 2},     {"PARTREMOVAL", 3},
                                           {"INTERMEDIATE", 4}, {"PRESSSTATION", 5}, {"NONE", 0}};
// Cast to TVC_PressComponentTypes_t in PressGeometryParseData::Create; a changed number here would
// set another component type without any compile error.
constexpr Keyword kPressGeometryTypes[] = {{"SLIDE", 1}, {"BOLSTER", 2}, {"NONE", 0}};
// Here 0 is a real type and there is no "NONE" row. The fallback of KeywordValue for an unknown
// text is therefore the same value as LOWERCUSHION.
constexpr Keyword kCushionControlTypes[] = {{"LOWERCUSHION", 0}, {"UPPERCUSHION", 1}};
// The mount types number the cushions the other way round from the cushion control types.
constexpr Keyword kMountTypes[] = {{"LOWERDIE", 1},
                                   {"UPPERDIE", 2},
                                   {"UPPERCUSHION", 3},
                                   {"LOWERCUSHION", 4},
                                   {"DESTACKERPART", 5},
                                   {"DESTACKERTOOLING", 6},
                                   {"PRESSSTATIONPARTIN", 7},
                                   {"INTERMEDIATESTATIONPART", 8},
                                   {"INTERMEDIATESTATIONTOOLING", 9},
                                   {"PARTREMOVALSTATIONPART", 10},
                                   {"PARTREMOVALSTATIONTOOLING", 11},
                                   {"TRANSFERPART", 12},
                                   {"TRANSFERTOOLING", 13},
                                   {"PRESSSTATIONPARTOUT", 14},
                                   {"NONE", 0}};

// ---- parse records: one per definition element, built in the reading phase, created in the second ----

struct References {
    PressModelXmlParser::TvcDataReferenceMap kinematic;
    PressModelXmlParser::TvcDataReferenceMap axis;
    PressModelXmlParser::OperationReferenceMap controlUnit;
};

// The attribute bases copy their text out of the element while the record is being constructed.
// Create therefore works on the record alone and needs no XML node.
struct NameAttribute {
    explicit NameAttribute(HMXML_node_t element) : m_name(Attribute(element, "name")) {}
    UString m_name;
};

struct KinematicReferenceAttribute {
    explicit KinematicReferenceAttribute(HMXML_node_t element)
        : m_kinematicReference(Attribute(element, "kinematicReference"))
    {
    }
    UString m_kinematicReference;
};

struct AxisReferenceAttribute {
    explicit AxisReferenceAttribute(HMXML_node_t element) : m_axisReference(Attribute(element, "axisReference")) {}
    UString m_axisReference;
};

/// The "type" text; each record converts it with its own keywords when it creates its object, so that
/// an unknown keyword is reported only for objects that are made.
struct TypeAttribute {
    explicit TypeAttribute(HMXML_node_t element) : m_typeText(Attribute(element, "type")) {}
    UString m_typeText;
};

/// The object a record creates: null until created, so every definition yields at most one object
/// however often it is referenced.
template <class T>
struct InstanceMember {
    T* m_instance = nullptr;
};

template <class Record>
using RecordMap = std::map<std::string, std::unique_ptr<Record>>;  // by ID text, byte-wise

/// Reads every itemName item of every listName list of element into map by its "ID"; the first record
/// of an ID stays and a later element of the same ID is dropped.
template <class Record, class... Args>
void ReadRecords(HMXML_node_t element, const char* listName, const char* itemName, RecordMap<Record>& map,
                 Args&&... args)
{
    ForEachItem(element, listName, itemName, [&](HMXML_node_t item) {
        // IDs are compared as exact bytes, so "MP1" and "mp1" are two records. The map also fixes
        // the order in which objects are made: "LC10" comes before "LC2", whatever their order in
        // the file.
        std::string id = Attribute(item, "ID").utf8();
        // Tested before the record is built, so the checks in a record's constructor do not run
        // for a later element with the same ID. The arguments are passed on as lvalues because the
        // same ones serve every item.
        if (map.count(id) == 0)
            map.emplace(std::move(id), std::make_unique<Record>(item, args...));
    });
}

// A mount point can be asked for from two sides, by its line component and by a cushion control
// that names it. Both go through Create and get the same object.
struct MountPointParseData : NameAttribute, KinematicReferenceAttribute, TypeAttribute, InstanceMember<TVCData> {
    MountPointParseData(HMXML_node_t element, References* references)
        : NameAttribute(element), KinematicReferenceAttribute(element), TypeAttribute(element),
          m_references(references)
    {
    }

    TVCData* Create(tag_t tag)
    {
        if (m_instance != nullptr)
            return m_instance;
        m_instance = PressModelChildren::CreateMountPoint(tag);
        m_instance->SetDisplayName(m_name);
        PressModelChildren::SetMountType(*m_instance, KeywordValue(m_typeText, kMountTypes));
        // The text is stored unchecked. Whether a kinematic component with that ID exists is
        // decided by whoever reads the map after Parse; SetPressModelBuilder leaves the object
        // unbound if there is none.
        m_references->kinematic[m_instance] = m_kinematicReference;
        return m_instance;
    }

    References* m_references;
};

struct CushionControlParseData : NameAttribute,
                                 KinematicReferenceAttribute,
                                 AxisReferenceAttribute,
                                 TypeAttribute,
                                 InstanceMember<TVCData> {
    /// @throws 80000168 when both mount point IDs are the same text (both absent included).
    CushionControlParseData(HMXML_node_t element, References* references)
        : NameAttribute(element), KinematicReferenceAttribute(element), AxisReferenceAttribute(element),
          TypeAttribute(element), m_cushionMountPointId(Attribute(element, "cushionMountPointID").utf8()),
          m_driveMountPointId(Attribute(element, "driveMountPointID").utf8()), m_references(references)
    {
        // Checked in the constructor, hence in the reading phase, when there is no object to take
        // back yet. With "MP1" given for both attributes the definition is refused; "MP1" and
        // "MP2" pass here even if neither exists, because existence is only looked up in
        // MountPoint during creation.
        if (m_cushionMountPointId == m_driveMountPointId)
            VELK_RAISE(PRESS_MODEL_DEFINITION_same_cushion_mounts,
                       "The cushion control '%s' names the mount point '%s' as both its cushion mount and its "
                       "drive.",
                       Attribute(element, "ID").utf8_str(), m_cushionMountPointId.c_str());
    }

    TVCData* Create(tag_t tag)
    {
        if (m_instance != nullptr)
            return m_instance;
        m_instance = PressModelChildren::CreateCushionControl(tag);
        // The map pointer is set by the owning line component after it has read its lists, so it
        // is null only for a record used outside one. The guard keeps MountPoint from
        // dereferencing null.
        if (!ERROR_ALWAYS(m_idToMountPointMap != nullptr)) {
            if (TVCData* cushionMount = MountPoint(tag, m_cushionMountPointId))
                PressModelChildren::SetCushionMount(*m_instance, *cushionMount);
            if (TVCData* drive = MountPoint(tag, m_driveMountPointId))
                PressModelChildren::SetDrive(*m_instance, *drive);
        }
        m_instance->SetDisplayName(m_name);
        // The axis reference serves twice: as the control column name on the object itself, and
        // below as the entry in the axis map that the parser hands out.
        PressModelChildren::SetControlColumnName(*m_instance, m_axisReference);
        PressModelChildren::SetCushionControlType(*m_instance, KeywordValue(m_typeText, kCushionControlTypes));
        m_references->axis[m_instance] = m_axisReference;
        m_references->kinematic[m_instance] = m_kinematicReference;
        return m_instance;
    }

    /// The mount point of the own line component with that ID, created once; null when there is none.
    TVCData* MountPoint(tag_t tag, std::string const& id)
    {
        auto const found = m_idToMountPointMap->find(id);
        if (found == m_idToMountPointMap->end()) {
            // An ID without a mount point in this line component does not stop the creation.
            // Create skips the setter on null, so the cushion control is still made, without that
            // mount.
            ERROR_CHECK(false);
            return nullptr;
        }
        return found->second->Create(tag);
    }

    std::string m_cushionMountPointId;
    std::string m_driveMountPointId;
    // Points into the line component that owns this record, which limits the lookup to that
    // component's own mount points. The same ID in another line component is not found.
    RecordMap<MountPointParseData>* m_idToMountPointMap = nullptr;
    References* m_references;
};

// Press geometries are defined once at the root and referenced by "REFID" from line components.
// One that no line component references is read and checked, but its Create is never called, so no
// object is made for it.
struct PressGeometryParseData : NameAttribute, KinematicReferenceAttribute, TypeAttribute, InstanceMember<PressGeometry> {
    PressGeometryParseData(HMXML_node_t element, References* references)
        : NameAttribute(element), KinematicReferenceAttribute(element), TypeAttribute(element),
          m_references(references)
    {
    }

    PressGeometry* Create(tag_t tag)
    {
        if (m_instance != nullptr)
            return m_instance;
        m_instance = PressGeometryFactory::Create(tag);
        m_instance->SetDisplayName(m_name);
        m_instance->SetComponentType(static_cast<TVC_PressComponentTypes_t>(KeywordValue(m_typeText, kPressGeometryTypes)));
        // The PressGeometry pointer converts to its base TVCData for the key, so geometries share
        // one map with mount points, cushion controls and machine adjustments.
        m_references->kinematic[m_instance] = m_kinematicReference;
        return m_instance;
    }

    References* m_references;
};

struct MachineAdjustmentParseData : NameAttribute,
                                    KinematicReferenceAttribute,
                                    AxisReferenceAttribute,
                                    InstanceMember<TVCData> {
    /// Each of the three values is required and finite, and the default lies within [minimum, maximum]:
    /// a NaN or an inverted range would reach every placement of the adjusted axis.
    MachineAdjustmentParseData(HMXML_node_t element, References* references)
        : NameAttribute(element), KinematicReferenceAttribute(element), AxisReferenceAttribute(element),
          m_references(references)
    {
        // Names the element in every message below, so that the user can find the faulty one among
        // many adjustments.
        std::string const what = "the machine adjustment \"" + Attribute(element, "ID").utf8() + "\"";
        m_maxValue = ReadDoubleAttribute(element, "maxValue", what);
        m_minValue = ReadDoubleAttribute(element, "minValue", what);
        m_defaultValue = ReadDoubleAttribute(element, "defaultValue", what);
        // These comparisons rely on the values being finite, as they would all be false for a NaN
        // and let it through. Equal limits are allowed: with both at 5 the only valid default is
        // 5.
        if (m_minValue > m_maxValue)
            VELK_RAISE(System::NUMBER_not_valid, "%s: the minValue %.17g is above the maxValue %.17g.",
                       what.c_str(), m_minValue, m_maxValue);
        // The limits themselves are allowed. With a minimum of 0 and a maximum of 10, a default of
        // 10 passes and 12 is refused.
        if (m_defaultValue < m_minValue || m_defaultValue > m_maxValue)
            VELK_RAISE(System::NUMBER_not_valid, "%s: the defaultValue %.17g lies outside [%.17g, %.17g].",
                       what.c_str(), m_defaultValue, m_minValue, m_maxValue);
    }

    TVCData* Create(tag_t tag)
    {
        if (m_instance != nullptr)
            return m_instance;
        m_instance = PressModelChildren::CreateMachineAdjustment(tag);
        m_instance->SetDisplayName(m_name);
        // The order is default, maximum, minimum, default. All four are doubles, so swapped
        // arguments would still compile.
        PressModelChildren::SetMachineAdjustmentValues(*m_instance, m_defaultValue, m_maxValue, m_minValue,
                                                       m_defaultValue);
        m_references->kinematic[m_instance] = m_kinematicReference;
        m_references->axis[m_instance] = m_axisReference;
        return m_instance;
    }

    double m_maxValue = 0.0;
    double m_minValue = 0.0;
    double m_defaultValue = 0.0;
    References* m_references;
};

// Owns the records of its mount points and cushion controls, but only the ID texts of its press
// geometries and machine adjustments. Those two kinds belong to the root record, so that several
// line components can refer to the same object.
struct LineComponentParseData : NameAttribute, TypeAttribute, InstanceMember<Operation> {
    LineComponentParseData(HMXML_node_t element, References* references)
        : NameAttribute(element), TypeAttribute(element),
          m_number(ReadIntAttribute(element, "number", "the line component \"" + Attribute(element, "ID").utf8() + "\"")),
          m_controlUnitId(Attribute(element, "controlUnitID")), m_references(references)
    {
        ReadRecords(element, "MountPoints", "MountPoint", m_mountPoints, references);
        ReadRecords(element, "CushionControls", "CushionControl", m_cushionControls, references);
        ForEachItem(element, "PressGeometries", "PressGeometry",
                    [&](HMXML_node_t item) { m_pressGeometryRefIds.push_back(Attribute(item, "REFID").utf8()); });
        ForEachItem(element, "MachineAdjustments", "MachineAdjustment",
                    [&](HMXML_node_t item) { m_machineAdjustmentRefIds.push_back(Attribute(item, "REFID").utf8()); });
        // Done once the lists are read. The address stays valid because ReadRecords keeps each
        // line component record behind a unique_ptr, so the record is never moved.
        for (auto& [id, cushion] : m_cushionControls)
            cushion->m_idToMountPointMap = &m_mountPoints;
    }

    Operation* Create(tag_t tag)
    {
        if (m_instance != nullptr)
            return m_instance;
        m_instance = OperationFactory::Create(tag);
        Operation& operation = *m_instance;
        operation.SetDisplayName(m_name);
        operation.SetOperationIndex(m_number);
        // Mount points are made and linked before the cushion controls. When a cushion control
        // asks for its mounts below, it gets these existing objects back.
        for (auto& [id, record] : m_mountPoints)
            PressModelChildren::LinkMountPoint(operation, *record->Create(tag));
        for (auto& [id, record] : m_cushionControls)
            PressModelChildren::LinkCushionControl(operation, *record->Create(tag));
        for (std::string const& refId : m_pressGeometryRefIds) {
            auto const found = m_pressGeometries->find(refId);
            // A "REFID" that names no press geometry of the root is skipped silently, and so is
            // one that names no machine adjustment further down.
            if (found == m_pressGeometries->end())
                continue;
            PressGeometry* geometry = found->second->Create(tag);
            operation.AddPressGeometry(geometry);
            // The link is set in both directions. A geometry referenced by two line components is
            // one object that gets both operations as parents.
            geometry->AddParent(&operation);
        }
        for (std::string const& refId : m_machineAdjustmentRefIds) {
            auto const found = m_machineAdjustments->find(refId);
            if (found != m_machineAdjustments->end())
                PressModelChildren::LinkMachineAdjustment(operation, *found->second->Create(tag));
        }
        operation.SetLineComponentType(static_cast<LineComponentType>(KeywordValue(m_typeText, kLineComponentTypes)));
        m_references->controlUnit[m_instance] = m_controlUnitId;
        return m_instance;
    }

    int m_number = 0;
    UString m_controlUnitId;
    RecordMap<MountPointParseData> m_mountPoints;
    RecordMap<CushionControlParseData> m_cushionControls;
    std::vector<std::string> m_pressGeometryRefIds;       // document order, duplicates kept
    std::vector<std::string> m_machineAdjustmentRefIds;  // document order, duplicates kept
    // Borrowed from the root record, which sets both pointers after it has read all its lists.
    // They have to be set before Create runs, since it dereferences them as soon as there is a
    // reference to look up.
    RecordMap<PressGeometryParseData>* m_pressGeometries = nullptr;
    RecordMap<MachineAdjustmentParseData>* m_machineAdjustments = nullptr;
    References* m_references;
};

// Owns every record directly or through its line components, so the whole definition is released
// together with it. It must stay where it was constructed, because the line components hold the
// addresses of its maps.
struct PressModelRootParseData : NameAttribute, InstanceMember<PressModelRoot> {
    PressModelRootParseData(HMXML_node_t element, References* references) : NameAttribute(element)
    {
        ReadRecords(element, "MachineAdjustments", "MachineAdjustment", m_machineAdjustments, references);
        ReadRecords(element, "LineComponents", "LineComponent", m_lineComponents, references);
        ReadRecords(element, "PressGeometries", "PressGeometry", m_pressGeometries, references);
        // The press geometries are read after the line components that refer to them. That order
        // is harmless because references are resolved only in Create, when all maps are complete.
        for (auto& [id, lineComponent] : m_lineComponents) {
            lineComponent->m_pressGeometries = &m_pressGeometries;
            lineComponent->m_machineAdjustments = &m_machineAdjustments;
        }
    }

    PressModelRoot* Create(tag_t tag)
    {
        if (m_instance != nullptr)
            return m_instance;
        m_instance = PressModelRootFactory::Create(tag);
        PressModelRoot& root = *m_instance;
        root.SetDisplayName(m_name);
        // Every machine adjustment of the root is made here, referenced or not. Line components
        // that refer to one later link this same object to their operation as well.
        for (auto& [id, record] : m_machineAdjustments)
            PressModelChildren::LinkMachineAdjustment(root, *record->Create(tag));
        for (auto& [id, record] : m_lineComponents) {
            Operation* operation = record->Create(tag);
            root.AddLineComponent(operation);
            operation->SetParent(&root);
        }
        return m_instance;
    }

    RecordMap<MachineAdjustmentParseData> m_machineAdjustments;
    RecordMap<LineComponentParseData> m_lineComponents;
    RecordMap<PressGeometryParseData> m_pressGeometries;
};

}  // namespace

PressModelXmlParser::PressModelXmlParser(tag_t tag, UString path) : m_tag(tag), m_path(std::move(path)) {}

UString PressModelXmlParser::GetSchemaFilePath()
{
    return System::SearchServices::LocateConfigFile(
        UString("$TARVIC_APP_DIR/schema/Tarvic_PressModelDefinitionSchema.xsd"),
        UString("src/tarvicmod/setpressmodel/ind/Tarvic_PressModelDefinitionSchema.xsd"), false, false);
}

PressModelRoot* PressModelXmlParser::Parse()
{
    if (m_root != nullptr)
        return m_root;

    // Supplies both the parser's error text and the root element, so it has to stay alive through
    // the reading phase.
    XmlUtils::XmlContext context;
    // The query answers 0 for an existing file. Asking before the parse gives a missing file its
    // own message number instead of the general "not valid" one.
    if (CFI_ask_file_exist(m_path.utf8_str()) != 0)
        VELK_RAISE(PRESS_MODEL_DEFINITION_no_file, "The press model definition file %s does not exist.",
                   m_path.utf8_str());
    UString const schema = GetSchemaFilePath();
    if (XmlUtils::ParseFileWithSchema(context.Get(), m_path, schema, HMXML_PARSE_MODULE_FLAGS) != 0)
        VELK_RAISE(PRESS_MODEL_DEFINITION_not_valid,
                   "The press model definition file %s is not valid against the schema %s: %s", m_path.utf8_str(),
                   schema.utf8_str(), context.GetErrorText().utf8_str());

    // Reading phase: every check that can refuse the definition runs here, before any object exists.
    References references;
    // Optional, so that the record can be built inside the try block, used after it and
    // constructed in place. Declared after references, it is destroyed first, so no record
    // outlives the maps it points to.
    std::optional<PressModelRootParseData> rootRecord;
    try {
        rootRecord.emplace(context.GetRootElement(), &references);
    } catch (Error::Exception const& error) {
        // Only a refused number is rewritten as "not valid", with the file's path added. Other
        // errors pass unchanged, so the cushion mount refusal keeps its own message number
        // 80000168.
        if (error.askCode() != System::NUMBER_not_valid)
            throw;
        VELK_RAISE(PRESS_MODEL_DEFINITION_not_valid, "The press model definition file %s is not valid: %s",
                   m_path.utf8_str(), error.askText().c_str());
    }

    // Creation phase. The records fill the maps as they create; the parser takes them only on success,
    // so that no map ever names an object that an undone creation removed.
    m_root = Internal::RollBackOnFailure("\"Press Model Definition\"", [&] { return rootRecord->Create(m_tag); });
    m_kinematicReferences = std::move(references.kinematic);
    m_axisReferences = std::move(references.axis);
    m_controlUnitReferences = std::move(references.controlUnit);
    return m_root;
}

}  // namespace Velk::Tarvic

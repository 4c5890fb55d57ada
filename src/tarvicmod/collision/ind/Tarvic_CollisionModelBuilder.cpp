/*
 * Turns an XML definition of collision rules into filter components, filters and default collision
 * models of a collision manager. The work runs in three stages from commit: ReadDefinition copies
 * the parsed tree into plain records, CheckReferences tests the names in them, and CreateModels
 * builds the objects. The first two stages create no model objects, so a refused file leaves the
 * manager as it was. CreateModels relies on CheckReferences having passed, and both keep the first
 * of two components with the same ID. The host update that ends commit carries out the deletions
 * logged on the way.
 */
#include "tarvicmod/collision/ind/Tarvic_CollisionModelBuilder.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Files.hpp"
#include "system/Velk_Log.hpp"
#include "system/Velk_Memory.hpp"
#include "system/Velk_Numeric.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionManager.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilter.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilterElement.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilterGroup.hpp"
#include "tarvicmod/collision/ind/Tarvic_DefaultCollisionModel.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/utilities/ind/Tarvic_XmlUtils.hpp"
#include "update/Velk_Update.hpp"

#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Velk::Tarvic {

VELK_OM_REGISTER(CollisionModelBuilder, "Velk::Tarvic::CollisionModelBuilder", 0x80000002, 0x1000, "Velk::KRX_BUILDER",
                 "Velk::Tarvic::CollisionModelBuilder", 0, VELK_OM_SIZE(CollisionModelBuilder), 0,
                 VELK_OM_ATT(CollisionModelBuilder, m_collisionModelXMLFile, 0x80000000, 0x10000201, 0x10, 0x0, nullptr,
                             nullptr),
                 VELK_OM_ATT(CollisionModelBuilder, m_pressModelRoot, 0x80000001, 0x404001, 0x4, 0x10000,
                             "Velk::Tarvic::PressModelRoot", nullptr));

namespace {

// The lambda runs during static initialization, so the texts are registered without a call from
// elsewhere; the bool just gives it a place to run.
const bool g_messagesRegistered = [] {
    ERROR_register_message(COLLISION_DEFINITION_not_valid, "Collision model xml reader: %s");
    ERROR_register_message(COLLISION_DEFINITION_no_schema, "The collision model definition schema file could not be found.");
    ERROR_register_message(COLLISION_DEFINITION_no_file, "The collision model definition file does not exist.");
    ERROR_register_message(COLLISION_DEFINITION_unknown_type, "Unknown object type in a collision element class.");
    ERROR_register_message(COLLISION_DEFINITION_unknown_subtype, "Unknown object subtype in a collision element class.");
    ERROR_register_message(COLLISION_DEFINITION_no_manager,
                           "The collision model builder has neither a collision manager nor a press model root.");
    return true;
}();

constexpr const char* kSchemaName = "Tarvic_CollisionDefaultModelDefinition.xsd";
constexpr const char* kDefinitionName = "Tarvic_CollisionDefaultModelDefinition.xml";

// Calls HMXML_init on every access, before the function table pointer is read, so callers need no
// set-up of their own.
HMXML_function_table_s const& Xml()
{
    HMXML_init();
    return *pvtbl_hmxml;
}

struct CollisionElementData {
    std::string id, elementClass;
    int type = 0, subType = 0;  // without a class the element matches nothing
    double clearance = 0.0;
};

struct CollisionGroupData {
    std::string id;
    double clearance = 0.0;
    std::vector<std::string> memberIds;
    int stationClass = CollisionPairFilterGroup::Other;
};

// One rule between two components, each named by the ID of an element or a group. IDs that stay
// empty here are refused later by CheckReferences.
struct CollisionPairData {
    int useClearance = CollisionPairFilter::noClearance;
    int stationOffset = 0;
    std::string description, firstId, firstType, secondId, secondType;
};

struct CollisionModelData {
    std::vector<CollisionPairData> pairs;
    std::string name, description;
};

// The whole file as records, in file order. The order matters: a group may name only elements and
// the groups before it, and of two components with the same ID the first is kept.
struct DefinitionData {
    std::vector<CollisionElementData> elements;
    std::vector<CollisionGroupData> groups;
    std::vector<CollisionModelData> models;
};

// Lowers byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values other than EOF, which the bytes of non-ASCII characters can have where char is
// signed.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(std::string const& text)
{
    return UString(text).trim().utf8();
}

// Does not return, so callers may go on as if their test had passed: ReadClearance reads *value
// right after refusing an empty optional.
[[noreturn]] void RefuseFile(std::string const& reason)
{
    VELK_RAISE(COLLISION_DEFINITION_not_valid, "Collision model xml reader: %s", reason.c_str());
}

std::string Attribute(HMXML_node_t element, const char* name)
{
    return XmlUtils::GetAttributeValue(element, name).utf8();
}

std::vector<HMXML_node_t> ElementChildren(HMXML_node_t node)
{
    // Element children only: a pretty-printed or commented file has text and comment nodes between them.
    std::vector<HMXML_node_t> children;
    for (HMXML_node_t child = Xml().ask_first_child(node); child != nullptr; child = Xml().ask_next_sibling(child)) {
        if (Xml().ask_node_type(child) == HMXML_ELEMENT_NODE)
            children.push_back(child);
    }
    return children;
}

std::vector<HMXML_node_t> Descendants(HMXML_node_t node, const char* tag)
{
    std::vector<HMXML_node_t> found;
    HMXML_list_t list = Xml().find_all_elements(node, tag);
    int const count = Xml().ask_list_length(list);
    for (int i = 0; i < count; ++i)
        found.push_back(Xml().ask_list_item(list, i));
    return found;
}

/// A clearance attribute: a finite, non-negative number. A missing attribute, text that is no number,
/// NaN, infinity or a negative value is refused: as a pair clearance NaN never collides and infinity
/// always does.
double ReadClearance(HMXML_node_t element, std::string const& what)
{
    std::string const text = Attribute(element, "clearance");
    System::NumberProblem problem = System::NumberProblem::None;
    std::optional<double> const value = System::ParseDouble(text, &problem);
    if (!value)
        RefuseFile(System::NumberProblemText("the clearance of " + what, text, problem));
    // NaN < 0.0 is false, so this test would let NaN through; refusing it is up to the parse
    // above. Zero passes: "0" is a valid clearance, "-0.5" is not.
    if (*value < 0.0)
        RefuseFile("the clearance \"" + text + "\" of " + what + " is negative");
    return *value;
}

/// The optional "stationOffset" of a pair: 0 without the attribute, else a decimal integer.
int ReadStationOffset(HMXML_node_t element, std::string const& what)
{
    if (!XmlUtils::HasAttribute(element, "stationOffset"))
        return 0;
    std::string const text = Attribute(element, "stationOffset");
    System::NumberProblem problem = System::NumberProblem::None;
    std::optional<int> const value = System::ParseInt(text, &problem);
    if (!value)
        RefuseFile(System::NumberProblemText("the station offset of " + what, text, problem));
    return *value;
}

// Looks the keyword up without regard to case: "Linear" and "LINEAR" both give 5. New keys must
// therefore be written in lower case. The error quotes the keyword in the case the file has.
int TypeOfKeyword(std::string const& keyword, std::string const& classText)
{
    static std::map<std::string, int> const kTypes = {
        {"pressgeometry", 2}, {"mountpoint", 3}, {"machineadjustment", 4}, {"linear", 5},
        {"rotary", 6},        {"hydrauliclifter", 7}, {"usermotion", 8}};
    auto found = kTypes.find(Lower(keyword));
    if (found == kTypes.end())
        VELK_RAISE(COLLISION_DEFINITION_unknown_type, "Unknown object type \"%s\" in the collision element class \"%s\".",
                   keyword.c_str(), classText.c_str());
    return found->second;
}

int SubTypeOfKeyword(std::string const& keyword, std::string const& classText)
{
    static std::map<std::string, int> const kSubTypes = {
        {"none", 1},
        {"slide", 2},
        {"bolster", 3},
        {"lowerdie", 4},
        {"upperdie", 5},
        {"lowercushion", 6},
        {"uppercushion", 7},
        {"destackerpart", 8},
        {"destackertooling", 9},
        {"pressstationpartin", 10},
        {"pressstationpartout", 11},
        {"intermediatestationpart", 12},
        {"intermediatestationtooling", 13},
        {"partremovalstationpart", 14},
        {"partremovalstationtooling", 15},
        {"transferpart", 16},
        {"transfertooling", 17}};
    auto found = kSubTypes.find(Lower(keyword));
    if (found == kSubTypes.end())
        VELK_RAISE(COLLISION_DEFINITION_unknown_subtype,
                   "Unknown object subtype \"%s\" in the collision element class \"%s\".", keyword.c_str(),
                   classText.c_str());
    return found->second;
}

// The class text is split at colons, and the first part decides what the second means:
// "MountPoint:Slide" gives type 3 and subtype 2, while "Cam:Rotary" gives type 6 and the subtype
// None, because after "cam" the second part is the type. Parts after the second are ignored. The
// clearance is read before the class, so an element without a class needs a valid one as well.
CollisionElementData ReadElement(HMXML_node_t element)
{
    CollisionElementData data;
    data.id = Trim(Attribute(element, "ID"));
    data.clearance = ReadClearance(element, "the collision element \"" + data.id + "\"");
    if (!XmlUtils::HasAttribute(element, "elementClass"))
        return data;
    data.elementClass = Attribute(element, "elementClass");
    // The ID, not the class, decides this case: the class text is stored but not parsed, so it can
    // hold any words. An element with this ID but no elementClass attribute has already returned
    // above with type 0.
    if (Lower(data.id) == "any") {
        data.type = CollisionPairFilterElement::any;
        data.subType = CollisionPairFilterElement::None;
        return data;
    }
    std::vector<UString> const parts = UString(data.elementClass).split(":", true);
    // A class with too few parts names no subtype.
    if (parts.size() < 2)
        VELK_RAISE(COLLISION_DEFINITION_unknown_subtype, "The collision element class \"%s\" names no subtype.",
                   data.elementClass.c_str());
    if (Lower(Trim(parts[0].utf8())) == "cam") {
        data.type = TypeOfKeyword(Trim(parts[1].utf8()), data.elementClass);
        data.subType = CollisionPairFilterElement::None;
    } else {
        data.type = TypeOfKeyword(Trim(parts[0].utf8()), data.elementClass);
        data.subType = SubTypeOfKeyword(Trim(parts[1].utf8()), data.elementClass);
    }
    return data;
}

// An unknown or missing stationClass is no error and gives Other, while a bad clearance is
// refused. Member IDs are later compared exactly, case included. Because the text is split at
// white space, an element whose ID has a space inside, such as "upper die", cannot be named as a
// member: it would be read as the two IDs "upper" and "die".
CollisionGroupData ReadGroup(HMXML_node_t element)
{
    static std::map<std::string, int> const kStations = {
        {"press", 0}, {"transfer", 1}, {"commontransfer", 2}, {"destacker", 3}, {"partremoval", 4}};
    CollisionGroupData data;
    data.id = Trim(Attribute(element, "ID"));
    data.clearance = ReadClearance(element, "the collision group \"" + data.id + "\"");
    auto station = kStations.find(Lower(Trim(Attribute(element, "stationClass"))));
    data.stationClass = station != kStations.end() ? station->second : CollisionPairFilterGroup::Other;
    // Members are split at any white space, so that a list across lines names the same members.
    std::string const text = XmlUtils::ReadXmlText(element).utf8();
    for (UString const& id : UString(text).split(" \t\r\n", true))
        data.memberIds.push_back(id.utf8());
    return data;
}

// The two ends are found by position: FirstElement must be the first element child and
// SecondElement the second. If they are swapped, neither is read, both IDs stay empty, and
// CheckReferences refuses the file because no component may have an empty ID.
CollisionPairData ReadPair(HMXML_node_t element)
{
    static std::map<std::string, int> const kSelectors = {
        {"groupmin", 0}, {"groupmax", 1}, {"elementmin", 2}, {"elementmax", 3}};
    CollisionPairData data;
    data.description = Attribute(element, "description");
    // Unlike a bad station offset, an unknown or missing selector is accepted and becomes
    // noClearance. "GroupMax" gives 1.
    auto selector = kSelectors.find(Lower(Trim(Attribute(element, "useClearance"))));
    data.useClearance = selector != kSelectors.end() ? selector->second : CollisionPairFilter::noClearance;
    std::vector<HMXML_node_t> const children = ElementChildren(element);
    if (!children.empty() && XmlUtils::GetNodeName(children[0]).utf8() == "FirstElement") {
        data.firstId = Trim(XmlUtils::ReadXmlText(children[0]).utf8());
        data.firstType = Attribute(children[0], "type");
        if (children.size() > 1 && XmlUtils::GetNodeName(children[1]).utf8() == "SecondElement") {
            data.secondId = Trim(XmlUtils::ReadXmlText(children[1]).utf8());
            data.secondType = Attribute(children[1], "type");
        }
    }
    data.stationOffset =
        ReadStationOffset(element, "the collision pair of \"" + data.firstId + "\" and \"" + data.secondId + "\"");
    return data;
}

// The sections count by position, whatever their names: elements, then groups, then models;
// further ones are ignored. Records are searched for by tag within their own section, so a
// CollisionGroup placed in the first section is not read as a group.
DefinitionData ReadDefinition(HMXML_node_t root)
{
    std::vector<HMXML_node_t> const sections = ElementChildren(root);
    if (sections.size() < 3)
        RefuseFile("the root element needs the sections of elements, groups and models");
    DefinitionData data;
    for (HMXML_node_t element : Descendants(sections[0], "CollisionElement"))
        data.elements.push_back(ReadElement(element));
    for (HMXML_node_t group : Descendants(sections[1], "CollisionGroup"))
        data.groups.push_back(ReadGroup(group));
    for (HMXML_node_t modelNode : Descendants(sections[2], "CollisionModel")) {
        CollisionModelData model;
        model.name = Attribute(modelNode, "name");
        model.description = Attribute(modelNode, "description");
        for (HMXML_node_t pair : Descendants(modelNode, "CollisionPair"))
            model.pairs.push_back(ReadPair(pair));
        data.models.push_back(std::move(model));
    }
    return data;
}

/// Checks that every name the groups and pairs use is defined before it is used, as the components are
/// resolved in file order. A duplicate ID or model name is skipped: the first definition stands.
void CheckReferences(DefinitionData const& data)
{
    // Grows as the records are walked, so that at each group it holds just the elements and the
    // groups before it. With an element A and a group G1 that lists "A G2", the file is refused
    // when G2 is first defined after G1.
    std::set<std::string> known;
    for (CollisionElementData const& element : data.elements) {
        if (element.id.empty())
            RefuseFile("a collision element has no ID");
        known.insert(element.id);
    }
    for (CollisionGroupData const& group : data.groups) {
        if (group.id.empty())
            RefuseFile("a collision group has no ID");
        if (known.count(group.id))
            continue;
        for (std::string const& member : group.memberIds) {
            if (!known.count(member))
                RefuseFile("the collision group \"" + group.id + "\" names \"" + member +
                           "\", which is no element or group defined before it");
        }
        // Added after its members are tested, so a group that lists itself is refused and groups
        // cannot form a cycle.
        known.insert(group.id);
    }
    // Pairs are tested after all groups, so they may name any element or group. Models with a
    // repeated name are tested as well, although CreateModels builds just the first of them.
    for (CollisionModelData const& model : data.models) {
        for (CollisionPairData const& pair : model.pairs) {
            for (std::string const* id : {&pair.firstId, &pair.secondId}) {
                if (!known.count(*id))
                    RefuseFile("a collision pair of the model \"" + model.name + "\" names \"" + *id +
                               "\", which is no element or group");
            }
        }
    }
}

// Needs records that have passed CheckReferences: the at() calls below count on the ID being there
// and would otherwise throw std::out_of_range after objects had already been made. Components come
// first, so that groups and filters can refer to them, then the models with their filters;
// components left without a use are dropped at the end.
void CreateModels(DefinitionData const& data, CollisionManager& manager)
{
    std::map<std::string, CollisionPairFilterComponent*> components;  // byte order; the first entry wins
    for (CollisionElementData const& record : data.elements) {
        if (components.count(record.id))
            continue;
        CollisionPairFilterElement* element = CollisionPairFilterElementFactory::Create(&manager, UString(record.id));
        element->SetClassName(UString(record.elementClass));
        element->SetObjectTypeFilter(record.type);
        element->SetObjectSubTypeFilter(record.subType);
        element->SetClearance(record.clearance);
        components.emplace(record.id, element);
    }
    for (CollisionGroupData const& record : data.groups) {
        // An ID shared by an element and a group stays with the element, since the elements are
        // entered first.
        if (components.count(record.id))
            continue;
        std::vector<CollisionPairFilterComponent*> members;
        for (std::string const& id : record.memberIds)
            members.push_back(components.at(id));
        CollisionPairFilterGroup* group = CollisionPairFilterGroupFactory::Create(&manager, UString(record.id), members);
        group->SetClearance(record.clearance);
        group->SetStationClass(record.stationClass);
        components.emplace(record.id, group);
    }
    // Filled from the groups here and from the pairs below. It holds objects, not IDs, because a
    // component can be reached both ways.
    std::set<OM::Object*> used;
    for (auto const& [id, component] : components) {
        if (component->IsOfClass(CollisionPairFilterGroupClassId)) {
            for (CollisionPairFilterComponent* member : static_cast<CollisionPairFilterGroup*>(component)->GetMembers())
                used.insert(member);
        }
    }
    std::set<std::string> modelNames;
    for (CollisionModelData const& record : data.models) {
        if (!modelNames.insert(record.name).second)
            continue;
        DefaultCollisionModel* model = DefaultCollisionModelFactory::Create(&manager);
        model->SetDisplayName(UString(record.name));
        model->SetDescription(UString(record.description));
        // A collision model starts enabled, but the manager's current model is the one that should
        // be enabled. Switching the new model off keeps that rule until it is made current.
        model->SetEnabled(false);
        manager.AddDefaultCollisionModelInternal(model);
        for (CollisionPairData const& pair : record.pairs) {
            CollisionPairFilterComponent* first = components.at(pair.firstId);
            CollisionPairFilterComponent* second = components.at(pair.secondId);
            // Each pair gets its own filter, but the components are shared: filters of several
            // models can refer to the same element or group. That is why use is tracked across all
            // models before a component is dropped.
            CollisionPairFilter* filter = CollisionPairFilterFactory::Create(&manager, first, second);
            filter->SetDescription(UString(pair.description));
            filter->SetStationOffset(pair.stationOffset);
            filter->SetClearanceSelector(pair.useClearance);
            model->AddCollisionPairFilter(filter);
            used.insert(first);
            used.insert(second);
        }
    }
    // Only the components that no rule and no group uses go: the rules are stored with the part so that
    // the pairs can be generated again after a load, and they read their components through references.
    for (auto const& [id, component] : components) {
        // Logged, not deleted at once: the component goes with the host update that commit runs
        // next.
        if (!used.count(component))
            UPDATE_log_object_to_delete(component);
    }
}

}  // namespace

// The builder starts with the default definition path, which SetCollisionModelXMLFile can replace
// before commit. Without a manager, commit makes one from root. If a step of the set-up throws,
// the half-made builder is deleted and the error goes on to the caller.
CollisionModelBuilder* CollisionModelBuilderFactory::Create(PART_part& part, CollisionManager* manager,
                                                            PressModelRoot* root)
{
    CollisionModelBuilder* builder = OM::Pattern::CreateObjectOf<CollisionModelBuilder>();
    try {
        builder->init_object(&part);
        builder->SetObject(manager);
        OM::Pattern::SetReference(builder, CollisionModelBuilder::m_pressModelRootAttId, root);
        builder->SetCollisionModelXMLFile(CollisionModelBuilder::GetDefaultDefinitionFilePath());
    } catch (...) {
        OM_delete_object(builder);
        throw;
    }
    return builder;
}

CollisionManager* CollisionModelBuilder::GetObject() const
{
    return OM::Pattern::GetReference<CollisionManager>(KRX_BUILDER::GetObject());
}

PressModelRoot* CollisionModelBuilder::GetPressModelRoot() const
{
    return OM::Pattern::GetReference<PressModelRoot>(m_pressModelRoot);
}

void CollisionModelBuilder::SetCollisionModelXMLFile(UString const& path)
{
    OM::Pattern::SetUtf8(this, m_collisionModelXMLFileAttId, path);
}

UString CollisionModelBuilder::GetSchemaFilePath()
{
    return System::SearchServices::LocateConfigFile(UString(std::string("$TARVIC_APP_DIR/schema/") + kSchemaName),
                                                    UString(std::string("src/tarvicmod/collision/ind/") + kSchemaName),
                                                    false, false);
}

UString CollisionModelBuilder::GetDefaultDefinitionFilePath()
{
    return System::SearchServices::LocateConfigFile(
        UString(std::string("$TARVIC_APP_DIR/schema/") + kDefinitionName),
        UString(std::string("src/tarvicmod/collision/ind/") + kDefinitionName), false, false);
}

// Tests both files and logs each one that is missing, so one call can report two problems, where
// validate_nothrow stops at the first. CFI_ask_file_exist gives 0 for a file that exists, hence
// the comparison with != 0.
bool CollisionModelBuilder::ValidatePath() const
{
    bool valid = true;
    UString const schema = GetSchemaFilePath();
    if (CFI_ask_file_exist(schema.utf8_str()) != 0) {
        System::WriteLog(System::LogChannel::System,
                         "Collision model xml validation file could not be found at " + schema.utf8() + ".");
        valid = false;
    }
    UString const definition = GetCollisionModelXMLFile();
    if (CFI_ask_file_exist(definition.utf8_str()) != 0) {
        System::WriteLog(System::LogChannel::System,
                         "Collision model definition file does not exist at " + definition.utf8() + ".");
        valid = false;
    }
    return valid;
}

// Returns the code of the first problem found, in the order schema, definition, manager, and 0
// when there is none. The XML is not parsed here, so commit can still refuse the content after a
// 0.
int CollisionModelBuilder::validate_nothrow()
{
    UString const schema = GetSchemaFilePath();
    if (CFI_ask_file_exist(schema.utf8_str()) != 0) {
        System::WriteLog(System::LogChannel::System,
                         "Collision model xml validation file could not be found at " + schema.utf8() + ".");
        return COLLISION_DEFINITION_no_schema;
    }
    UString const definition = GetCollisionModelXMLFile();
    if (CFI_ask_file_exist(definition.utf8_str()) != 0) {
        System::WriteLog(System::LogChannel::System,
                         "Collision model definition file does not exist at " + definition.utf8() + ".");
        return COLLISION_DEFINITION_no_file;
    }
    if (GetObject() == nullptr && GetPressModelRoot() == nullptr)
        return COLLISION_DEFINITION_no_manager;
    return 0;
}

// Repeats the file tests, so it does not depend on an earlier validate_nothrow. The definition is
// tested first here: with both files missing, commit raises COLLISION_DEFINITION_no_file where
// validate_nothrow returns COLLISION_DEFINITION_no_schema.
tag_t CollisionModelBuilder::commit()
{
    UString const definition = GetCollisionModelXMLFile();
    UString const schema = GetSchemaFilePath();
    if (CFI_ask_file_exist(definition.utf8_str()) != 0)
        VELK_RAISE(COLLISION_DEFINITION_no_file, "Collision model definition file does not exist at %s.",
                   definition.utf8_str());
    if (CFI_ask_file_exist(schema.utf8_str()) != 0)
        VELK_RAISE(COLLISION_DEFINITION_no_schema, "Collision model xml validation file could not be found at %s.",
                   schema.utf8_str());
    XmlUtils::XmlContext context;
    if (XmlUtils::ParseFileWithSchema(context.Get(), definition, schema, HMXML_PARSE_MODULE_FLAGS) != 0)
        RefuseFile(context.GetErrorText().utf8());
    // The records hold their own copies of the text, so nothing after this step reads the parsed
    // tree.
    DefinitionData const data = ReadDefinition(context.GetRootElement());
    CheckReferences(data);

    // Everything is read and checked: from here on nothing refuses the file.
    if (GetObject() == nullptr) {
        // The manager is made this late so that a refused file does not leave a new, empty one
        // behind. It becomes the builder's object, and the root is needed only when there was no
        // manager.
        PressModelRoot* root = GetPressModelRoot();
        if (root == nullptr)
            VELK_RAISE(COLLISION_DEFINITION_no_manager, "%s", ERROR_decode_translated(COLLISION_DEFINITION_no_manager).c_str());
        SetObject(CollisionManagerFactory::Create(root));
    }
    CollisionManager* manager = GetObject();
    CreateModels(data, *manager);
    tag_t const managerTag = manager->GetTag();
    // Runs once the rules are in place, so that this update sees the complete definition.
    UPDATE_do_update();
    return managerTag;
}

char* CollisionModelBuilder::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.CollisionModelBuilder");
}

}  // namespace Velk::Tarvic

/*
 * Copies a parsed definition document into plain records and changes nothing of a controller.
 * ReadDefinitions searches the whole tree by tag and passes each element to the reader of its
 * kind, which takes the attributes first and then dispatches on the names of the direct element
 * children. IDs stay unresolved text, so a record may name an axis, signal or parent that has no
 * record; the caller looks them up. The records hold no node handles, but the document must stay
 * alive until ReadDefinitions returns.
 */
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerDefinitionData.hpp"

#include "system/Velk_Error.hpp"
#include "tarvicmod/utilities/ind/Tarvic_XmlUtils.hpp"

#include <cstring>
#include <functional>
#include <set>
#include <string_view>

namespace Velk::Tarvic::ControllerDefinition {

namespace {

using XmlUtils::ReadXmlCycleAngle;
using XmlUtils::ReadXmlDouble;
using XmlUtils::ReadXmlInt;
using XmlUtils::ReadXmlStringList;
using XmlUtils::ReadXmlText;

HMXML_function_table_s const& Xml()
{
    // Runs before the table pointer is dereferenced, on every access, so no caller in this file
    // has to think about initialisation order.
    HMXML_init();
    return *pvtbl_hmxml;
}

bool IsElement(HMXML_node_t node) { return Xml().ask_node_type(node) == HMXML_ELEMENT_NODE; }

// Calls visit(name, child) for every element child of element, in order.
void ForEachChildElement(HMXML_node_t element, std::function<void(std::string_view, HMXML_node_t)> const& visit)
{
    // The next sibling is asked for after visit returns, so a visitor must not remove the child
    // from the tree.
    for (HMXML_node_t child = Xml().ask_first_child(element); child != nullptr; child = Xml().ask_next_sibling(child))
        if (IsElement(child))
            visit(Xml().ask_node_name(child), child);
}

// Searches at every depth, unlike ForEachChildElement, which sees direct children only.
std::vector<HMXML_node_t> ElementsByTag(HMXML_node_t root, const char* tag)
{
    HMXML_list_t list = Xml().find_all_elements(root, tag);
    std::vector<HMXML_node_t> nodes;
    for (int i = 0, n = Xml().ask_list_length(list); i < n; ++i)
        nodes.push_back(Xml().ask_list_item(list, i));
    return nodes;
}

bool ReadFlag(HMXML_node_t element, const char* name, bool absent)
{
    // The default applies only to a missing attribute. For userEditable, whose default is true,
    // leaving it out gives true while writing "0" gives false.
    if (!XmlUtils::HasAttribute(element, UString(name)))
        return absent;
    return XmlUtils::IsTrueString(XmlUtils::GetAttributeValue(element, UString(name)));
}

UString ReadId(HMXML_node_t element) { return XmlUtils::GetAttributeValue(element, UString("ID")); }

// Every ReferenceName element below a Reference child, in document order.
void AppendReferenceNames(HMXML_node_t reference, std::vector<UString>& names)
{
    // Names are appended, so two Reference children holding A and then B, C give A, B, C. The
    // order matters for an axis, because the builder takes only the first name as its reference
    // name.
    for (HMXML_node_t name : ElementsByTag(reference, "ReferenceName"))
        names.push_back(ReadXmlText(name));
}

int ReadCycleFactor(HMXML_node_t element)
{
    int const factor = ReadXmlInt(element);
    // 1 is the smallest accepted factor; 0 or -1 ends the whole read with an exception, so no
    // partial set of records reaches the builder.
    if (factor < 1)
        VELK_RAISE(CONTROLLER_DEFINITION_invalid_domain, "Attempt to use an invalid cycle angle domain.");
    return factor;
}

AxisDefinitionData ReadAxis(HMXML_node_t element)
{
    AxisDefinitionData axis;
    axis.id = ReadId(element);
    axis.external = ReadFlag(element, "external", false);
    // A child that is absent leaves its field at the default from the struct, here and in the
    // other readers.
    ForEachChildElement(element, [&](std::string_view name, HMXML_node_t child) {
        if (name == "Name")
            axis.name = ReadXmlText(child);
        else if (name == "Reference")
            AppendReferenceNames(child, axis.referenceNames);
        else if (name == "Description")
            axis.description = ReadXmlText(child);
    });
    return axis;
}

SignalDefinitionData ReadSignal(HMXML_node_t element)
{
    SignalDefinitionData signal;
    signal.id = ReadId(element);
    signal.external = ReadFlag(element, "external", false);
    // The only flag read here that defaults to true: a signal is editable unless the file says
    // otherwise.
    signal.userEditable = ReadFlag(element, "userEditable", true);
    ForEachChildElement(element, [&](std::string_view name, HMXML_node_t child) {
        if (name == "Name")
            signal.name = ReadXmlText(child);
        else if (name == "Class")
            signal.className = ReadXmlText(child);
        else if (name == "OnAngle")
            signal.onAngle = ReadXmlCycleAngle(child);
        else if (name == "OffAngle")
            signal.offAngle = ReadXmlCycleAngle(child);
        else if (name == "Reference")
            AppendReferenceNames(child, signal.referenceNames);
        else if (name == "Description")
            signal.description = ReadXmlText(child);
    });
    return signal;
}

MasterDefinitionData ReadMaster(HMXML_node_t element)
{
    MasterDefinitionData master;
    master.id = ReadId(element);
    // The UnitList read here decides which unit records the builder turns into nodes; the others
    // are read and checked but not created.
    ForEachChildElement(element, [&](std::string_view name, HMXML_node_t child) {
        if (name == "Name")
            master.name = ReadXmlText(child);
        else if (name == "Class")
            master.className = ReadXmlText(child);
        else if (name == "CycleAngle")
            master.cycleAngle = ReadXmlCycleAngle(child);
        else if (name == "CycleFactor")
            master.cycleFactor = ReadCycleFactor(child);
        else if (name == "UnitList")
            master.unitList = ReadXmlStringList(child);
        else if (name == "Description")
            master.description = ReadXmlText(child);
    });
    return master;
}

UnitDefinitionData ReadUnit(HMXML_node_t element)
{
    UnitDefinitionData unit;
    unit.id = ReadId(element);
    unit.external = ReadFlag(element, "external", false);
    ForEachChildElement(element, [&](std::string_view name, HMXML_node_t child) {
        if (name == "Name")
            unit.name = ReadXmlText(child);
        else if (name == "Class")
            unit.className = ReadXmlText(child);
        else if (name == "CycleFactor")
            unit.cycleFactor = ReadCycleFactor(child);
        else if (name == "SpeedFactor")
            unit.speedFactor = ReadXmlDouble(child);
        else if (name == "StartAngle")
            unit.startAngle = ReadXmlCycleAngle(child);
        else if (name == "StartMotionAngle")
            unit.startMotionAngle = ReadXmlCycleAngle(child);
        else if (name == "Synchronization")
            ForEachChildElement(child, [&](std::string_view inner, HMXML_node_t grandchild) {
                // These names count only inside Synchronization; an Angle placed directly below
                // the Unit is skipped.
                if (inner == "ParentUnit")
                    unit.parentUnit = ReadXmlText(grandchild);
                else if (inner == "ParentAngle")
                    unit.parentAngle = ReadXmlCycleAngle(grandchild);
                else if (inner == "Angle")
                    unit.angle = ReadXmlCycleAngle(grandchild);
            });
        else if (name == "AxisList")
            unit.axisList = ReadXmlStringList(child);
        else if (name == "SignalList")
            unit.signalList = ReadXmlStringList(child);
        else if (name == "Description")
            unit.description = ReadXmlText(child);
    });
    return unit;
}

// The two signals of a pair are the first two Signal element children, whatever lies between them
// (the XML service drops the white space of an indented file, but a comment or any other node must not
// lose the pair either).
SignalSynchronizationDefinitionData ReadSynchronization(HMXML_node_t element)
{
    SignalSynchronizationDefinitionData pair;
    // Asking first keeps the default rule "keepEqual" when the attribute is absent.
    if (XmlUtils::HasAttribute(element, UString("rule")))
        pair.rule = XmlUtils::GetAttributeValue(element, UString("rule"));
    int found = 0;
    ForEachChildElement(element, [&](std::string_view name, HMXML_node_t child) {
        // After two signals the rest are ignored: S1, S2, S3 gives the pair S1 and S2. The visitor
        // cannot stop the walk, so it returns early for each remaining child.
        if (name != "Signal" || found == 2)
            return;
        UString const id = ReadId(child);
        SignalEventKind const kind = ReadEventKind(XmlUtils::GetAttributeValue(child, UString("event")));
        // The counter is compared before it is raised: the first Signal sees 0, the second sees 1,
        // and the value 2 then closes the pair.
        if (found++ == 0) {
            pair.firstId = id;
            pair.firstEvent = kind;
        } else {
            pair.secondId = id;
            pair.secondEvent = kind;
        }
    });
    // With fewer than two Signal children the second event stays None, and the builder leaves such
    // a pair out.
    return pair;
}

bool EqualIgnoringCase(std::string const& a, const char* b)
{
    std::size_t const n = std::strlen(b);
    // Equal length is required first, which keeps a[i] in range below and stops a mere prefix such
    // as "onStart" from matching.
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        // Folds only A to Z, so the result does not depend on the locale; all other bytes must
        // match exactly.
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

}  // namespace

SignalEventKind ReadEventKind(UString const& text)
{
    if (EqualIgnoringCase(text.utf8(), "onStartValueChange"))
        return SignalEventKind::OnAngle;
    if (EqualIgnoringCase(text.utf8(), "onStoptValueChange"))
        return SignalEventKind::OffAngle;
    // An unknown keyword is not an error here. The record keeps None, and the builder skips that
    // pair with a note instead of refusing the file.
    return SignalEventKind::None;
}

ControllerDefinitionData ReadDefinitions(HMXML_node_t root)
{
    ControllerDefinitionData data;
    // Only the first Master counts. Without one, hasMaster stays false and the master record keeps
    // its defaults.
    if (HMXML_node_t master = Xml().find_first_element(root, "Master")) {
        data.hasMaster = true;
        data.master = ReadMaster(master);
    }
    for (HMXML_node_t unit : ElementsByTag(root, "Unit"))
        data.units.push_back(ReadUnit(unit));
    for (HMXML_node_t axis : ElementsByTag(root, "Axis"))
        data.axes.push_back(ReadAxis(axis));

    // The Signal elements of a pair name signals; taken as definitions they would create nameless
    // signals, or hide a later definition of the same ID.
    std::set<HMXML_node_t> pairMembers;
    // Must come before the search for Signal elements below, which relies on the complete set of
    // pair members.
    for (HMXML_node_t pair : ElementsByTag(root, "SignalSynchronization")) {
        data.synchronizations.push_back(ReadSynchronization(pair));
        // Collects every Signal child, including a third one that ReadSynchronization ignores, so
        // that it is not mistaken for a definition either.
        ForEachChildElement(pair, [&](std::string_view name, HMXML_node_t child) {
            if (name == "Signal")
                pairMembers.insert(child);
        });
    }
    // The tag search also returns the pair members. They are told apart by node and not by ID,
    // because a pair member S1 and the definition of S1 carry the same ID.
    for (HMXML_node_t signal : ElementsByTag(root, "Signal"))
        if (pairMembers.count(signal) == 0)
            data.signals.push_back(ReadSignal(signal));
    return data;
}

}  // namespace Velk::Tarvic::ControllerDefinition

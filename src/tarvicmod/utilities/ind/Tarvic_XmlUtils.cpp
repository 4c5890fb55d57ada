/*
 * Wraps the host's XML function table in small readers that turn an element's leading text into
 * strings, numbers, lists and cycle angles. An XmlContext owns the context that
 * ParseFileWithSchema fills and must outlive the nodes read from it. Missing text gives a default
 * value, while text that is no double becomes NaN, which ReadXmlCycleAngle turns into an error.
 */
#include "tarvicmod/utilities/ind/Tarvic_XmlUtils.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Numeric.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleDomain.hpp"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace Velk::Tarvic::XmlUtils {

namespace {

// Each access runs HMXML_init before reading the table pointer, so the free functions do not
// depend on an XmlContext having been built first.
const HMXML_function_table_s& Xml()
{
    HMXML_init();
    return *pvtbl_hmxml;
}

// The text of the first child when it is a text node; false when there is none.
bool FirstChildText(HMXML_node_t element, std::string& text)
{
    HMXML_node_t child = Xml().ask_first_child(element);
    // Only the first child counts: text that follows a child element is treated as absent. On
    // false, text is left untouched, and ReadXmlText relies on this to return its empty string.
    if (child == nullptr || Xml().ask_node_type(child) != HMXML_TEXT_NODE)
        return false;
    text = Xml().ask_node_value(child);
    return true;
}

}  // namespace

XmlContext::XmlContext()
{
    int status = Xml().create_context(&m_context);
    // When this raises, the destructor does not run, so no release is attempted for a context that
    // was not created.
    if (status != 0)
        VELK_RAISE(status);
}

XmlContext::~XmlContext()
{
    Xml().release_context(m_context);
}

HMXML_node_t XmlContext::GetRootElement() const
{
    return Xml().ask_root_element(Xml().ask_document(m_context));
}

Velk::UString XmlContext::GetErrorText() const
{
    return Xml().ask_error_text(m_context);
}

int ParseFileWithSchema(HMXML_context_t context, Velk::UString const& file, Velk::UString const& schemaFile,
                        int flags)
{
    return Xml().parse_file(context, file.utf8_str(), 0, schemaFile.utf8_str(), flags);
}

Velk::UString GetAttributeValue(HMXML_node_t element, Velk::UString const& name)
{
    return Xml().ask_attribute_value(element, name.utf8_str());
}

bool HasAttribute(HMXML_node_t element, Velk::UString const& name)
{
    return Xml().has_attribute(element, name.utf8_str());
}

Velk::UString GetNodeName(HMXML_node_t node)
{
    return Xml().ask_node_name(node);
}

Velk::UString GetXmlNodeValue(HMXML_node_t node)
{
    return Xml().ask_node_value(node);
}

Velk::UString ReadXmlText(HMXML_node_t element)
{
    std::string text;
    FirstChildText(element, text);
    return Velk::UString(std::move(text));
}

double ReadXmlDouble(HMXML_node_t element)
{
    std::string text;
    if (!FirstChildText(element, text))
        return 0.0;
    return Velk::System::ParseDouble(text).value_or(std::numeric_limits<double>::quiet_NaN());
}

int ReadXmlInt(HMXML_node_t element)
{
    std::string text;
    if (!FirstChildText(element, text))
        return 0;
    // Unlike in ReadXmlDouble, unreadable text cannot be told apart from a written 0 or a missing
    // text.
    return Velk::System::ParseInt(text).value_or(0);
}

std::vector<Velk::UString> ReadXmlStringList(HMXML_node_t element)
{
    std::vector<Velk::UString> list;
    std::string text;
    if (!FirstChildText(element, text))
        return list;
    std::vector<std::string> pieces;
    // Any XML white space separates entries: a list written with tabs or carriage returns must not become
    // one entry that names nothing.
    boost::algorithm::split(pieces, text, boost::algorithm::is_any_of(" \t\r\n"));
    // Neighbouring separators yield empty pieces, which are dropped here: " A  B" splits into "",
    // "A", "", "B" and leaves A and B.
    for (std::string& piece : pieces)
        if (!piece.empty())
            list.emplace_back(std::move(piece));
    return list;
}

bool IsTrueString(Velk::UString const& text)
{
    return text == "1" || text == "true";
}

BaseCycleAngle<360> ReadXmlCycleAngle(HMXML_node_t element)
{
    HMXML_node_t baseAngle = Xml().find_child_element("BaseAngle", element);
    HMXML_node_t cycleIdent = Xml().find_child_element("CycleIdent", element);
    HMXML_node_t absoluteAngle = Xml().find_child_element("AbsoluteAngle", element);
    double angle = 0.0;
    if (baseAngle != nullptr && cycleIdent != nullptr) {
        // fmod keeps the sign of the base angle: 390 leaves 30 and -30 stays -30. With cycle 2
        // these become 750 and -750, as the cycle takes over the sign below.
        double remainder = std::fmod(ReadXmlDouble(baseAngle), 360.0);
        // In double: an int cycle times 360 overflows int beyond about six million cycles, and the
        // negation of INT_MIN overflows too.
        double cycle = ReadXmlInt(cycleIdent);
        // signbit also sees the minus of -0.0, which fmod leaves for a base angle of -360. Cycle 2
        // then gives -720, where a test for less than zero would give 720.
        if (std::signbit(remainder))
            cycle = -cycle;
        angle = cycle * 360.0 + remainder;
    } else if (absoluteAngle != nullptr) {
        angle = ReadXmlDouble(absoluteAngle);
    } else if (baseAngle != nullptr) {
        // A base angle without its cycle is an angle of cycle 0, not no angle at all.
        angle = std::fmod(ReadXmlDouble(baseAngle), 360.0);
    }
    // The message quotes the child that supplied the number: AbsoluteAngle if the pair was
    // incomplete and it was present, else BaseAngle. CycleIdent cannot be the cause, since
    // ReadXmlInt returns a finite value for any text, and with no child at all the angle is 0.0
    // and passes.
    if (!std::isfinite(angle))
        ERROR_raise(__FILE__, __LINE__, CYCLE_not_finite,
                    "The cycle angle in \"%s\" is not a finite number: \"%s\".",
                    GetNodeName(element).utf8_str(),
                    ReadXmlText(absoluteAngle != nullptr && (baseAngle == nullptr || cycleIdent == nullptr) ? absoluteAngle
                                                                                                           : baseAngle)
                        .utf8_str());
    return angle;
}

}  // namespace Velk::Tarvic::XmlUtils

// Reading functions shared by the definition readers (press model, controller, collision model) over
// the host XML service. Nodes are the host's handles and are valid while their context lives.
#pragma once

#include "system/Velk_UString.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleAngle.hpp"
#include "xml/Velk_Xml.hpp"

#include <vector>

namespace Velk::Tarvic::XmlUtils {

/// A host XML context that is released when the holder goes, normally or by an exception.
class XmlContext {
public:
    /// Initialises the host XML service and creates a context.
    /// @throws Velk::Error::Exception with the host's status when the context cannot be created.
    XmlContext();
    ~XmlContext();
    XmlContext(XmlContext const&) = delete;
    XmlContext& operator=(XmlContext const&) = delete;

    HMXML_context_t Get() const noexcept { return m_context; }
    /// The root element of the parsed document, or null before a successful parse.
    HMXML_node_t GetRootElement() const;
    /// The errors of the last parse, one per line.
    Velk::UString GetErrorText() const;

private:
    HMXML_context_t m_context = nullptr;
};

/// The host's parse of file into context, validated against schemaFile when flags say so (the
/// module passes HMXML_PARSE_MODULE_FLAGS); returns the host status unchanged, 0 when parsed and valid.
int ParseFileWithSchema(HMXML_context_t context, Velk::UString const& file, Velk::UString const& schemaFile,
                        int flags);

/// The value of the element's attribute; empty when the element has none of that name.
Velk::UString GetAttributeValue(HMXML_node_t element, Velk::UString const& name);
/// Whether the element has the attribute.
bool HasAttribute(HMXML_node_t element, Velk::UString const& name);
Velk::UString GetNodeName(HMXML_node_t node);
Velk::UString GetXmlNodeValue(HMXML_node_t node);

/// The text of the element's first child when that child is a text node; else empty.
Velk::UString ReadXmlText(HMXML_node_t element);
/// 0.0 without a text child; else the text as a double by the host's number rule (System::ParseDouble:
/// blanks around and a leading sign allowed, nothing after the number). Text that is no number by that
/// rule, or out of the double range, gives a quiet NaN.
double ReadXmlDouble(HMXML_node_t element);
/// 0 without a text child; else the text as an int by the host's number rule (System::ParseInt).
/// Text that is no integer by that rule, or out of the int range, gives 0.
int ReadXmlInt(HMXML_node_t element);
/// Empty without a text child; else the text split at XML white space (blank, tab, carriage return, line
/// feed), empty pieces dropped, in text order.
std::vector<Velk::UString> ReadXmlStringList(HMXML_node_t element);
/// True for exactly "1" or "true".
bool IsTrueString(Velk::UString const& text);

/// The cycle angle of an element with the children "BaseAngle" and "CycleIdent" (r = the base angle
/// modulo 360 with its sign, c the cycle; c is negated when r carries a minus sign, -0.0 included; the
/// angle is c * 360 + r), or else "AbsoluteAngle" (its number), or else "BaseAngle" alone (read in cycle
/// 0: r); 0.0 with none of them.
/// @throws Velk::Error::Exception 80000180 when the angle read is NaN or infinite (text that is no
///         number reads as NaN, and a schema's xs:double admits "NaN" and "INF").
BaseCycleAngle<360> ReadXmlCycleAngle(HMXML_node_t element);

}  // namespace Velk::Tarvic::XmlUtils

// A small schema and helpers shared by the XML suites.
#pragma once

#include "fixtures/TempDirectory.hpp"

#include "xml/Velk_Xml.hpp"

#include <string>

// The text starts right after the opening bracket because an XML declaration must be the very
// first thing in a file. Definition needs at least one Item, and each Item needs an ID and a Name,
// so <Definition/> is well-formed but not valid. The children of OnAngle must keep their order.
inline const char* const TestSchema = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:complexType name="Angle">
    <xs:sequence>
      <xs:element name="BaseAngle" type="xs:double" minOccurs="0"/>
      <xs:element name="CycleIdent" type="xs:int" minOccurs="0"/>
      <xs:element name="AbsoluteAngle" type="xs:double" minOccurs="0"/>
    </xs:sequence>
  </xs:complexType>
  <xs:element name="Definition">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="Item" maxOccurs="unbounded">
          <xs:complexType>
            <xs:sequence>
              <xs:element name="Name" type="xs:string"/>
              <xs:element name="OnAngle" type="Angle" minOccurs="0"/>
              <xs:element name="List" type="xs:string" minOccurs="0"/>
            </xs:sequence>
            <xs:attribute name="ID" type="xs:string" use="required"/>
            <xs:attribute name="external" type="xs:string"/>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

/// One host context for a test, released at the end.
class ContextHolder {
public:
    ContextHolder()
    {
        // Runs before the function table is used, and again for every further holder in the same
        // process.
        HMXML_init();
        pvtbl_hmxml->create_context(&m_context);
    }
    ~ContextHolder() { pvtbl_hmxml->release_context(m_context); }
    // The destructor releases the handle, so a copy would release it a second time. Declaring
    // these also leaves the class without a move.
    ContextHolder(ContextHolder const&) = delete;
    ContextHolder& operator=(ContextHolder const&) = delete;

    // Hands back the host status unchanged. The default flags validate against the schema; pass 0
    // for a document without one.
    int Parse(std::string const& path, std::string const& schema, int flags = HMXML_PARSE_MODULE_FLAGS)
    {
        return pvtbl_hmxml->parse_file(m_context, path.c_str(), 0, schema.c_str(), flags);
    }
    // After a failed parse there is no document, and the null is passed on, so the result is null
    // too.
    HMXML_node_t Root() const { return pvtbl_hmxml->ask_root_element(pvtbl_hmxml->ask_document(m_context)); }
    std::string Errors() const { return pvtbl_hmxml->ask_error_text(m_context); }
    HMXML_context_t Get() const { return m_context; }

private:
    HMXML_context_t m_context = nullptr;
};

/// The tree below node as text: every node's type, name and value, children in brackets.
inline std::string Describe(HMXML_node_t node)
{
    std::string out;
    for (HMXML_node_t child = pvtbl_hmxml->ask_first_child(node); child != nullptr;
         child = pvtbl_hmxml->ask_next_sibling(child)) {
        // The start node itself is not printed, only what lies below it. For a document <a>x</a>
        // the result is 1:a=[3:#text=x[]], with 1 for an element and 3 for text.
        out += std::to_string(pvtbl_hmxml->ask_node_type(child)) + ":" + pvtbl_hmxml->ask_node_name(child) + "=" +
               pvtbl_hmxml->ask_node_value(child) + "[" + Describe(child) + "]";
    }
    return out;
}

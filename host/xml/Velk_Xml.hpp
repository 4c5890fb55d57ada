// The host XML service: a DOM parser with schema validation, reached through the function table
// pvtbl_hmxml once HMXML_init has run.
//
// What a reader sees is the data of the file, not its layout:
//  - comments and processing instructions are dropped, CDATA sections become text and adjacent text
//    is merged, so an element's first child is its text or its first child element;
//  - white space between elements (text made only of blanks, tabs, carriage returns and line feeds
//    whose parent also has element children) is dropped, so an indented file reads exactly like the
//    same file written on one line; the text of an element that holds only text is kept as it is.
//
// Parsing is safe for files the user chooses: it never touches the network, never loads a DTD, and
// never expands entities. A file that refers to an entity other than the five predefined ones is
// refused, so the content of an external entity (a local file, say) can never reach a reader.
// Every parse, schema and validation error goes to the host's system log and to the context's error
// text.
//
// Handles are only valid while their context lives: nodes, lists and returned texts belong to the
// context and go with it (release_context) or with its next parse.
#pragma once

struct HMXML_context_s;
struct HMXML_node_s;
struct HMXML_list_s;
using HMXML_context_t = HMXML_context_s*;
/// A document, element, text or other node of a parsed file.
using HMXML_node_t = HMXML_node_s*;
using HMXML_list_t = HMXML_list_s*;

/// Node types, as the DOM numbers them.
enum HMXML_node_type : int {
    HMXML_ELEMENT_NODE = 1,
    HMXML_ATTRIBUTE_NODE = 2,
    HMXML_TEXT_NODE = 3,
    HMXML_DOCUMENT_NODE = 9,
};

/// Parse flags. HMXML_PARSE_VALIDATE validates against the schema given with the parse; the other three
/// bits name the safety settings, which are always on and cannot be turned off. The module passes
/// HMXML_PARSE_MODULE_FLAGS (15).
enum HMXML_parse_flags : int {
    HMXML_PARSE_VALIDATE = 0x1,
    HMXML_PARSE_NO_NETWORK = 0x2,
    HMXML_PARSE_NO_ENTITIES = 0x4,
    HMXML_PARSE_NO_DTD = 0x8,
    HMXML_PARSE_MODULE_FLAGS = 0xF,
};

/// Status numbers of the service (0 is success); their texts are in the host's message catalogue.
enum HMXML_status : int {
    HMXML_OK = 0,
    HMXML_cannot_read_file = 1030001,
    HMXML_not_well_formed = 1030002,
    HMXML_entity_refused = 1030003,
    HMXML_cannot_load_schema = 1030004,
    HMXML_not_valid = 1030005,
    HMXML_invalid_argument = 1030006,
};

/// The function table. The numbers are the host's own indexes of each entry.
struct HMXML_function_table_s {
    /// 23: a new, empty context in *context; 0 on success.
    int (*create_context)(HMXML_context_t* context);
    /// Releases the context and everything that came from it; null is ignored.
    void (*release_context)(HMXML_context_t context);
    /// 156: parses the file into the context, replacing what it held, and with HMXML_PARSE_VALIDATE
    /// validates it against the schema file. reserved must be 0. 0 when parsed (and valid); otherwise an
    /// HMXML_status, and the context holds no document.
    int (*parse_file)(HMXML_context_t context, const char* path, int reserved, const char* schema_path, int flags);
    /// The errors of the last parse, one per line ("" when there were none).
    const char* (*ask_error_text)(HMXML_context_t context);
    /// 62: the document of the context; null before a successful parse.
    HMXML_node_t (*ask_document)(HMXML_context_t context);
    /// 63: the root element of a document.
    HMXML_node_t (*ask_root_element)(HMXML_node_t document);
    /// 29: the name of a node: an element's local name, "#text" for text, "#document" for the document.
    const char* (*ask_node_name)(HMXML_node_t node);
    /// 30: the value of a node: the text of a text node, "" for an element or document.
    const char* (*ask_node_value)(HMXML_node_t node);
    /// 31: the type of a node (HMXML_node_type); 0 for null.
    int (*ask_node_type)(HMXML_node_t node);
    /// 34: the first child of a node, or null.
    HMXML_node_t (*ask_first_child)(HMXML_node_t node);
    /// 39: the next sibling of a node, or null.
    HMXML_node_t (*ask_next_sibling)(HMXML_node_t node);
    /// 46: the value of the named attribute of an element; "" when the element has no such attribute.
    const char* (*ask_attribute_value)(HMXML_node_t element, const char* name);
    /// 49: whether the element has the named attribute.
    bool (*has_attribute)(HMXML_node_t element, const char* name);
    /// 159: the first element with the tag below the node (any depth, document order, the node itself
    /// excluded), or null.
    HMXML_node_t (*find_first_element)(HMXML_node_t node, const char* tag);
    /// 160: the first child element of the node with the name (direct children only), or null.
    HMXML_node_t (*find_child_element)(const char* name, HMXML_node_t node);
    /// 161: every element with the tag below the node, in document order, as a list owned by the context.
    HMXML_list_t (*find_all_elements)(HMXML_node_t node, const char* tag);
    /// 90: the length of a list (0 for null).
    int (*ask_list_length)(HMXML_list_t list);
    /// 91: item index of a list, or null outside [0, length).
    HMXML_node_t (*ask_list_item)(HMXML_list_t list, int index);
};

/// Null until HMXML_init has run.
extern const HMXML_function_table_s* pvtbl_hmxml;

/// Sets up the XML service and pvtbl_hmxml; may be called any number of times. Returns 0.
int HMXML_init();

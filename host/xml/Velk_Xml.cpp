/*
 * Reads an XML file into a libxml2 tree and answers queries on it through a table of functions
 * that HMXML_init publishes. A context owns the tree, the error texts and the strings and lists
 * made for callers; node handles are plain pointers into the tree. A parse clears the context,
 * reads the file, refuses entity references, validates if asked, then normalises the tree that the
 * queries walk. The document's _private field leads back to the context, so a query given just a
 * node can store its result there. The next parse or the release ends the life of everything
 * handed out.
 */
#include "xml/Velk_Xml.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Files.hpp"
#include "system/Velk_Log.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <climits>
#include <cstring>
#include <deque>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

// The result of FindAllElements. The nodes belong to the document, so a list means nothing once
// its context is cleared.
struct HMXML_list_s {
    std::vector<xmlNodePtr> nodes;
};

// The state behind one context handle. It must stay at one address, because the parsed document
// points back to it. It has no destructor that frees the document, so Clear has to run before it
// is deleted.
struct HMXML_context_s {
    xmlDocPtr document = nullptr;
    std::vector<std::string> errors;
    std::string errorText;
    // Counts the errors beyond MaxErrorsKept, which are neither stored nor logged one by one.
    int droppedErrors = 0;
    // Texts and lists handed out; deques keep their addresses while they grow.
    std::deque<std::string> texts;
    std::deque<HMXML_list_s> lists;

    // Returns the context to its state before the first parse. Node handles, lists and texts
    // obtained from it dangle afterwards, the error text included.
    void Clear()
    {
        if (document != nullptr)
            xmlFreeDoc(document);
        document = nullptr;
        errors.clear();
        errorText.clear();
        droppedErrors = 0;
        texts.clear();
        lists.clear();
    }
};

namespace {

using Velk::System::LogChannel;
using Velk::System::WriteLog;

// A file with thousands of schema violations must not flood the log; the count of the rest is kept.
constexpr std::size_t MaxErrorsKept = 50;

// Turns libxml2's unsigned characters into a C string. Null becomes an empty string, so callers
// can compare or append the result without a test.
const char* Text(const xmlChar* text)
{
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// A handle is the node's address in another type. Nothing is checked here: null stays null, and a
// handle kept past its document cannot be recognised.
xmlNodePtr Node(HMXML_node_t node)
{
    return reinterpret_cast<xmlNodePtr>(node);
}

HMXML_node_t Handle(xmlNodePtr node)
{
    return reinterpret_cast<HMXML_node_t>(node);
}

// Finds the context through the document's back pointer, which ParseDocument sets. Null for a null
// node or one without a document.
HMXML_context_s* ContextOf(xmlNodePtr node)
{
    if (node == nullptr || node->doc == nullptr)
        return nullptr;
    return static_cast<HMXML_context_s*>(node->doc->_private);
}

// Stores and logs one message. With 53 errors the first 50 are kept and droppedErrors ends at 3,
// which ParseFileOrThrow reports as "... and 3 more errors".
void AddError(HMXML_context_s& context, std::string message)
{
    // libxml2 ends its messages with a line break, which would leave blank lines in the log and in
    // the joined error text.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    if (context.errors.size() >= MaxErrorsKept) {
        ++context.droppedErrors;
        return;
    }
    WriteLog(LogChannel::System, "XML: " + message);
    context.errors.push_back(std::move(message));
}

void CollectError(void* user, xmlErrorPtr error)
{
    if (user == nullptr || error == nullptr)
        return;
    auto& context = *static_cast<HMXML_context_s*>(user);
    std::string message = error->level == XML_ERR_WARNING ? "warning: " : "";
    if (error->file != nullptr)
        message += std::string(error->file) + ":" + std::to_string(error->line) + ": ";
    else if (error->line > 0)
        message += "line " + std::to_string(error->line) + ": ";
    message += error->message != nullptr ? error->message : "unknown XML error";
    AddError(context, std::move(message));
}

xmlParserInputPtr RefuseEveryEntity(const char* url, const char*, xmlParserCtxtPtr)
{
    // Only reached when a document tries to load something besides itself (an external entity or
    // DTD); the parse options already forbid both, so this is the second lock on the same door.
    WriteLog(LogChannel::System, std::string("XML: refused to load \"") + (url ? url : "") + "\"");
    // Null tells libxml2 that there is no input, so nothing is opened.
    return nullptr;
}

// Installs the error collector and an entity loader for one step and puts the previous ones back.
class ParseScope {
public:
    // The old settings are read in the initialiser list, before the body replaces them. They
    // belong to libxml2 and not to one parser, so leaving ours installed would affect other users
    // of the library, and the collector would keep a pointer to a context that may be gone.
    ParseScope(HMXML_context_s& context, xmlExternalEntityLoader loader)
        : m_oldFunction(xmlStructuredError), m_oldContext(xmlStructuredErrorContext),
          m_oldLoader(xmlGetExternalEntityLoader())
    {
        xmlSetStructuredErrorFunc(&context, CollectError);
        xmlSetExternalEntityLoader(loader);
    }
    ~ParseScope()
    {
        xmlSetExternalEntityLoader(m_oldLoader);
        xmlSetStructuredErrorFunc(m_oldContext, m_oldFunction);
    }
    ParseScope(ParseScope const&) = delete;
    ParseScope& operator=(ParseScope const&) = delete;

private:
    xmlStructuredErrorFunc m_oldFunction;
    void* m_oldContext;
    xmlExternalEntityLoader m_oldLoader;
};

// The first entity reference below node (attribute values included), or null.
xmlNodePtr FindEntityReference(xmlNodePtr node)
{
    // Attributes hang off properties and not off children, so a walk over the children alone would
    // miss a reference such as the one in a="&x;". Depth first, so the reference reported is the
    // first one in document order.
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ENTITY_REF_NODE)
            return child;
        if (child->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attribute = child->properties; attribute != nullptr; attribute = attribute->next)
                for (xmlNodePtr value = attribute->children; value != nullptr; value = value->next)
                    if (value->type == XML_ENTITY_REF_NODE)
                        return value;
            if (xmlNodePtr found = FindEntityReference(child))
                return found;
        }
    }
    return nullptr;
}

bool IsBlank(const xmlChar* text)
{
    // Tests for the four characters that XML counts as white space; a no-break space is therefore
    // content. Null and empty text are blank.
    for (; text != nullptr && *text != 0; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n')
            return false;
    return true;
}

// Unlinking comes first because xmlFreeNode does not detach the node: the parent and siblings
// would still point at freed memory.
void FreeNode(xmlNodePtr node)
{
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

// Turns the parsed tree into the data tree readers see (see the header): no comments or processing
// instructions, adjacent text merged, no blank text between elements.
void Normalise(xmlNodePtr parent)
{
    // Comments and processing instructions go first, because they separate texts that belong
    // together: a<!--x-->b is two text nodes until the comment is gone. The next pointer is read
    // before the node may be freed.
    for (xmlNodePtr child = parent->children; child != nullptr;) {
        xmlNodePtr next = child->next;
        if (child->type == XML_COMMENT_NODE || child->type == XML_PI_NODE)
            FreeNode(child);
        child = next;
    }
    bool hasElements = false;
    for (xmlNodePtr child = parent->children; child != nullptr; child = child->next) {
        // The first text node absorbs the ones after it, so "a" and "b" become "ab" in one node.
        // The loop repeats until the next sibling is no text, which handles runs of any length.
        while (child->type == XML_TEXT_NODE && child->next != nullptr && child->next->type == XML_TEXT_NODE) {
            xmlNodeAddContent(child, child->next->content);
            FreeNode(child->next);
        }
        hasElements = hasElements || child->type == XML_ELEMENT_NODE;
    }
    // Runs after merging, so that blanks are judged as part of their whole text: in x<!--c--> <b/>
    // the space has joined "x" and stays. Blank text goes only where the parent has an element
    // child: <a> <b/> </a> loses both spaces, while <a> </a> keeps its one space as its value.
    for (xmlNodePtr child = parent->children; child != nullptr;) {
        xmlNodePtr next = child->next;
        if (hasElements && child->type == XML_TEXT_NODE && IsBlank(child->content))
            FreeNode(child);
        else if (child->type == XML_ELEMENT_NODE)
            Normalise(child);
        child = next;
    }
}

// Fills content and returns true, or records the reason in the context and returns false.
bool ReadWholeFile(HMXML_context_s& context, const char* path, std::string& content)
{
    // A FIFO or device would block or never end, and a huge file would exhaust memory: only a regular
    // file of bounded size is read.
    std::string problem;
    if (Velk::System::ReadInputFile(path, content, problem) != 0) {
        AddError(context, problem);
        return false;
    }
    // The parser takes the length as an int, so a larger size would not survive the cast in
    // ParseDocument.
    if (content.size() > static_cast<std::size_t>(INT_MAX)) {
        AddError(context, std::string(path) + ": the file is too large for the XML reader");
        return false;
    }
    return true;
}

// Leaves the parsed document in the context and returns HMXML_OK, or returns the status of the
// first step that failed. The document may be set even on failure; ParseFileOrThrow frees it then.
int ParseDocument(HMXML_context_s& context, const char* path)
{
    std::string content;
    if (!ReadWholeFile(context, path, content))
        return HMXML_cannot_read_file;
    // Checked here to give a message that names the cause.
    if (content.empty()) {
        AddError(context, std::string(path) + ": the file is empty");
        return HMXML_not_well_formed;
    }

    // No XML_PARSE_NOENT (entities stay references, refused below), no XML_PARSE_DTDLOAD or
    // XML_PARSE_DTDATTR (no DTD is read, no defaults come from one), XML_PARSE_NONET on top of a loader
    // that refuses everything. XML_PARSE_NOCDATA turns CDATA sections into text.
    const int options = XML_PARSE_NONET | XML_PARSE_NOCDATA;
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (parser == nullptr) {
        AddError(context, "out of memory creating the XML parser");
        return HMXML_not_well_formed;
    }
    {
        ParseScope scope(context, RefuseEveryEntity);
        // The file is already in memory; path is passed as the document's name, so that error
        // messages can show it.
        context.document = xmlCtxtReadMemory(parser, content.data(), static_cast<int>(content.size()), path,
                                             nullptr, options);
    }
    // The document does not depend on the parser context and outlives it.
    xmlFreeParserCtxt(parser);
    if (context.document == nullptr) {
        // The general message is added only when libxml2 reported nothing itself.
        if (context.errors.empty())
            AddError(context, std::string(path) + ": the file is not well-formed XML");
        return HMXML_not_well_formed;
    }
    // From here on ContextOf works for every node of this document.
    context.document->_private = &context;

    // Declaring an entity is accepted, using one is not. A reference left in the tree would split
    // the text around it, and its value would be missing from what readers get.
    if (xmlNodePtr reference = FindEntityReference(reinterpret_cast<xmlNodePtr>(context.document))) {
        AddError(context, std::string(path) + ":" + std::to_string(xmlGetLineNo(reference)) + ": the entity reference &" +
                              Text(reference->name) + "; is not supported");
        return HMXML_entity_refused;
    }
    // The internal subset is of no use to a reader once its entities are known to be unused.
    if (xmlDtdPtr subset = context.document->intSubset) {
        xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(subset));
        // The document must forget the subset before it is freed, otherwise xmlFreeDoc would free
        // it a second time.
        context.document->intSubset = nullptr;
        xmlFreeDtd(subset);
    }
    if (xmlDocGetRootElement(context.document) == nullptr) {
        AddError(context, std::string(path) + ": the document has no root element");
        return HMXML_not_well_formed;
    }
    return HMXML_OK;
}

// Checks the parsed document against the schema file. A schema that is missing or does not load
// gives HMXML_cannot_load_schema, which keeps it apart from a document that breaks the schema,
// HMXML_not_valid.
int Validate(HMXML_context_s& context, const char* schemaPath)
{
    if (schemaPath == nullptr || *schemaPath == '\0') {
        AddError(context, "no schema file was given for validation");
        return HMXML_cannot_load_schema;
    }
    // The schema is found through the environment, so it is checked like any input file before the
    // schema parser opens it.
    std::string problem;
    if (Velk::System::CheckInputFile(schemaPath, problem) != 0) {
        AddError(context, problem);
        return HMXML_cannot_load_schema;
    }
    // The schema is the module's own file; it may include others from the local file system, never
    // from the network.
    ParseScope scope(context, xmlNoNetExternalEntityLoader);
    // Stays null both when the parser context cannot be created and when the schema does not
    // parse; the test below covers the two cases.
    xmlSchemaPtr schema = nullptr;
    if (xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(schemaPath)) {
        xmlSchemaSetParserStructuredErrors(parser, CollectError, &context);
        schema = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
    }
    if (schema == nullptr) {
        AddError(context, std::string(schemaPath) + ": the schema cannot be loaded");
        return HMXML_cannot_load_schema;
    }
    // xmlSchemaValidateDoc returns 0 for a valid document, a positive number for an invalid one
    // and -1 for an internal error. Starting at -1 makes a validator that cannot be created count
    // as a failure and not as a valid document.
    int result = -1;
    if (xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema)) {
        xmlSchemaSetValidStructuredErrors(validator, CollectError, &context);
        result = xmlSchemaValidateDoc(validator, context.document);
        // The validator refers to the schema, so it is freed first.
        xmlSchemaFreeValidCtxt(validator);
    }
    xmlSchemaFree(schema);
    if (result != 0) {
        if (context.errors.empty())
            AddError(context, "the document does not conform to the schema " + std::string(schemaPath));
        return HMXML_not_valid;
    }
    return HMXML_OK;
}

// The entries of the table are C functions: no C++ exception may leave them. An allocation that fails
// inside one is reported as its failure.

int CreateContext(HMXML_context_t* context)
{
    // There is nowhere to store the result. An allocation that fails gives the same status, with
    // *context set to null.
    if (context == nullptr)
        return HMXML_invalid_argument;
    *context = new (std::nothrow) HMXML_context_s();
    return *context != nullptr ? HMXML_OK : HMXML_invalid_argument;
}

void ReleaseContext(HMXML_context_t context)
{
    if (context == nullptr)
        return;
    // Clear frees the document, which delete alone would leave allocated.
    context->Clear();
    delete context;
}

// Runs the steps of a parse in order, each only while status is still HMXML_OK, then builds the
// error text for whatever happened. The context must not be null; ParseFile checks that and
// catches what is thrown here.
int ParseFileOrThrow(HMXML_context_t context, const char* path, int reserved, const char* schemaPath, int flags)
{
    // Comes before the argument check, so a refused call also drops the previous document and
    // never leaves old results beside a new status.
    context->Clear();
    int status = HMXML_OK;
    if (path == nullptr || *path == '\0' || reserved != 0) {
        AddError(*context, path == nullptr || *path == '\0' ? "no XML file was given" : "invalid argument to the XML parse");
        status = HMXML_invalid_argument;
    }
    if (status == HMXML_OK)
        status = ParseDocument(*context, path);
    // Validation sees the file as written; readers see it normalised.
    if (status == HMXML_OK && (flags & HMXML_PARSE_VALIDATE) != 0)
        status = Validate(*context, schemaPath);
    if (status == HMXML_OK)
        Normalise(reinterpret_cast<xmlNodePtr>(context->document));

    if (context->droppedErrors > 0)
        WriteLog(LogChannel::System, "XML: ... and " + std::to_string(context->droppedErrors) + " more errors");
    // Runs after success too: a document that parsed with a warning has a non-empty error text, so
    // callers must judge by the status. Messages are joined by line breaks, with none before the
    // first.
    for (std::string const& error : context->errors)
        context->errorText += (context->errorText.empty() ? "" : "\n") + error;
    if (context->droppedErrors > 0)
        context->errorText += "\n... and " + std::to_string(context->droppedErrors) + " more errors";
    // After a failure AskDocument returns null, so a document that was refused or found invalid
    // cannot be read by mistake.
    if (status != HMXML_OK && context->document != nullptr) {
        xmlFreeDoc(context->document);
        context->document = nullptr;
    }
    return status;
}

// The table's entry for a parse. It turns an exception from any step into HMXML_cannot_read_file
// and keeps the rule that a failed parse leaves no document.
int ParseFile(HMXML_context_t context, const char* path, int reserved, const char* schemaPath, int flags)
{
    if (context == nullptr)
        return HMXML_invalid_argument;
    try {
        return ParseFileOrThrow(context, path, reserved, schemaPath, flags);
    } catch (...) {
        if (context->document != nullptr) {
            xmlFreeDoc(context->document);
            context->document = nullptr;
        }
        // Setting the text may need memory itself. If that fails too, the text is left empty,
        // which needs none.
        try {
            context->errorText = "the XML file could not be read: out of memory";
        } catch (...) {
            context->errorText.clear();
        }
        return HMXML_cannot_read_file;
    }
}

// The pointer is into the context's own string and holds until the next parse or the release.
const char* AskErrorText(HMXML_context_t context)
{
    return context != nullptr ? context->errorText.c_str() : "";
}

// Null before the first parse and after a failed one.
HMXML_node_t AskDocument(HMXML_context_t context)
{
    return context != nullptr ? Handle(reinterpret_cast<xmlNodePtr>(context->document)) : nullptr;
}

// Accepts the document handle only; the type is tested because the cast to a document would be
// wrong for any other node.
HMXML_node_t AskRootElement(HMXML_node_t document)
{
    xmlNodePtr node = Node(document);
    if (node == nullptr || node->type != XML_DOCUMENT_NODE)
        return nullptr;
    return Handle(xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(node)));
}

const char* AskNodeName(HMXML_node_t handle)
{
    xmlNodePtr node = Node(handle);
    if (node == nullptr)
        return "";
    // Text and document nodes get fixed names; an element gives its local name, since libxml2
    // keeps a namespace prefix apart from it.
    switch (node->type) {
    case XML_TEXT_NODE:
        return "#text";
    case XML_DOCUMENT_NODE:
        return "#document";
    default:
        return Text(node->name);
    }
}

// Only text nodes have a value. The text of an element such as <a>5</a> is read from its first
// child, as the element itself gives "".
const char* AskNodeValue(HMXML_node_t handle)
{
    xmlNodePtr node = Node(handle);
    return node != nullptr && node->type == XML_TEXT_NODE ? Text(node->content) : "";
}

// The number is libxml2's own node type: 1 for an element, 3 for text, 9 for the document, and 0
// for a null handle.
int AskNodeType(HMXML_node_t handle)
{
    xmlNodePtr node = Node(handle);
    return node != nullptr ? static_cast<int>(node->type) : 0;
}

// Walks the normalised tree, so the child may be an element or a text, but not a comment. For the
// document it is the root element.
HMXML_node_t AskFirstChild(HMXML_node_t handle)
{
    xmlNodePtr node = Node(handle);
    if (node == nullptr || (node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_NODE))
        return nullptr;
    return Handle(node->children);
}

// Null at the end of the siblings, which ends a caller's loop that started with AskFirstChild.
HMXML_node_t AskNextSibling(HMXML_node_t handle)
{
    xmlNodePtr node = Node(handle);
    return node != nullptr && node->type != XML_DOCUMENT_NODE ? Handle(node->next) : nullptr;
}

// Shared by AskAttributeValue and HasAttribute. Names are compared exactly, upper and lower case
// apart, and without a namespace prefix.
xmlAttrPtr FindAttribute(xmlNodePtr element, const char* name)
{
    if (element == nullptr || element->type != XML_ELEMENT_NODE || name == nullptr)
        return nullptr;
    for (xmlAttrPtr attribute = element->properties; attribute != nullptr; attribute = attribute->next)
        if (std::strcmp(Text(attribute->name), name) == 0)
            return attribute;
    return nullptr;
}

// A missing attribute and an empty one both give ""; HasAttribute tells them apart.
const char* AskAttributeValue(HMXML_node_t handle, const char* name)
{
    xmlAttrPtr attribute = FindAttribute(Node(handle), name);
    if (attribute == nullptr || attribute->children == nullptr)
        return "";
    xmlNodePtr value = attribute->children;
    // The usual case: the value is one text node, and its content is returned without a copy. It
    // lives as long as the document.
    if (value->type == XML_TEXT_NODE && value->next == nullptr)
        return Text(value->content);
    HMXML_context_s* context = ContextOf(Node(handle));
    if (context == nullptr)
        return "";
    // A value made of several nodes has no single string in the tree, so it is joined into a new
    // one, which has to be freed with xmlFree. The context keeps a copy for the caller.
    xmlChar* joined = xmlNodeListGetString(attribute->doc, value, 1);
    try {
        context->texts.emplace_back(Text(joined));
    } catch (...) {
        // The joined string is freed on this path as well, since storing the copy may run out of
        // memory.
        xmlFree(joined);
        return "";
    }
    xmlFree(joined);
    // The deque does not move its strings when it grows, so pointers returned by earlier calls
    // still hold after this one.
    return context->texts.back().c_str();
}

bool HasAttribute(HMXML_node_t handle, const char* name)
{
    return FindAttribute(Node(handle), name) != nullptr;
}

// The node must not be null. The name is tested only for elements, and tag must not be null
// either; the find functions check it before they get here.
bool IsElementNamed(xmlNodePtr node, const char* tag)
{
    return node->type == XML_ELEMENT_NODE && std::strcmp(Text(node->name), tag) == 0;
}

// Pre-order walk below node; stops at the first match when first is set.
void CollectElements(xmlNodePtr node, const char* tag, bool first, std::vector<xmlNodePtr>& found)
{
    // The start node itself is not tested, only what lies below it. An outer match is added before
    // the matches inside it, so found is in document order.
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (IsElementNamed(child, tag)) {
            found.push_back(child);
            if (first)
                return;
        }
        // A match is searched as well, so for tag b both elements of <b><b/></b> are found.
        CollectElements(child, tag, first, found);
        // Ends the outer levels once a deeper one has found the match. This relies on found being
        // empty when a search for the first match starts.
        if (first && !found.empty())
            return;
    }
}

// Also the null check of the three find functions.
bool CanHoldElements(xmlNodePtr node)
{
    return node != nullptr && (node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE);
}

// Searches all levels below the node: in <a><x><b/></x><b/></a> a search from a for b gives the
// one inside x, while FindChildElement gives the one directly under a.
HMXML_node_t FindFirstElement(HMXML_node_t handle, const char* tag)
{
    xmlNodePtr node = Node(handle);
    if (!CanHoldElements(node) || tag == nullptr)
        return nullptr;
    std::vector<xmlNodePtr> found;
    CollectElements(node, tag, true, found);
    return found.empty() ? nullptr : Handle(found.front());
}

// Looks at direct children only. The name comes before the node here, the reverse of
// FindFirstElement.
HMXML_node_t FindChildElement(const char* name, HMXML_node_t handle)
{
    xmlNodePtr node = Node(handle);
    if (!CanHoldElements(node) || name == nullptr)
        return nullptr;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
        if (IsElementNamed(child, name))
            return Handle(child);
    return nullptr;
}

HMXML_list_t FindAllElements(HMXML_node_t handle, const char* tag)
{
    xmlNodePtr node = Node(handle);
    // The document node is the document itself, so its _private is read directly; other nodes go
    // through ContextOf, which also copes with null. That is why this may stand before the check
    // below.
    HMXML_context_s* context = node != nullptr && node->type == XML_DOCUMENT_NODE
                                   ? static_cast<HMXML_context_s*>(reinterpret_cast<xmlDocPtr>(node)->_private)
                                   : ContextOf(node);
    if (!CanHoldElements(node) || tag == nullptr || context == nullptr)
        return nullptr;
    try {
        // The list is created inside the context before it is filled, so the context owns it and
        // its address holds while further lists are added. Without a match the caller gets an
        // empty list; null means an unusable argument or no memory.
        HMXML_list_s& list = context->lists.emplace_back();
        CollectElements(node, tag, false, list.nodes);
        return &list;
    } catch (...) {
        return nullptr;
    }
}

// A null list counts as empty, so a loop over the result of a failed search does nothing.
int AskListLength(HMXML_list_t list)
{
    return list != nullptr ? static_cast<int>(list->nodes.size()) : 0;
}

HMXML_node_t AskListItem(HMXML_list_t list, int index)
{
    // The negative test comes first, because a negative index cast to size_t would become a huge
    // number. With 3 nodes the valid indexes are 0 to 2.
    if (list == nullptr || index < 0 || static_cast<std::size_t>(index) >= list->nodes.size())
        return nullptr;
    return Handle(list->nodes[static_cast<std::size_t>(index)]);
}

// The way callers reach the functions above, which are local to this source. C++ requires the
// named initialisers to follow the order of the fields in the structure, so a new entry goes at
// the matching place in both.
const HMXML_function_table_s g_table{
    .create_context = CreateContext,
    .release_context = ReleaseContext,
    .parse_file = ParseFile,
    .ask_error_text = AskErrorText,
    .ask_document = AskDocument,
    .ask_root_element = AskRootElement,
    .ask_node_name = AskNodeName,
    .ask_node_value = AskNodeValue,
    .ask_node_type = AskNodeType,
    .ask_first_child = AskFirstChild,
    .ask_next_sibling = AskNextSibling,
    .ask_attribute_value = AskAttributeValue,
    .has_attribute = HasAttribute,
    .find_first_element = FindFirstElement,
    .find_child_element = FindChildElement,
    .find_all_elements = FindAllElements,
    .ask_list_length = AskListLength,
    .ask_list_item = AskListItem,
};

}  // namespace

// Null until HMXML_init has run, so that call must come before any use of the table.
const HMXML_function_table_s* pvtbl_hmxml = nullptr;

int HMXML_init()
{
    // Makes repeated calls harmless: the library is initialised and the messages are registered
    // once.
    if (pvtbl_hmxml != nullptr)
        return HMXML_OK;
    xmlInitParser();
    ERROR_register_message(HMXML_cannot_read_file, "The XML file cannot be read.");
    ERROR_register_message(HMXML_not_well_formed, "The XML file is not well-formed.");
    ERROR_register_message(HMXML_entity_refused, "The XML file uses an entity reference, which is not supported.");
    ERROR_register_message(HMXML_cannot_load_schema, "The XML schema cannot be loaded.");
    ERROR_register_message(HMXML_not_valid, "The XML file does not conform to its schema.");
    ERROR_register_message(HMXML_invalid_argument, "Invalid argument to the XML service.");
    // Set last, so a non-null pointer means that the steps above are done.
    pvtbl_hmxml = &g_table;
    return HMXML_OK;
}

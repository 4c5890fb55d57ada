/*
 * Exercises the host's XML function table: the status of a parse, what it leaves in the log, the
 * error text and the context, and how the resulting tree is searched. Documents are written to a
 * temporary folder, parsed through a ContextHolder and then read through pvtbl_hmxml. Where the
 * log matters, a LogCapture is created before the parse it watches. Two trees are compared by
 * turning each into text with Describe.
 */
#include "XmlFixture.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

using Velk::System::LogCapture;

namespace {

struct DocumentCase {
    // Becomes part of the test name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string document;  // "<none>" writes no file, "<folder>" names a folder, "<fifo>" makes a FIFO,
                           // "<device>" names /dev/zero
    int status;
    // Must not be null when status is other than 0, because the failure branch searches the error
    // text for it.
    const char* logged;  // a piece of the logged error, or null for success
};

// Found by googletest when it prints a parameter; without it the struct would appear as a dump of
// its bytes.
void PrintTo(DocumentCase const& c, std::ostream* out)
{
    *out << c.name;
}

class HMXMLParse : public testing::TestWithParam<DocumentCase> {};

// A document parses to status 0 only when it is well-formed and valid; every failure is logged,
// named in the error text, and leaves no document behind.
TEST_P(HMXMLParse, ReportsStatusAndLogsErrors)
{
    DocumentCase const& c = GetParam();
    TempDirectory directory;
    std::string schema = directory.Write("test.xsd", TestSchema);
    // Only an ordinary case writes doc.xml, which is why the expected log pieces name that file.
    // The markers must match the whole text.
    std::string path = c.document == "<none>"     ? (directory.Path() / "missing.xml").string()
                       : c.document == "<folder>" ? directory.Path().string()
                       : c.document == "<fifo>"   ? (directory.Path() / "fifo.xml").string()
                       : c.document == "<device>" ? std::string("/dev/zero")
                                                  : directory.Write("doc.xml", c.document);
    if (c.document == "<fifo>") {
        // No process opens the other end for writing, so an ordinary blocking open for reading
        // would hang the test here.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    ContextHolder context;
    LogCapture log;
    EXPECT_EQ(context.Parse(path, schema), c.status);
    if (c.status == 0) {
        EXPECT_NE(context.Root(), nullptr);
        // A successful parse leaves the error text empty, so any text there can be taken as a sign
        // of failure.
        EXPECT_EQ(context.Errors(), "");
        return;
    }
    // This also holds for a document that was well-formed and only broke the schema: the caller
    // gets no half-accepted tree.
    EXPECT_EQ(pvtbl_hmxml->ask_document(context.Get()), nullptr);
    EXPECT_EQ(context.Root(), nullptr);
    // The same piece must turn up in the log and in the error text, since a caller may see only
    // one of them.
    EXPECT_TRUE(log.Contains(c.logged)) << "log lacks \"" << c.logged << "\"; errors: " << context.Errors();
    EXPECT_NE(context.Errors().find(c.logged), std::string::npos) << context.Errors();
}

std::string Garbage()
{
    std::string bytes;
    // Since 37 is odd, the values pass through all 256 bytes before they repeat, eight times in
    // 2048 steps: 11, 48, 85 and so on. The first byte is a control character that XML does not
    // allow, and the data is the same in every run. Zero bytes occur too, so the text must stay a
    // std::string.
    for (int i = 0; i < 2048; ++i)
        bytes += static_cast<char>((i * 37 + 11) % 256);
    return bytes;
}

// The cases separate three stages: a file that cannot be read, text that is not well-formed, and a
// document that breaks the schema. Malformed expects the line number after the file name.
// InternalEntity is refused although its entity is declared and expands to a plain letter, while
// an undeclared entity already counts as not well-formed. The last argument turns each case's name
// into the test name.
INSTANTIATE_TEST_SUITE_P(
    Documents, HMXMLParse,
    testing::Values(
        DocumentCase{"Valid", "<Definition><Item ID=\"a\"><Name>n</Name></Item></Definition>", 0, nullptr},
        DocumentCase{"ValidIndentedWithComments",
                     "<?xml version=\"1.0\"?>\n<!-- head -->\n<Definition>\n  <Item ID=\"a\">\n    <!-- c -->\n"
                     "    <Name>n</Name>\n    <OnAngle>\n      <AbsoluteAngle>10</AbsoluteAngle>\n    </OnAngle>\n"
                     "  </Item>\n</Definition>\n",
                     0, nullptr},
        DocumentCase{"MissingRequiredAttribute", "<Definition><Item><Name>n</Name></Item></Definition>",
                     HMXML_not_valid, "'ID' is required"},
        DocumentCase{"UnknownElement", "<Definition><Item ID=\"a\"><Name>n</Name><Bad/></Item></Definition>",
                     HMXML_not_valid, "Bad"},
        DocumentCase{"WrongNumberType",
                     "<Definition><Item ID=\"a\"><Name>n</Name><OnAngle><CycleIdent>x</CycleIdent></OnAngle></Item>"
                     "</Definition>",
                     HMXML_not_valid, "CycleIdent"},
        DocumentCase{"OtherRootElement", "<Other/>", HMXML_not_valid, "Other"},
        DocumentCase{"Malformed", "<Definition><Item ID=\"a\"><Name>n</Item></Definition>", HMXML_not_well_formed,
                     "doc.xml:1"},
        DocumentCase{"Empty", "", HMXML_not_well_formed, "empty"},
        DocumentCase{"BinaryGarbage", Garbage(), HMXML_not_well_formed, "doc.xml"},
        DocumentCase{"UndeclaredEntity", "<Definition>&nothing;</Definition>", HMXML_not_well_formed, "nothing"},
        DocumentCase{"InternalEntity",
                     "<!DOCTYPE Definition [<!ENTITY e \"a\">]><Definition><Item ID=\"&e;\"><Name>n</Name></Item>"
                     "</Definition>",
                     HMXML_entity_refused, "&e;"},
        DocumentCase{"MissingFile", "<none>", HMXML_cannot_read_file, "missing.xml"},
        DocumentCase{"Folder", "<folder>", HMXML_cannot_read_file, "is a folder"},
        // Neither may block or read without end.
        DocumentCase{"Fifo", "<fifo>", HMXML_cannot_read_file, "fifo.xml is a FIFO"},
        DocumentCase{"Device", "<device>", HMXML_cannot_read_file, "/dev/zero is a character device"}),
    [](testing::TestParamInfo<DocumentCase> const& info) { return info.param.name; });

// A plain test beside the parameterised one: the cases above run under Documents/HMXMLParse, this
// one under HMXMLParse and without the fixture class.
TEST(HMXMLParse, RefusesSchemasThatCannotBeLoaded)
{
    TempDirectory directory;
    // Well-formed but not valid under TestSchema, which does not matter here: each schema fails to
    // load first, and the last parse of this file does not validate.
    std::string document = directory.Write("doc.xml", "<Definition/>");
    ContextHolder context;
    LogCapture log;
    // A missing file, a broken file and an empty path give the same status; only the log tells
    // them apart.
    EXPECT_EQ(context.Parse(document, (directory.Path() / "none.xsd").string()), HMXML_cannot_load_schema);
    EXPECT_EQ(context.Parse(document, directory.Write("bad.xsd", "<xs:schema")), HMXML_cannot_load_schema);
    EXPECT_EQ(context.Parse(document, ""), HMXML_cannot_load_schema);
    // A schema found through the environment may be anything: a FIFO in its place must not block.
    std::string const fifo = (directory.Path() / "fifo.xsd").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(context.Parse(document, fifo), HMXML_cannot_load_schema);
    EXPECT_TRUE(log.Contains("fifo.xsd is a FIFO"));
    EXPECT_TRUE(log.Contains("bad.xsd"));
    // Without the validation flag the schema is not needed.
    EXPECT_EQ(context.Parse(document, "", 0), 0);
    // Called through the table because the holder passes its own context. An empty path and a null
    // context count as wrong arguments, not as an unreadable file.
    EXPECT_EQ(pvtbl_hmxml->parse_file(context.Get(), "", 0, "", 0), HMXML_invalid_argument);
    EXPECT_EQ(pvtbl_hmxml->parse_file(nullptr, document.c_str(), 0, "", 0), HMXML_invalid_argument);
}

// The content of a local file that a document points at must never reach a reader, the error text
// or the log, whichever way the document points at it.
TEST(HMXMLParse, NeverReadsFilesADocumentPointsAt)
{
    TempDirectory directory;
    // The content is a marker that is searched for in everything a caller could see.
    std::string secret = directory.Write("secret.txt", "TOP-SECRET-CONTENT");
    std::string schema = directory.Write("test.xsd", TestSchema);
    std::string uri = "file://" + secret;
    // Five ways to point at the file: an external entity with a full address, one with a relative
    // name, a parameter entity, an external document type and an XInclude element. The relative
    // names would resolve beside doc.xml, so both files lie in one folder.
    const std::string documents[] = {
        "<!DOCTYPE Definition [<!ENTITY s SYSTEM \"" + uri + "\">]>"
        "<Definition><Item ID=\"a\"><Name>&s;</Name></Item></Definition>",
        "<!DOCTYPE Definition [<!ENTITY s SYSTEM \"secret.txt\">]>"
        "<Definition><Item ID=\"a\"><Name>&s;</Name></Item></Definition>",
        "<!DOCTYPE Definition [<!ENTITY % p SYSTEM \"" + uri + "\"> %p;]>"
        "<Definition><Item ID=\"a\"><Name>n</Name></Item></Definition>",
        "<!DOCTYPE Definition SYSTEM \"" + uri + "\">"
        "<Definition><Item ID=\"a\"><Name>n</Name></Item></Definition>",
        "<Definition xmlns:xi=\"http://www.w3.org/2001/XInclude\"><Item ID=\"a\"><Name>"
        "<xi:include href=\"secret.txt\" parse=\"text\"/></Name></Item></Definition>",
    };
    for (std::string const& document : documents) {
        std::string path = directory.Write("doc.xml", document);
        // Both modes are tried because a parse without validation can succeed where a validated
        // one stops, and then the tree has to be searched as well. The cast keeps both list
        // entries of type int.
        for (int flags : {0, int(HMXML_PARSE_MODULE_FLAGS)}) {
            // A fresh context and capture for each pass, so a finding belongs to this document and
            // these flags.
            ContextHolder context;
            LogCapture log;
            int status = context.Parse(path, schema, flags);
            // After a failure there is no tree to describe, so only the error text and the log are
            // searched.
            std::string seen = context.Errors() + (status == 0 ? Describe(pvtbl_hmxml->ask_document(context.Get())) : "");
            for (std::string const& line : log.Lines())
                seen += line;
            EXPECT_EQ(seen.find("TOP-SECRET"), std::string::npos) << document;
            // A document that uses the entity must fail outright, not be read with an empty Name.
            // For the other documents either status is accepted, as long as the marker stays out.
            if (document.find("&s;") != std::string::npos) {
                EXPECT_NE(status, 0) << document;
            }
        }
    }
}

// Indentation, line breaks and comments between elements change nothing a reader sees.
TEST(HMXMLParse, LayoutDoesNotChangeTheTree)
{
    TempDirectory directory;
    std::string oneLine = directory.Write(
        "one.xml", "<Definition><Item ID=\"a\"><Name>first name</Name><OnAngle><BaseAngle>30</BaseAngle>"
                   "<CycleIdent>2</CycleIdent></OnAngle><List>A B</List></Item><Item ID=\"b\"><Name> </Name>"
                   "</Item></Definition>");
    // Differs from the first text by Windows line ends, tabs, comments, a processing instruction
    // and a CDATA section. The comment inside Name must not split its text in two, and CDATA must
    // read as ordinary text. The single blank in the second Name must survive, since it is content
    // and not indentation.
    std::string indented = directory.Write(
        "indented.xml", "<?xml version=\"1.0\"?>\r\n<!-- generated -->\r\n<Definition>\r\n\t<Item ID=\"a\">\r\n"
                        "\t\t<Name>first<!-- inner --> name</Name>\r\n\t\t<?tool hint?>\r\n\t\t<OnAngle>\r\n"
                        "\t\t\t<BaseAngle>30</BaseAngle>\r\n  <CycleIdent>2</CycleIdent>\r\n\t\t</OnAngle>\r\n"
                        "\t\t<List><![CDATA[A B]]></List>\r\n\t</Item>\r\n\t<Item ID=\"b\">\r\n"
                        "\t\t<Name> </Name>\r\n\t</Item>\r\n</Definition>\r\n");
    std::string schema = directory.Write("test.xsd", TestSchema);
    // Two contexts are needed, because parsing again in one would discard the first tree.
    ContextHolder first;
    ContextHolder second;
    ASSERT_EQ(first.Parse(oneLine, schema), 0) << first.Errors();
    ASSERT_EQ(second.Parse(indented, schema), 0) << second.Errors();
    std::string tree = Describe(pvtbl_hmxml->ask_document(first.Get()));
    EXPECT_EQ(Describe(pvtbl_hmxml->ask_document(second.Get())), tree);
    // The exact text is checked too, since two trees could be equal and both wrong.
    EXPECT_EQ(tree, "1:Definition=[1:Item=[1:Name=[3:#text=first name[]]1:OnAngle=[1:BaseAngle=[3:#text=30[]]"
                    "1:CycleIdent=[3:#text=2[]]]1:List=[3:#text=A B[]]]1:Item=[1:Name=[3:#text= []]]]");
}

TEST(HMXMLNavigation, FindsElementsAndAttributes)
{
    TempDirectory directory;
    // The tag c appears at three places: nested inside b, directly under a, and with a prefix
    // under the root. Each kind of search below picks a different set of them.
    std::string path = directory.Write(
        "nav.xml", "<r xmlns:p=\"urn:x\"><a id=\"1\" flag=\"\"><b><c id=\"deep\"/></b><c id=\"2\"/></a>"
                   "<p:c id=\"3\" v=\"x&amp;y&#65;\"/></r>");
    ContextHolder context;
    ASSERT_EQ(context.Parse(path, "", 0), 0) << context.Errors();
    HMXML_node_t root = context.Root();
    auto const& xml = *pvtbl_hmxml;
    EXPECT_EQ(xml.ask_node_type(xml.ask_document(context.Get())), HMXML_DOCUMENT_NODE);
    EXPECT_STREQ(xml.ask_node_name(root), "r");

    // First element with a tag: any depth, document order; the node itself is not searched.
    HMXML_node_t firstC = xml.find_first_element(root, "c");
    // The nested c wins over its shallower namesake because b comes earlier in the document.
    EXPECT_STREQ(xml.ask_attribute_value(firstC, "id"), "deep");
    EXPECT_EQ(xml.find_first_element(root, "r"), nullptr);
    EXPECT_EQ(xml.find_first_element(root, "zz"), nullptr);
    // Starting from the document node, the root lies below the start and so is found.
    EXPECT_EQ(xml.find_first_element(xml.ask_document(context.Get()), "r"), root);

    // Child by name: direct children only.
    HMXML_node_t a = xml.find_child_element("a", root);
    ASSERT_NE(a, nullptr);
    // The name comes first and the node second here, the reverse of find_first_element.
    EXPECT_EQ(xml.find_child_element("b", root), nullptr);
    EXPECT_STREQ(xml.ask_attribute_value(xml.find_child_element("c", a), "id"), "2");

    // All elements with a tag, in document order, compared by local name.
    HMXML_list_t all = xml.find_all_elements(root, "c");
    // The prefixed p:c counts as the third match, because the prefix is not compared.
    ASSERT_EQ(xml.ask_list_length(all), 3);
    const char* ids[] = {"deep", "2", "3"};
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(xml.ask_attribute_value(xml.ask_list_item(all, i), "id"), ids[i]);
    // An index outside the list, on either side, gives null.
    EXPECT_EQ(xml.ask_list_item(all, 3), nullptr);
    EXPECT_EQ(xml.ask_list_item(all, -1), nullptr);
    // No match gives a list of length 0, so a loop over the result needs no special case.
    EXPECT_EQ(xml.ask_list_length(xml.find_all_elements(root, "none")), 0);

    // Attributes: present, present and empty, absent.
    EXPECT_TRUE(xml.has_attribute(a, "flag"));
    EXPECT_STREQ(xml.ask_attribute_value(a, "flag"), "");
    EXPECT_FALSE(xml.has_attribute(a, "other"));
    // An absent attribute reads the same as an empty one; only has_attribute tells them apart.
    EXPECT_STREQ(xml.ask_attribute_value(a, "other"), "");
    // References are already resolved in the value: &amp; becomes & and &#65; becomes A.
    EXPECT_STREQ(xml.ask_attribute_value(xml.ask_list_item(all, 2), "v"), "x&yA");

    // Null handles are answered, not dereferenced.
    EXPECT_EQ(xml.ask_first_child(nullptr), nullptr);
    EXPECT_EQ(xml.ask_node_type(nullptr), 0);
    EXPECT_STREQ(xml.ask_node_name(nullptr), "");
    EXPECT_EQ(xml.find_child_element("a", nullptr), nullptr);
}

// A context parsed again forgets its previous document, also when the new parse fails.
TEST(HMXMLNavigation, ParseReplacesTheDocument)
{
    TempDirectory directory;
    ContextHolder context;
    ASSERT_EQ(context.Parse(directory.Write("a.xml", "<a/>"), "", 0), 0);
    ASSERT_EQ(context.Parse(directory.Write("b.xml", "<b/>"), "", 0), 0);
    EXPECT_STREQ(pvtbl_hmxml->ask_node_name(context.Root()), "b");
    EXPECT_NE(context.Parse(directory.Write("c.xml", "<c>"), "", 0), 0);
    // The document parsed before the failure is gone too, so the caller does not read stale data
    // from b.xml.
    EXPECT_EQ(context.Root(), nullptr);
}

}  // namespace

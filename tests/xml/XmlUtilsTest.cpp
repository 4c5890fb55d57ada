/*
 * Checks the helpers that turn XML nodes into texts, numbers, lists, angles and attribute values,
 * and the one that parses a file against a schema. Most tests wrap short texts as E elements of a
 * generated document and address them by their position in the list. Those documents are parsed
 * without a schema, so that values a schema would reject still reach the helpers. Adding a text in
 * the middle of such a list shifts every later index in that test.
 */
#include "XmlFixture.hpp"

#include "system/Velk_Error.hpp"
#include "tarvicmod/utilities/ind/Tarvic_XmlUtils.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace XU = Velk::Tarvic::XmlUtils;
using Velk::UString;

namespace {

// Parses a document whose root holds one element <E> per text, indented, and returns those elements.
class XmlUtilsDocument {
public:
    // Texts go in unescaped, so <X/> becomes an element and &#13; a character. A text that is not
    // well-formed spoils the whole document, which shows in Status. Elements are collected at any
    // depth, so a text must not contain an E of its own, or the indexes would shift.
    explicit XmlUtilsDocument(std::vector<std::string> const& elements)
    {
        std::string document = "<Root>\n";
        for (std::string const& element : elements)
            document += "    <E>" + element + "</E>\n";
        document += "</Root>\n";
        std::string path = m_directory.Write("doc.xml", document);
        m_status = XU::ParseFileWithSchema(m_context.Get(), path, "", 0);
        HMXML_list_t list = pvtbl_hmxml->find_all_elements(m_context.GetRootElement(), "E");
        for (int i = 0; i < pvtbl_hmxml->ask_list_length(list); ++i)
            m_elements.push_back(pvtbl_hmxml->ask_list_item(list, i));
    }
    int Status() const { return m_status; }
    // A wrong index throws instead of reading past the end, also when the parse gave no elements.
    HMXML_node_t operator[](std::size_t i) const { return m_elements.at(i); }

private:
    TempDirectory m_directory;
    XU::XmlContext m_context;
    int m_status = -1;
    // These handles belong to the document held by m_context. Members are destroyed in reverse
    // order, so the handles go first, then the context, then the folder.
    std::vector<HMXML_node_t> m_elements;
};

// The children are placed inside one E element; angle is the expected result in degrees.
struct AngleCase {
    const char* name;
    std::string children;
    double angle;
};

void PrintTo(AngleCase const& c, std::ostream* out)
{
    *out << c.name;
}

class ReadXmlCycleAngle : public testing::TestWithParam<AngleCase> {};

TEST_P(ReadXmlCycleAngle, ReadsEitherForm)
{
    XmlUtilsDocument document({GetParam().children});
    ASSERT_EQ(document.Status(), 0);
    double angle = XU::ReadXmlCycleAngle(document[0]);
    // Exact comparison works because the expected values are whole numbers that a double holds
    // without rounding.
    EXPECT_EQ(angle, GetParam().angle);
    // Needed because 0.0 and -0.0 compare equal; only the sign bit shows whether a negative zero
    // was kept.
    EXPECT_EQ(std::signbit(angle), std::signbit(GetParam().angle));
}

// The base is first reduced to a remainder of 360, then the cycles are added in the direction of
// its sign: 30 with cycle 2 gives 30 + 720 = 750, and -30 with cycle 1 gives -30 - 360 = -390. A
// base without a cycle gives way to an absolute angle, and counts as cycle 0 if there is none. The
// lowest int cycle expects a result far beyond int, so the product has to be formed in double.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReadXmlCycleAngle,
    testing::Values(
        AngleCase{"BaseBeyondOneCycle", "<BaseAngle>390</BaseAngle><CycleIdent>0</CycleIdent>", 30.0},
        AngleCase{"SecondCycle", "<BaseAngle>30</BaseAngle>\n<CycleIdent>2</CycleIdent>", 750.0},
        AngleCase{"NegativeBase", "<BaseAngle>-30</BaseAngle><CycleIdent>1</CycleIdent>", -390.0},
        // fmod(-360, 360) is -0.0: its sign bit makes the cycle negative, where a test r < 0 would not.
        AngleCase{"NegativeZeroRemainder", "<BaseAngle>-360</BaseAngle><CycleIdent>2</CycleIdent>", -720.0},
        AngleCase{"NegativeZeroInCycleZero", "<BaseAngle>-720</BaseAngle><CycleIdent>0</CycleIdent>", -0.0},
        AngleCase{"OrderOfChildrenFree", "<CycleIdent>1</CycleIdent><BaseAngle>10</BaseAngle>", 370.0},
        AngleCase{"Absolute", "<AbsoluteAngle>1000</AbsoluteAngle>", 1000.0},
        AngleCase{"BaseFormWins",
                  "<AbsoluteAngle>5</AbsoluteAngle><BaseAngle>10</BaseAngle><CycleIdent>1</CycleIdent>", 370.0},
        AngleCase{"BaseWithoutCycleFallsBackToAbsolute", "<BaseAngle>10</BaseAngle><AbsoluteAngle>7</AbsoluteAngle>",
                  7.0},
        AngleCase{"BaseAlone", "<BaseAngle>10</BaseAngle>", 10.0},
        AngleCase{"BaseAloneInCycleZero", "<BaseAngle>-370</BaseAngle>", -10.0},
        AngleCase{"CycleAloneIsNoAngle", "<CycleIdent>2</CycleIdent>", 0.0},
        AngleCase{"Neither", "", 0.0},
        AngleCase{"CycleOutOfIntRangeReadsZero", "<BaseAngle>10</BaseAngle><CycleIdent>99999999999</CycleIdent>",
                  10.0},
        AngleCase{"LowestCycleDoesNotOverflow", "<BaseAngle>-30</BaseAngle><CycleIdent>-2147483648</CycleIdent>",
                  2147483648.0 * 360.0 - 30.0},
        AngleCase{"NestedDeeperIsNoChild", "<X><AbsoluteAngle>5</AbsoluteAngle></X>", 0.0}),
    [](testing::TestParamInfo<AngleCase> const& info) { return info.param.name; });

// NaN and infinity pass a schema's xs:double, and text that is no number reads NaN: neither may
// become an angle.
TEST(ReadXmlCycleAngle, RefusesAnglesThatAreNoNumber)
{
    XmlUtilsDocument document({"<AbsoluteAngle>NaN</AbsoluteAngle>", "<AbsoluteAngle>INF</AbsoluteAngle>",
                               "<AbsoluteAngle>abc</AbsoluteAngle>",
                               "<BaseAngle>-INF</BaseAngle><CycleIdent>1</CycleIdent>", "<BaseAngle>NaN</BaseAngle>"});
    // The bound must match the number of texts above.
    for (std::size_t i = 0; i < 5; ++i) {
        try {
            XU::ReadXmlCycleAngle(document[i]);
            // Reached only when nothing was thrown. It does not end the test, so the remaining
            // elements are still tried.
            ADD_FAILURE() << "no error for element " << i;
        } catch (Velk::Error::Exception const& error) {
            EXPECT_EQ(error.askCode(), 80000180);
            // The message must name the element, so that a user can find the bad value in the
            // document.
            EXPECT_NE(error.askText().find("\"E\""), std::string::npos) << error.askText();
        }
    }
}

// Numbers are read by the host's number rule: the whole text is the number, or it is none (NaN, 0).
TEST(XmlUtils, ReadsTextAndNumbers)
{
    XmlUtilsDocument document({"abc", "<X/>tail", "", " 2.5x", "1e400", "0x10", "12ab", "letters", "99999999999",
                               "-2147483648", " +7", "1.9", "   "});
    ASSERT_EQ(document.Status(), 0);
    EXPECT_EQ(XU::ReadXmlText(document[0]), "abc");
    // Only the first child is looked at, so the text after the element is not found.
    EXPECT_EQ(XU::ReadXmlText(document[1]), "");  // first child is an element
    EXPECT_EQ(XU::ReadXmlText(document[2]), "");
    EXPECT_EQ(XU::ReadXmlText(document[12]), "   ");

    // No text at all reads as 0, while text that is not a number reads as NaN. The text of three
    // blanks belongs to the second group, as checked below.
    EXPECT_EQ(XU::ReadXmlDouble(document[1]), 0.0);
    EXPECT_EQ(XU::ReadXmlDouble(document[2]), 0.0);
    EXPECT_TRUE(std::isnan(XU::ReadXmlDouble(document[3])));
    // Too large for a double, which gives NaN and not infinity.
    EXPECT_TRUE(std::isnan(XU::ReadXmlDouble(document[4])));
    // Hexadecimal is not accepted, although strtod would read it as 16.
    EXPECT_TRUE(std::isnan(XU::ReadXmlDouble(document[5])));
    EXPECT_TRUE(std::isnan(XU::ReadXmlDouble(document[6])));
    // A leading blank and a plus sign are allowed.
    EXPECT_EQ(XU::ReadXmlDouble(document[10]), 7.0);
    EXPECT_TRUE(std::isnan(XU::ReadXmlDouble(document[7])));
    EXPECT_TRUE(std::isnan(XU::ReadXmlDouble(document[12])));

    EXPECT_EQ(XU::ReadXmlInt(document[1]), 0);
    EXPECT_EQ(XU::ReadXmlInt(document[2]), 0);
    EXPECT_EQ(XU::ReadXmlInt(document[6]), 0);
    EXPECT_EQ(XU::ReadXmlInt(document[7]), 0);
    // Out of int range gives 0, not the nearest limit. The result 0 therefore cannot be told apart
    // from a real zero.
    EXPECT_EQ(XU::ReadXmlInt(document[8]), 0);
    EXPECT_EQ(XU::ReadXmlInt(document[9]), INT_MIN);
    EXPECT_EQ(XU::ReadXmlInt(document[10]), 7);
    // A fraction is refused, not cut down to 1.
    EXPECT_EQ(XU::ReadXmlInt(document[11]), 0);
}

// Any XML white space separates list entries; nothing else does.
TEST(XmlUtils, SplitsListsAtXmlWhiteSpace)
{
    // The carriage return is written as a reference because a parser turns a literal one into a
    // line feed before the helper could see it.
    XmlUtilsDocument document({"A  B\nC\n", "A\tB", "A&#13;&#10;B", "<X/>A B", "", " \n\t&#13; ", "A,B\t\tC-D"});
    ASSERT_EQ(document.Status(), 0);
    // Two blanks in a row and a line break at the end add no empty entries.
    EXPECT_EQ(XU::ReadXmlStringList(document[0]), (std::vector<UString>{"A", "B", "C"}));
    EXPECT_EQ(XU::ReadXmlStringList(document[1]), (std::vector<UString>{"A", "B"}));
    EXPECT_EQ(XU::ReadXmlStringList(document[2]), (std::vector<UString>{"A", "B"}));
    // Commas and hyphens stay inside an entry.
    EXPECT_EQ(XU::ReadXmlStringList(document[6]), (std::vector<UString>{"A,B", "C-D"}));
    // The element comes first, so the text after it is not read and the list is empty.
    EXPECT_TRUE(XU::ReadXmlStringList(document[3]).empty());
    EXPECT_TRUE(XU::ReadXmlStringList(document[4]).empty());
    EXPECT_TRUE(XU::ReadXmlStringList(document[5]).empty());
}

TEST(XmlUtils, TrueStringsAreExactlyOneAndTrue)
{
    for (const char* text : {"1", "true"})
        EXPECT_TRUE(XU::IsTrueString(text)) << text;
    // Case counts and blanks are not trimmed, so " true" and "1 " are false.
    for (const char* text : {"TRUE", "True", "yes", "0", "false", "", " true", "1 "})
        EXPECT_FALSE(XU::IsTrueString(text)) << text;
}

TEST(XmlUtils, NamesValuesAndAttributes)
{
    TempDirectory directory;
    std::string path = directory.Write("doc.xml", "<Signal ID=\"s1\" external=\"true\">on</Signal>");
    XU::XmlContext context;
    ASSERT_EQ(XU::ParseFileWithSchema(context.Get(), UString(path), "", 0), 0);
    HMXML_node_t root = context.GetRootElement();
    EXPECT_EQ(XU::GetNodeName(root), "Signal");
    EXPECT_EQ(XU::GetAttributeValue(root, "ID"), "s1");
    EXPECT_TRUE(XU::IsTrueString(XU::GetAttributeValue(root, "external")));
    EXPECT_TRUE(XU::HasAttribute(root, "external"));
    EXPECT_FALSE(XU::HasAttribute(root, "userEditable"));
    // Absent gives an empty text, so HasAttribute is the way to tell absent from empty.
    EXPECT_EQ(XU::GetAttributeValue(root, "userEditable"), "");
    // The text belongs to the child node; asking the element itself, as on the next line, gives an
    // empty text.
    EXPECT_EQ(XU::GetXmlNodeValue(pvtbl_hmxml->ask_first_child(root)), "on");
    EXPECT_EQ(XU::GetXmlNodeValue(root), "");
}

// The host status comes back unchanged, and the error text names the problem.
TEST(XmlUtils, ParseFileWithSchemaReturnsTheHostStatus)
{
    TempDirectory directory;
    std::string schema = directory.Write("test.xsd", TestSchema);
    XU::XmlContext context;
    // The empty Name is valid, since xs:string accepts an empty text.
    EXPECT_EQ(XU::ParseFileWithSchema(context.Get(), directory.Write("ok.xml", "<Definition><Item ID=\"x\"><Name/></Item></Definition>"),
                                      schema, HMXML_PARSE_MODULE_FLAGS),
              0);
    // Fails because Definition needs at least one Item. The same context is used again, so the
    // missing root checked below also shows that the first document was dropped.
    EXPECT_EQ(XU::ParseFileWithSchema(context.Get(), directory.Write("bad.xml", "<Definition/>"), schema,
                                      HMXML_PARSE_MODULE_FLAGS),
              HMXML_not_valid);
    EXPECT_NE(context.GetErrorText().utf8().find("Definition"), std::string::npos);
    EXPECT_EQ(context.GetRootElement(), nullptr);
}

}  // namespace

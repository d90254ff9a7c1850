// The gate in front of JUCE's XML parser: what it refuses would make the parser read
// past its buffer, overflow the stack, follow a DTD or loop for ever.
#include "processor/XmlGate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(XmlGate, RefusesTextThatWouldHurtTheParser)
{
    const std::string tree = R"(<PARAMETERS><PARAM id="feedback" value="0.5"/></PARAMETERS>)";
    std::string deep = "<PARAMETERS>";
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    struct Case
    {
        const char* what;
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        { "a plain tree", tree, true },
        { "declaration first", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n" + tree, true },
        { "byte-order mark and white space first", "\xef\xbb\xbf  \n<?xml version=\"1.0\"?>" + tree, true },
        { "a comment", "<!-- saved by hand -->" + tree, true },
        { "references", R"(<PARAMETERS a="&amp;&lt;&gt;&quot;&apos;&#13;&#x1F3B8;"/>)", true },
        { "a bare & in a comment first", "<!-- slow & wide -->" + tree, true },
        { "a bare & in a comment inside", R"(<PARAMETERS><!-- Tom & Jerry, &#x --><PARAM/></PARAMETERS>)", true },
        { "a bare & in a CDATA section", R"(<PARAMETERS><![CDATA[ a & b ]]><PARAM/></PARAMETERS>)", true },
        { "a comment after a quoted '>'", R"(<PARAMETERS a=">"><!-- & --></PARAMETERS>)", true },
        { "a bare & after a comment", "<!-- fine -->&" + tree, false },
        { "a bare & in an unclosed comment", "<PARAMETERS><!-- & </PARAMETERS>", false },
        { "a bare & in an unclosed CDATA section", "<PARAMETERS><![CDATA[ & </PARAMETERS>", false },
        { "a comment inside an attribute value", R"(<PARAMETERS a="<!-- & -->"/>)", false },
        { "a comment inside a tag", R"(<PARAMETERS <!-- & --> a="1"/>)", false },
        { "a comment after a '<' inside a tag", R"(<PARAMETERS a="<"/><!-- & -->)", false },
        { "a comment after a closing tag holding a quote", R"(<a></a "><!-- & --> ">)", true },
        { "empty", "", false },
        { "unterminated character reference at the end", "<a>|&#x4", false },
        { "reference without its semicolon", R"(<PARAMETERS a="&amp"/>)", false },
        { "unknown named reference", R"(<PARAMETERS a="&nbsp;"/>)", false },
        { "character number too long", R"(<PARAMETERS a="&#12345678;"/>)", false },
        { "processing instruction inside", "<PARAMETERS><?xml version=\"1.0\"?>>text</PARAMETERS>", false },
        { "a second declaration", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?>" + tree, false },
        { "DTD", "<!DOCTYPE PARAMETERS [<!ENTITY a \"&a;\">]>" + tree, false },
        { "lower-case DTD", "<!doctype x SYSTEM \"other.xml\">" + tree, false },
        { "entity", "<!ENTITY x \"y\">" + tree, false },
        { "NUL inside", std::string("<PARAMETERS>\0</PARAMETERS>", 26), false },
        { "malformed UTF-8", "<PARAMETERS>\xe5\xe5</PARAMETERS>", false },
        { "too deep", deep, false },
        { "too large", std::string(emra::maxOutsideXmlBytes + 1, ' '), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(emra::isAcceptableOutsideXml(c.text.data(), c.text.size()), c.accepted) << c.what;
}

TEST(XmlGate, ParsesWhatItAccepts)
{
    const std::string text = "\xef\xbb\xbf<?xml version=\"1.0\"?><PARAMETERS a=\"1\"><PARAM/></PARAMETERS>";
    auto xml = emra::parseOutsideXml(text.data(), text.size());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "PARAMETERS");
    EXPECT_EQ(xml->getNumChildElements(), 1);
    EXPECT_EQ(emra::parseOutsideXml("<PARAMETERS><?x?>y</PARAMETERS>", 31), nullptr);

    // Written by hand: the comment and the CDATA section are the parser's to skip.
    const std::string annotated = "<!-- mine & yours --><PARAMETERS><!-- a & b --><![CDATA[ & ]]>"
                                  "<PARAM id=\"feedback\" value=\"0.5\"/></PARAMETERS>";
    xml = emra::parseOutsideXml(annotated.data(), annotated.size());
    ASSERT_NE(xml, nullptr);
    ASSERT_NE(xml->getChildByName("PARAM"), nullptr);
    EXPECT_EQ(xml->getChildByName("PARAM")->getStringAttribute("value"), "0.5");
}

TEST(XmlGate, RefusesAnElementThatNamesAnAttributeTwice)
{
    const std::pair<const char*, bool> cases[] = {
        { R"(<PARAMETERS><PARAM id="feedback" value="0.05" value="0.7"/></PARAMETERS>)", false },
        { R"(<PARAMETERS><PARAM id="feedback" value='0.05'
              value = "0.7"/></PARAMETERS>)",
          false },
        { R"(<PARAMETERS a="1" b="2" a="1"><PARAM/></PARAMETERS>)", false },
        { R"(<PARAMETERS><X><Y><PARAM id="a" id="a"/></Y></X></PARAMETERS>)", false },
        // Names differ in case: two attributes, as the value tree keeps them.
        { R"(<PARAMETERS><PARAM id="feedback" value="0.5" Value="0.7"/></PARAMETERS>)", true },
        { R"(<PARAMETERS><PARAM id="feedback" value="0.5"/><PARAM id="shape" value="2"/></PARAMETERS>)", true },
    };
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ(emra::parseOutsideXml(text, std::strlen(text)) != nullptr, accepted) << text;
}

// What the fuzzers once broke the parser with is refused still.
TEST(XmlGate, RefusesTheFuzzersFindings)
{
    const juce::File fixtures = juce::File(EMRA_TEST_DATA_DIR).getChildFile("fuzz/preset_file");
    for (const char* name :
         { "crash-unterminated-reference.xml", "crash-utf8-overrun.xml", "hang-processing-instruction.xml" })
    {
        juce::MemoryBlock data;
        ASSERT_TRUE(fixtures.getChildFile(name).loadFileAsData(data)) << name;
        EXPECT_FALSE(emra::isAcceptableOutsideXml(static_cast<const char*>(data.getData()), data.getSize())) << name;
    }
}

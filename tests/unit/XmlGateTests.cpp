// The gate in front of JUCE's XML parser: what it refuses would make the parser read
// past its buffer, overflow the stack, follow a DTD or loop for ever.
#include "processor/XmlGate.h"

#include <gtest/gtest.h>

#include <string>

// Checks the gate's verdict alone; the parser is not run on these texts.
TEST(XmlGate, RefusesTextThatWouldHurtTheParser)
{
    const std::string tree = R"(<PARAMETERS><PARAM id="feedback" value="0.5"/></PARAMETERS>)";
    // 301 elements are left open at the end: the root and the 300 added by the loop.
    std::string deep = "<PARAMETERS>";
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    struct Case { const char* what; std::string text; bool accepted; };
    // The declaration is accepted once, before the root, and also after a byte-order mark with
    // white space. A second one, or one inside the root, is refused. Named references pass for the
    // five XML defines, so &nbsp; fails. The explicit 26 keeps the text after the NUL in the
    // string.
    const Case cases[] = {
        { "a plain tree", tree, true },
        { "declaration first", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n" + tree, true },
        { "byte-order mark and white space first", "\xef\xbb\xbf  \n<?xml version=\"1.0\"?>" + tree, true },
        { "a comment", "<!-- saved by hand -->" + tree, true },
        { "references", R"(<PARAMETERS a="&amp;&lt;&gt;&quot;&apos;&#13;&#x1F3B8;"/>)", true },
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
    // EXPECT carries on after a wrong verdict, and the case's label tells which one it was.
    for (const auto& c : cases)
        EXPECT_EQ(emra::isAcceptableOutsideXml(c.text.data(), c.text.size()), c.accepted) << c.what;
}

TEST(XmlGate, ParsesWhatItAccepts)
{
    // Combines a byte-order mark with a declaration, which the parse must pass before it reaches
    // the root.
    const std::string text = "\xef\xbb\xbf<?xml version=\"1.0\"?><PARAMETERS a=\"1\"><PARAM/></PARAMETERS>";
    auto xml = emra::parseOutsideXml(text.data(), text.size());
    // Later lines follow the pointer, so a null result has to end the test.
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "PARAMETERS");
    EXPECT_EQ(xml->getNumChildElements(), 1);
    // The size is the literal's 31 characters without the closing NUL. A refusal shows as a null
    // pointer and not as a partial tree.
    EXPECT_EQ(emra::parseOutsideXml("<PARAMETERS><?x?>y</PARAMETERS>", 31), nullptr);
}

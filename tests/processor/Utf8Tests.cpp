// The strict UTF-8 gate in front of the XML parser.
#include "processor/Utf8.h"

#include <gtest/gtest.h>

#include <string>

// Empty input counts as well formed here; refusing an empty preset is left to the loading code.
// The refused rows include bytes that follow the lead and continuation pattern but are still not
// allowed, such as overlong forms and surrogates.
TEST(Utf8, AcceptsWellFormedTextAndRefusesWhatTheParserWouldOverrun)
{
    struct Case
    {
        const char* what;
        // In the stray continuation row the literal is split, because the b would otherwise be
        // read as another hex digit of the escape.
        std::string bytes;
        bool wellFormed;
    };
    // clang-format off
    const Case cases[] = {
        { "ascii", "<PARAMETERS/>", true },
        { "empty", "", true },
        { "two-byte", "caf\xc3\xa9", true },
        { "three-byte", "\xe2\x82\xac", true },
        { "four-byte", "\xf0\x9f\x8e\xb8", true },
        { "highest code point", "\xf4\x8f\xbf\xbf", true },
        { "truncated at the end", "abc\xe5", false },
        { "lead bytes only", "\xe5\xe5\xe5\xe5", false },
        { "stray continuation", "a\x80" "b", false },
        { "0xff", "\xff\xff", false },
        { "overlong two-byte", "\xc0\xaf", false },
        { "overlong three-byte", "\xe0\x80\xaf", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "continuation missing inside", "\xe2\x28\xa1", false },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(emra::isWellFormedUtf8(c.bytes.data(), c.bytes.size()), c.wellFormed) << c.what;
}

// Reading a saved state's text: texts on which the framework's XML and number
// readers go wrong (found by fuzzing; under the sanitizers these tests also
// catch a read past the text).
#include "StateBlob.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// Lays out a state blob by hand: four magic bytes, the text length as four little-endian bytes,
// the text, then one zero byte. Example: a 3-byte text gives 4 + 4 + 3 + 1 = 12 bytes.
std::string blob (const std::string& text)
{
    const auto n = (uint32_t) text.size();
    std::string bytes = "VC2!";
    for (int shift = 0; shift < 32; shift += 8)
        bytes += (char) ((n >> shift) & 0xff);
    return bytes + text + '\0';
}

juce::String rootTag (const std::string& text)
{
    const auto bytes = blob (text);
    // The size passed includes the trailing zero byte, so the reader is given the whole blob.
    const auto xml = vx::readStateXml (bytes.data(), (int) bytes.size());
    // A null result becomes "(none)", so a rejected text is compared as a string like any root
    // tag.
    return xml != nullptr ? xml->getTagName() : "(none)";
}
} // namespace

TEST (StateBlob, ReadsTextsThatTripTheFrameworksParser)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* root;
    };
    // Each root is the tag readStateXml must return for the text; "(none)" means the text must
    // give no element at all.
    const Case cases[] = {
        {"plain", "<PARAMS><PARAM id=\"grit\" value=\"80.0\"/></PARAMS>", "PARAMS"},
        {"ends inside a character", "<a b=\"x\"/>\xe2", "a"},
        {"a lead byte before the end", "<a b=\"\xf0\"/>", "a"},
        {"instruction before text", "<?\?><S h=\"\"><?\?>a", "(none)"},
        {"instruction before text, spaced", "<S> <?p?> <!-- c --> x</S>", "(none)"},
        {"instruction before a tag", "<S><?p?> <T/></S>", "S"},
        {"unfinished escape at the end", "<a>&#x10FF", "(none)"},
        {"entity read as elements, ending in an escape", "<a>&<b>&#x41;</b></a>", "(none)"},
        {"entity read as elements, ending in an empty escape", "<a>&<b>&#X;</b></a>", "(none)"},
        {"entity read as elements", "<a>&<b/>;</a>", "a"},
        {"entity ending in a long escape", "<a>&<b/>&#x123456789;</a>", "a"},
        {"declared entity ending in an escape", "<!DOCTYPE a [<!ENTITY e \"<b>&#x41\">]><a>&e;</a>",
         "(none)"},
        {"document type", "<?xml version=\"1.0\"?> <!DOCTYPE a><a/>", "(none)"},
    };
    // All cases run in one test, so the case name goes into the failure message to say which one
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ (rootTag (c.text), c.root) << c.name;
}

TEST (StateBlob, BoundsOnlyExponentsTooLongForTheNumberReader)
{
    struct Case
    {
        const char* number;
        const char* expected;
    };
    // An exponent of ten or more digits is expected to become 999999999, keeping its sign, leading
    // zeros and the text around it. A nine-digit exponent, a mantissa with no digits and text that
    // is not a number pass unchanged.
    const Case cases[] = {
        {"1e5555555555", "1e999999999"},
        {" -2.5E-0001234567890xyz", " -2.5E-000999999999xyz"},
        {"0e12345678901", "0e999999999"},
        {"50.0", "50.0"},
        {"1e123456789", "1e123456789"},
        {".e12345678901", ".e12345678901"},
        {"nan", "nan"},
        {"abc", "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (vx::withBoundedExponent (c.number), c.expected) << c.number;
}

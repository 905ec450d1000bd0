#include "StateBlob.h"

#include <cstring>
#include <string>

namespace vx
{
namespace
{
constexpr juce::uint32 stateMagic = 0x21324356;

// True when the framework's XML parser would never return from the text. In an
// element's content it skips a processing instruction ("<?...?>") while looking
// for the next tag; when text follows instead, it steps back to read that text,
// stops at the instruction again, and so on for ever. Every instruction counts,
// wherever it stands: a save writes none but the leading declaration, which a
// tag follows.
bool stallsTheParser (const juce::String& text)
{
    using Ascii = juce::CharPointer_ASCII;
    auto p = text.getCharPointer();
    for (;;)
    {
        const int instruction = p.indexOf (Ascii ("<?"));
        if (instruction < 0)
            return false;
        p += instruction;

        // Past the instruction and whatever the parser skips with it: white
        // space, comments and further instructions.
        for (;;)
        {
            p = p.findEndOfWhitespace();
            const bool isInstruction = p.compareUpTo (Ascii ("<?"), 2) == 0;
            if (!isInstruction && p.compareUpTo (Ascii ("<!--"), 4) != 0)
                break;
            p += isInstruction ? 2 : 4;
            const int close = p.indexOf (Ascii (isInstruction ? "?>" : "-->"));
            if (close < 0)
                return false; // the parser runs out of text and gives up
            p += close + (isInstruction ? 2 : 3);
        }

        if (!p.isEmpty() && *p != '<')
            return true;
    }
}

// True when the framework's XML parser would read past the end of a text of its
// own making. It reads an entity's text again as elements when the entity
// expands to a text that starts with '<': an unknown entity expands to its own
// name (all up to the next ';', as in "&<b>...;"), and a document type may
// declare entities with any text. That text has no zero bytes after it, and one
// ending in an unfinished "&#x" escape makes the parser step past its end (see
// readStateXml). A save holds neither.
bool expandsEntitiesUnguarded (const juce::String& text)
{
    if (text.contains ("<!DOCTYPE"))
        return true;

    for (int start = text.indexOf ("&<"); start >= 0; start = text.indexOf (start + 1, "&<"))
    {
        const int end = text.indexOfChar (start, ';');
        if (end < 0)
            return false;
        const auto name = text.substring (start + 1, end);
        const auto escape = juce::jmax (name.lastIndexOf ("&#x"), name.lastIndexOf ("&#X"));
        const auto digits = name.substring (escape + 3);
        if (escape >= 0 && digits.length() <= 8 && digits.containsOnly ("0123456789abcdefABCDEF"))
            return true;
    }
    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto textLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic || textLength <= 0)
        return {};

    // The text ends at its first zero byte. Decoding it character by character
    // into a new string writes each malformed UTF-8 sequence as one whole
    // character: the XML parser steps over the bytes that a sequence's first
    // byte announces without looking at them, so a malformed one makes it lose
    // its place and run past the end of the text.
    const std::string raw (bytes + 8, strnlen (bytes + 8, (size_t) juce::jmin (textLength, sizeInBytes - 8)));
    const juce::String text (juce::CharPointer_UTF8 (raw.c_str()), raw.size());
    if (stallsTheParser (text) || expandsEntitiesUnguarded (text))
        return {};

    // The parser also steps one character past the end of a text that ends in
    // an unfinished "&#x" escape. Zero bytes after the text, inside the string
    // it parses, keep such reads in bounds, where they find the end again.
    std::string padded = text.toStdString();
    padded.append (8, '\0');
    return juce::parseXML (juce::String (juce::CharPointer_UTF8 (padded.data()),
                                         juce::CharPointer_UTF8 (padded.data() + padded.size())));
}

juce::String withBoundedExponent (const juce::String& number)
{
    // The reader's grammar: white space, a sign, digits with at most one
    // point, and an exponent only after at least one digit.
    auto p = number.getCharPointer().findEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;
    bool anyDigit = false, point = false;
    for (;; ++p)
    {
        if (p.isDigit())
            anyDigit = true;
        else if (*p == '.' && !point)
            point = true;
        else
            break;
    }
    if (!anyDigit || (*p != 'e' && *p != 'E'))
        return number;

    ++p;
    if (*p == '-' || *p == '+')
        ++p;
    while (*p == '0')
        ++p;
    const auto digits = p;
    int count = 0;
    for (; p.isDigit(); ++p)
        ++count;
    if (count < 10)
        return number;
    return juce::String (number.getCharPointer(), digits) + "999999999" + juce::String (p);
}
} // namespace vx

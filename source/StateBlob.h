#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The saved state's container: the magic 0x21324356, the text length n, n bytes
// of UTF-8 XML text and a zero byte, as the framework's copyXmlToBinary writes it.
namespace vx
{
// The root element of a state blob, or none when the blob is unusable: shorter
// than its header, another magic, a text length of zero or less, or a text
// (up to its first zero byte) that holds no XML element or that the framework's
// parser cannot read safely (among them every text with a document type).
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

// A restored parameter value's text, with an exponent of ten or more digits
// (past its leading zeros) cut to nine nines, and otherwise unchanged. The
// framework's number reader adds the exponent's digits up in an int, which
// such an exponent overflows (undefined behaviour); nine nines already put the
// value past every float, towards infinity or zero as the longer one does.
juce::String withBoundedExponent (const juce::String& number);
} // namespace vx

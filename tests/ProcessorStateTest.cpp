// The saved state: the blob a fresh processor writes, round trips, and what a
// restore does with every kind of damaged or unusual blob.
#include "ProcessorTestHelpers.h"
#include "StateBlob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

using namespace morvtest;

namespace
{
// The children of a fresh processor's state; "veil" with the given text.
std::string freshParams (const std::string& veil = veilStartText())
{
    return "<PARAM id=\"color\" value=\"50.0\"/><PARAM id=\"dust\" value=\"0.0\"/>"
           "<PARAM id=\"grit\" value=\"50.0\"/><PARAM id=\"input\" value=\"0.0\"/>"
           "<PARAM id=\"link\" value=\"0.0\"/><PARAM id=\"output\" value=\"0.0\"/>"
           "<PARAM id=\"power\" value=\"1.0\"/><PARAM id=\"veil\" value=\"" +
           veil + "\"/><PARAM id=\"warp\" value=\"35.0\"/>";
}

const std::map<std::string, float> defaults{{"power", 1.0f}, {"input", 0.0f},  {"grit", 50.0f},
                                            {"warp", 35.0f}, {"dust", 0.0f},   {"color", 50.0f},
                                            {"veil", 30.0f}, {"output", 0.0f}, {"link", 0.0f}};

// Every parameter away from its default, and a stored editor width.
void setAllAwayFromDefaults (MorvAudioProcessor& p)
{
    const std::pair<const char*, float> values[] = {{"power", 0.0f}, {"input", 6.0f},   {"grit", 80.0f},
                                                    {"warp", 70.0f}, {"dust", 20.0f},   {"color", 10.0f},
                                                    {"veil", 60.0f}, {"output", -6.0f}, {"link", 1.0f}};
    for (const auto& [id, value] : values)
        setValue (p, id, value);
    p.editorWidth = 900;
}

// The parameter values in their own units, as the parameter objects hold them.
std::map<std::string, float> values (MorvAudioProcessor& p)
{
    std::map<std::string, float> result;
    for (const auto& id : parameterIds)
    {
        auto& param = parameter (p, id);
        result[id] = param.convertFrom0to1 (param.getValue());
    }
    return result;
}
} // namespace

TEST (ProcessorState, FreshProcessorBlobByteForByte)
{
    MorvAudioProcessor p;
    const auto blob = saveState (p);
    const std::string expectedText =
        xmlDeclaration + "<PARAMS editorWidth=\"0\">" + freshParams() + "</PARAMS>";

    ASSERT_GE (blob.size(), 9u);
    EXPECT_EQ (blob[0], 0x56);
    EXPECT_EQ (blob[1], 0x43);
    EXPECT_EQ (blob[2], 0x32);
    EXPECT_EQ (blob[3], 0x21);
    EXPECT_EQ (readLittleEndian (blob.data() + 4), expectedText.size());
    EXPECT_EQ (blob.size(), expectedText.size() + 9);
    EXPECT_EQ (blobText (blob), expectedText);
    EXPECT_EQ (blob.back(), 0);
    EXPECT_EQ (blob, blobFromText (expectedText));

    // The blob replaces whatever the block held before.
    juce::MemoryBlock used (1000, true);
    used.fillWith (0xFF);
    p.getStateInformation (used);
    EXPECT_EQ (std::vector<uint8_t> (used.begin(), used.end()), blob);
}

TEST (ProcessorState, SaveRestoreSaveGivesTheSameBytes)
{
    MorvAudioProcessor fresh;
    const auto freshBlob = saveState (fresh);
    MorvAudioProcessor fromFresh;
    restoreState (fromFresh, freshBlob);
    EXPECT_EQ (saveState (fromFresh), freshBlob);

    MorvAudioProcessor changed;
    setAllAwayFromDefaults (changed);
    setValue (changed, "input", -3.5f);
    const auto blob = saveState (changed);
    EXPECT_NE (blobText (blob).find ("<PARAM id=\"input\" value=\"-3.5\"/>"), std::string::npos);
    EXPECT_NE (blobText (blob).find ("<PARAMS editorWidth=\"900\">"), std::string::npos);

    MorvAudioProcessor restored;
    restoreState (restored, blob);
    EXPECT_EQ (restored.editorWidth.load(), 900);
    EXPECT_EQ (values (restored), values (changed));
    EXPECT_EQ (saveState (restored), blob);
}

// Blobs that a restore ignores: the processor keeps every parameter and its width.
TEST (ProcessorState, UnusableBlobsChangeNothing)
{
    const auto good = blobFromText (
        xmlDeclaration + "<PARAMS editorWidth=\"700\"><PARAM id=\"grit\" value=\"10.0\"/></PARAMS>");
    auto withLength = [] (std::vector<uint8_t> blob, uint32_t n)
    {
        writeLittleEndian (blob, 4, n);
        return blob;
    };
    auto truncated = good;
    truncated.resize (good.size() / 2);

    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"no bytes", {}},
        {"the 8-byte header alone", std::vector<uint8_t> (good.begin(), good.begin() + 8)},
        {"magic bytes in the other order", blobFromText ("<PARAMS editorWidth=\"700\"/>", 0x56433221u)},
        {"another magic", blobFromText ("<PARAMS editorWidth=\"700\"/>", 0x21324357u)},
        {"n zero", withLength (good, 0)},
        {"n negative", withLength (good, 0xFFFFFFFFu)},
        {"n the most negative", withLength (good, 0x80000000u)},
        {"empty text", blobFromText (std::string (5, '\0'))},
        {"unclosed root element",
         blobFromText ("<PARAMS editorWidth=\"700\"><PARAM id=\"grit\" value=\"10.0\"/>")},
        {"bad syntax", blobFromText ("<PARAMS editorWidth=\"700\" <PARAM/></PARAMS>")},
        {"not XML at all", blobFromText ("editorWidth=700 grit=10")},
        {"declaration only", blobFromText (xmlDeclaration)},
        {"truncated text", truncated},
        {"cut inside a multi-byte character", blobFromText ("<PARAMS editorWidth=\"700\">\xF0\x9F")},
    };

    for (const auto& [name, blob] : cases)
    {
        MorvAudioProcessor p;
        setAllAwayFromDefaults (p);
        const auto before = saveState (p);
        restoreState (p, blob);
        EXPECT_EQ (saveState (p), before) << name;
        EXPECT_EQ (p.editorWidth.load(), 900) << name;
    }
}

struct RestoreCase
{
    const char* name;
    std::string text;
    int width;
    std::map<std::string, float> changed; // every other parameter returns to its default
};

// Readable blobs, restored over a processor whose parameters are all away from
// their defaults: whatever the text does not set returns to its default.
TEST (ProcessorState, RestoreAppliesWhatTheTextHolds)
{
    const RestoreCase cases[] = {
        {"full state", "<PARAMS editorWidth=\"1224\">" + freshParams() + "</PARAMS>", 1224, {}},
        {"root without editorWidth",
         "<PARAMS><PARAM id=\"grit\" value=\"80.0\"/></PARAMS>",
         0,
         {{"grit", 80.0f}}},
        {"root of another tag",
         "<OTHER editorWidth=\"700\"><PARAM id=\"input\" value=\"-3.5\"/></OTHER>",
         700,
         {{"input", -3.5f}}},
        {"no children", "<PARAMS editorWidth=\"640\"/>", 640, {}},
        {"child without value", "<PARAMS editorWidth=\"1000\"><PARAM id=\"grit\"/></PARAMS>", 1000, {}},
        {"out of range",
         "<PARAMS><PARAM id=\"input\" value=\"25\"/><PARAM id=\"grit\" value=\"-4\"/>"
         "<PARAM id=\"warp\" value=\"1000\"/><PARAM id=\"output\" value=\"-40\"/></PARAMS>",
         0,
         {{"input", 18.0f}, {"grit", 0.0f}, {"warp", 100.0f}, {"output", -18.0f}}},
        {"off the grid",
         "<PARAMS><PARAM id=\"input\" value=\"0.3\"/><PARAM id=\"grit\" value=\"49.6\"/>"
         "<PARAM id=\"veil\" value=\"12.5\"/><PARAM id=\"output\" value=\"-0.2\"/></PARAMS>",
         0,
         {{"input", 0.5f}, {"grit", 50.0f}, {"veil", 13.0f}, {"output", 0.0f}}},
        {"not numbers",
         "<PARAMS><PARAM id=\"input\" value=\"abc\"/><PARAM id=\"grit\" value=\"x1\"/>"
         "<PARAM id=\"warp\" value=\"\"/><PARAM id=\"power\" value=\"yes\"/></PARAMS>",
         0,
         {{"input", 0.0f}, {"grit", 0.0f}, {"warp", 0.0f}, {"power", 0.0f}}},
        {"texts the number reader takes for NaN read as 0",
         "<PARAMS><PARAM id=\"input\" value=\"nan\"/><PARAM id=\"grit\" value=\"NaN\"/>"
         "<PARAM id=\"power\" value=\"nan\"/></PARAMS>",
         0,
         {{"input", 0.0f}, {"grit", 0.0f}, {"power", 0.0f}}},
        {"switch from 0.5 upwards",
         "<PARAMS><PARAM id=\"power\" value=\"0.49\"/><PARAM id=\"link\" value=\"0.5\"/></PARAMS>",
         0,
         {{"power", 0.0f}, {"link", 1.0f}}},
        {"the later of two children wins",
         "<PARAMS><PARAM id=\"grit\" value=\"10\"/><PARAM id=\"grit\" value=\"90\"/></PARAMS>",
         0,
         {{"grit", 90.0f}}},
        {"any child tag binds by id",
         "<PARAMS><KNOB id=\"dust\" value=\"66\"/></PARAMS>",
         0,
         {{"dust", 66.0f}}},
        {"unknown ids are kept", "<PARAMS><PARAM id=\"tape\" value=\"3\"/></PARAMS>", 0, {}},
        {"width with trailing letters", "<PARAMS editorWidth=\"1350abc\"/>", 1350, {}},
        {"width of letters only", "<PARAMS editorWidth=\"abc\"/>", 0, {}},
        {"width with white space and sign", "<PARAMS editorWidth=\" \t-20\"/>", -20, {}},
        {"width with a plus sign", "<PARAMS editorWidth=\"+640\"/>", 640, {}},
        {"width with a fraction", "<PARAMS editorWidth=\"1019.9\"/>", 1019, {}},
        {"empty width", "<PARAMS editorWidth=\"\"/>", 0, {}},
    };

    for (const auto& c : cases)
    {
        MorvAudioProcessor p;
        setAllAwayFromDefaults (p);
        restoreState (p, blobFromText (xmlDeclaration + c.text));
        EXPECT_EQ (p.editorWidth.load(), c.width) << c.name;

        auto expected = defaults;
        for (const auto& [id, value] : c.changed)
            expected[id] = value;
        EXPECT_EQ (values (p), expected) << c.name;
        // A full state names "veil" at the raw value it starts with, which it keeps.
        if (c.text.find ("\"veil\" value=\"" + veilStartText()) != std::string::npos)
            expected["veil"] = veilStartValue();
        for (const auto& id : parameterIds)
            EXPECT_EQ (rawValue (p, id), expected[id]) << c.name << ": " << id;
    }
}

namespace
{
std::map<std::string, float> rawValues (MorvAudioProcessor& p)
{
    std::map<std::string, float> result;
    for (const auto& id : parameterIds)
        result[id] = rawValue (p, id);
    return result;
}
} // namespace

// A restore gives the raw values that the state names, whatever the processor
// held before; and what the processor then saves gives them back in a fresh
// one. "veil" starts one single-precision step above 30 on JUCE 8 (exactly 30
// on JUCE 7), which its parameter tree takes for the same value as 30.
TEST (ProcessorState, RestoredValuesDoNotDependOnWhatCameBefore)
{
    const auto veilAt = [] (const std::string& text)
    { return "<PARAMS><PARAM id=\"veil\" value=\"" + text + "\"/></PARAMS>"; };
    const std::pair<std::string, float> states[] = {
        {veilAt ("30.0"), 30.0f},
        {"<PARAMS/>", 30.0f},
        {"<PARAMS><PARAM id=\"veil\"/></PARAMS>", 30.0f},
        {veilAt ("30.00000190734863"), veilStartValue()},
        {veilAt ("30.4"), 30.0f},
        {veilAt ("57"), 57.0f},
        {"<PARAMS>" + freshParams() + "</PARAMS>", veilStartValue()},
        {"<PARAMS>" + freshParams ("30.0") + "</PARAMS>", 30.0f},
    };
    const std::pair<const char*, std::function<void (MorvAudioProcessor&)>> befores[] = {
        {"fresh", [] (MorvAudioProcessor&) {}},
        {"away from the defaults", setAllAwayFromDefaults},
        {"veil set to 30",
         [] (MorvAudioProcessor& p)
         {
             setValue (p, "veil", 60.0f);
             setValue (p, "veil", 30.0f);
         }},
        {"veil restored one step above 30",
         [&] (MorvAudioProcessor& p) { restoreState (p, blobFromText (veilAt ("30.00000190734863"))); }},
    };

    for (const auto& [text, veil] : states)
    {
        const auto blob = blobFromText (xmlDeclaration + text);
        for (const auto& [before, prepare] : befores)
        {
            MorvAudioProcessor p;
            prepare (p);
            restoreState (p, blob);
            const auto restored = rawValues (p);
            EXPECT_EQ (restored.at ("veil"), veil) << text << ", " << before;

            MorvAudioProcessor reference;
            restoreState (reference, blob);
            EXPECT_EQ (restored, rawValues (reference)) << text << ", " << before;

            MorvAudioProcessor reopened;
            restoreState (reopened, saveState (p));
            EXPECT_EQ (rawValues (reopened), restored) << text << ", " << before;
        }
    }
}

// The same for a raw value that moved within a step of the parameter after
// the processor started: a fresh processor's "veil" set to 30 by the host.
TEST (ProcessorState, SavesWhatTheProcessorHolds)
{
    MorvAudioProcessor p;
    setValue (p, "veil", 30.0f);
    MorvAudioProcessor reopened;
    restoreState (reopened, saveState (p));
    EXPECT_EQ (rawValues (reopened), rawValues (p));
}

// A length larger than the bytes present cuts the text to what is there; the
// text ends at the first zero byte.
TEST (ProcessorState, LengthBeyondTheDataReadsWhatIsThere)
{
    auto blob = blobFromText ("<PARAMS editorWidth=\"777\"><PARAM id=\"grit\" value=\"12\"/></PARAMS>");
    writeLittleEndian (blob, 4, 100000);
    blob.push_back ('x'); // after the zero byte, never read as text

    MorvAudioProcessor p;
    restoreState (p, blob);
    EXPECT_EQ (p.editorWidth.load(), 777);
    EXPECT_EQ (rawValue (p, "grit"), 12.0f);
}

// The root tag and attributes of a restored text are kept by later saves;
// "editorWidth" is written in place, and a value that already reads as the
// restored one keeps its text.
TEST (ProcessorState, RestoredRootIsWrittenBack)
{
    MorvAudioProcessor p;
    restoreState (p,
                  blobFromText ("<OTHER a=\"1\" editorWidth=\"700\" b=\"2\"><PARAM id=\"grit\" value=\"80\"/>"
                                "<PARAM id=\"tape\" value=\"3\"/></OTHER>"));
    p.editorWidth = 1000;
    EXPECT_EQ (
        blobText (saveState (p)),
        xmlDeclaration +
            "<OTHER a=\"1\" editorWidth=\"1000\" b=\"2\"><PARAM id=\"grit\" value=\"80\"/>"
            "<PARAM id=\"tape\" value=\"3\"/><PARAM id=\"color\"/><PARAM id=\"dust\"/><PARAM id=\"input\"/>"
            "<PARAM id=\"link\"/><PARAM id=\"output\"/><PARAM id=\"power\"/><PARAM id=\"veil\"/>"
            "<PARAM id=\"warp\"/></OTHER>");
}

// The "grit" 80 blob: into an untouched processor, and into one whose "dust" was 20.
TEST (ProcessorState, PartialBlobThenNextSave)
{
    const auto blob = blobFromText ("<PARAMS><PARAM id=\"grit\" value=\"80.0\"/></PARAMS>");

    MorvAudioProcessor untouched;
    restoreState (untouched, blob);
    auto expected = defaults;
    expected["grit"] = 80.0f;
    EXPECT_EQ (values (untouched), expected);
    EXPECT_EQ (untouched.editorWidth.load(), 0);
    EXPECT_EQ (blobText (saveState (untouched)),
               xmlDeclaration +
                   "<PARAMS editorWidth=\"0\"><PARAM id=\"grit\" value=\"80.0\"/><PARAM id=\"color\"/>"
                   "<PARAM id=\"dust\"/><PARAM id=\"input\"/><PARAM id=\"link\"/><PARAM id=\"output\"/>"
                   "<PARAM id=\"power\"/><PARAM id=\"veil\"/><PARAM id=\"warp\"/></PARAMS>");

    MorvAudioProcessor dusty;
    setValue (dusty, "dust", 20.0f);
    restoreState (dusty, blob);
    EXPECT_EQ (rawValue (dusty, "dust"), 0.0f);
    EXPECT_NE (blobText (saveState (dusty)).find ("<PARAM id=\"dust\" value=\"0.0\"/>"), std::string::npos);
}

namespace
{
// Whether a restore must ignore the blob: too short, another magic, no
// positive length, or no XML element in the text.
bool isIgnored (const std::vector<uint8_t>& blob)
{
    if (blob.size() < 9 || readLittleEndian (blob.data()) != stateMagic)
        return true;
    const auto n = (int32_t) readLittleEndian (blob.data() + 4);
    if (n <= 0)
        return true;
    // Whether the text holds an XML element is the state reader's call (the
    // framework's parser behind guards against the texts it cannot handle).
    return vx::readStateXml (blob.data(), (int) blob.size()) == nullptr;
}

std::vector<uint8_t> mutate (std::vector<uint8_t> blob, std::mt19937& rng)
{
    auto below = [&rng] (std::size_t limit)
    { return std::uniform_int_distribution<std::size_t> (0, limit - 1) (rng); };
    switch (below (7))
    {
        case 0: // truncated
            blob.resize (below (blob.size() + 1));
            break;
        case 1: // bits flipped
            for (std::size_t flips = 1 + below (8); flips > 0; --flips)
                blob[below (blob.size())] ^= (uint8_t) (1u << below (8));
            break;
        case 2: // random bytes, with or without the magic in front
        {
            std::vector<uint8_t> noise (below (200));
            for (auto& b : noise)
                b = (uint8_t) below (256);
            if (below (2) == 0 && noise.size() >= 4)
                writeLittleEndian (noise, 0, stateMagic);
            blob = noise;
            break;
        }
        case 3: // a huge or negative length
            writeLittleEndian (blob, 4, (uint32_t) rng());
            break;
        case 4: // text bytes replaced by arbitrary ones
            for (std::size_t changes = 1 + below (4); changes > 0; --changes)
                blob[8 + below (blob.size() - 8)] = (uint8_t) below (256);
            break;
        case 5: // the text cut off inside a multi-byte character, the length kept
        {
            const auto lead = 8 + below (blob.size() - 8);
            blob[lead] = (uint8_t) (0xC0 + below (64));
            blob.resize (lead + 1 + below (3), 0x80);
            break;
        }
        default: // a slice of the text cut out, the length kept
        {
            const auto from = 8 + below (blob.size() - 8);
            blob.erase (blob.begin() + (long) from,
                        blob.begin() + (long) std::min (blob.size(), from + 1 + below (40)));
            break;
        }
    }
    return blob;
}
} // namespace

// Thousands of damaged blobs: none crashes, every ignored one leaves the state
// exactly as it was, and whatever is accepted leaves every parameter in range
// and on its grid, or at the raw value it starts with.
TEST (ProcessorState, DamagedBlobsAreHarmless)
{
    MorvAudioProcessor source;
    setAllAwayFromDefaults (source);
    setValue (source, "input", -3.5f);
    const auto base = saveState (source);

    std::mt19937 rng (20240607u);
    MorvAudioProcessor p, fresh;
    int ignored = 0;
    for (int round = 0; round < 5000; ++round)
    {
        restoreState (p, base);
        const auto before = saveState (p);
        const auto damaged = mutate (base, rng);

        std::vector<uint8_t> exact (damaged); // a copy of exactly the blob's size, as a host would hand it
        p.setStateInformation (exact.empty() ? nullptr : exact.data(), (int) exact.size());

        if (isIgnored (damaged))
        {
            ++ignored;
            ASSERT_EQ (saveState (p), before) << "round " << round;
            ASSERT_EQ (p.editorWidth.load(), 900) << "round " << round;
        }
        for (const auto& id : parameterIds)
        {
            auto& param = parameter (p, id);
            const float raw = rawValue (p, id);
            ASSERT_TRUE (param.convertFrom0to1 (param.convertTo0to1 (raw)) == raw ||
                         raw == rawValue (fresh, id))
                << "round " << round << ": " << id << " = " << raw;
        }
    }
    EXPECT_GT (ignored, 1000);
    EXPECT_LT (ignored, 4900);
}

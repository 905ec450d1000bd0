// The built VST3 bundle as a host sees it, loaded through the framework's own
// VST3 hosting: the factory and its class records, the parameters with their
// VST3 numbers, latency, processing and state. The bundle's path is the first
// argument; nothing of the plug-in's shared code is linked in.
#include "AudioCompare.h"
#include "EngineTestHelpers.h"
#include "OversampledEngine.h"
#include "StateBlobBytes.h"

#if __has_include(<juce_audio_processors_headless/juce_audio_processors_headless.h>)
#include <juce_audio_processors_headless/juce_audio_processors_headless.h>
#else
#include <juce_audio_processors/juce_audio_processors.h>
#endif

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace morvtest;

namespace
{
// Set by main from the first argument before any test runs, and read once when the suite loads its
// description.
juce::String bundlePath;

// JUCE 8 hosts VST3 in its headless module; JUCE 7 only with its GUI modules.
#if JUCE_MAJOR_VERSION >= 8
using Vst3Host = juce::VST3PluginFormatHeadless;
#else
using Vst3Host = juce::VST3PluginFormat;
#endif

// VST3 parameter numbers: h = 31 h + code point over the ID, modulo 2^32, top bit cleared.
struct HostedParameter
{
    // The parameter ID string, from which the VST3 number is derived.
    const char* id;
    uint32_t number;
    const char* name;
    // Range in the plug-in's own units; setValue normalises against it.
    float start, end;
    float normalisedDefault;
    const char* defaultText;
};

// Rows in host order. The first eight are in the order apply writes them, with power first, and
// link last, which apply never sets. Each normalised default is (default - start) / (end - start):
// warp 35 over 0 to 100 gives 0.35, and input 0 dB over -18 to 18 gives 0.5.
const HostedParameter hostedParameters[] = {
    {"power", 106858757, "Power", 0, 1, 1, "On"},  {"input", 100358090, "Input", -18, 18, 0.5f, "0.0"},
    {"grit", 3181398, "Grit", 0, 100, 0.5f, "50"}, {"warp", 3641992, "Warp", 0, 100, 0.35f, "35"},
    {"dust", 3095218, "Dust", 0, 100, 0, "0"},     {"color", 94842723, "Color", 0, 100, 0.5f, "50"},
    {"veil", 3615762, "Veil", 0, 100, 0.3f, "30"}, {"output", 1141971201, "Output", -18, 18, 0.5f, "0.0"},
    {"link", 3321850, "Link", 0, 1, 0, "Off"},
};

class HostedPlugin : public ::testing::Test
{
protected:
    // Scans the bundle once per suite. The description stays null unless exactly one type is
    // found, and SetUp then fails every test, naming the path.
    static void SetUpTestSuite()
    {
        format = std::make_unique<Vst3Host>();
        juce::OwnedArray<juce::PluginDescription> types;
        format->findAllTypesForFile (types, bundlePath);
        if (types.size() == 1)
            description = std::make_unique<juce::PluginDescription> (*types[0]);
    }

    // The description is released before the format that produced it.
    static void TearDownTestSuite()
    {
        description.reset();
        format.reset();
    }

    void SetUp() override { ASSERT_NE (description, nullptr) << "no plug-in found in " << bundlePath; }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void; every caller asserts on the returned pointer itself.
    static std::unique_ptr<juce::AudioPluginInstance> create (double rate = 44100.0, int block = 512)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (*description, rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // Sets a parameter of the hosted plug-in in its own units; the host passes
    // the change on with the next block.
    static void setValue (juce::AudioPluginInstance& plugin, int index, float value)
    {
        const auto& row = hostedParameters[index];
        // For example, input -3.5 dB becomes (-3.5 + 18) / 36 ≈ 0.4028, and power 0 becomes 0.
        plugin.getParameters()[index]->setValueNotifyingHost ((value - row.start) / (row.end - row.start));
    }

    // Power is written as the inverse of bypassed; the ninth row, link, keeps whatever value it
    // had.
    static void apply (juce::AudioPluginInstance& plugin, const EngineSettings& s)
    {
        const float values[] = {
            s.bypassed ? 0.0f : 1.0f, s.inputDb, s.grit, s.warp, s.dust, s.color, s.veil, s.outputDb};
        for (int i = 0; i < 8; ++i)
            setValue (plugin, i, values[i]);
    }

    static std::unique_ptr<Vst3Host> format;
    static std::unique_ptr<juce::PluginDescription> description;
};

std::unique_ptr<Vst3Host> HostedPlugin::format;
std::unique_ptr<juce::PluginDescription> HostedPlugin::description;

// True only when the fixed-size field has a terminator inside its size and every byte after the
// text is zero. This catches stray bytes left in class records.
bool zeroAfterText (const char* field, std::size_t size)
{
    const auto length = strnlen (field, size);
    return length < size && std::all_of (field + length, field + size, [] (char c) { return c == 0; });
}

// Runs the host's message loop until the condition holds: the plug-in
// announces some changes, such as its latency, asynchronously. The deadline
// only ends the wait for an announcement that never comes.
template <typename Condition>
bool runMessagesUntil (Condition condition)
{
    // The 30 s limit only bounds a wait for an announcement that never arrives; each pass runs the
    // loop for 10 ms.
    const double deadline = juce::Time::getMillisecondCounterHiRes() + 30000.0;
    while (!condition() && juce::Time::getMillisecondCounterHiRes() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // Rechecks at the end, so the caller learns whether the condition held or the deadline ran
    // out.
    return condition();
}

// Reads a VST3 char16 string as UTF-16 into a juce::String for comparison.
juce::String wide (const Steinberg::char16* text)
{
    return juce::String (
        juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}
} // namespace

TEST_F (HostedPlugin, DescriptionSeenByTheHost)
{
    EXPECT_EQ (description->name, "VX Morv");
    EXPECT_EQ (description->manufacturerName, "Studio Varlo");
    EXPECT_EQ (description->version, "1.0.0");
    EXPECT_EQ (description->category, "Fx");
    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_FALSE (description->isInstrument);
#if JUCE_MAJOR_VERSION >= 8
    // JUCE 8 writes a moduleinfo.json into the bundle and its host describes
    // the plug-in from that file alone, which names no channels.
    const int describedChannels = 0;
#else
    const int describedChannels = 2;
#endif
    EXPECT_EQ (description->numInputChannels, describedChannels);
    EXPECT_EQ (description->numOutputChannels, describedChannels);

    // An instance shows its stereo buses either way.
    const auto instance = create();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
}

// The factory read through the VST3 interfaces themselves, from the bundle's
// exported entry points.
TEST_F (HostedPlugin, FactoryAndClassRecords)
{
    // The shared library sits in the bundle's Linux x86-64 folder under the bundle's own base
    // name.
    const auto library = juce::File (bundlePath)
                             .getChildFile ("Contents/x86_64-linux")
                             .getChildFile (juce::File (bundlePath).getFileNameWithoutExtension() + ".so");
    juce::DynamicLibrary module;
    ASSERT_TRUE (module.open (library.getFullPathName())) << library.getFullPathName();

    using EntryFunction = bool (*) (void*);
    using ExitFunction = bool (*)();
    using FactoryFunction = Steinberg::IPluginFactory* (*) ();
    auto entry = reinterpret_cast<EntryFunction> (module.getFunction ("ModuleEntry"));
    auto exit = reinterpret_cast<ExitFunction> (module.getFunction ("ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFunction> (module.getFunction ("GetPluginFactory"));
    ASSERT_NE (entry, nullptr);
    ASSERT_NE (exit, nullptr);
    ASSERT_NE (getFactory, nullptr);
    // The engine's code stays private to the bundle.
    EXPECT_EQ (module.getFunction ("_ZN2vx10MorvEngine7processERN4juce11AudioBufferIfEE"), nullptr);
    // ModuleEntry must succeed before the factory is fetched; ModuleExit is called after every
    // reference has been released.
    ASSERT_TRUE (entry (module.getNativeHandle()));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Studio Varlo");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16);

    // The SDK version text is that of the VST3 SDK that the framework's wrapper
    // is built with: "VST 3.8.0" in JUCE 8.0.12, "VST 3.7.2" in Debian's JUCE 7.0.5.
#if JUCE_MAJOR_VERSION == 8 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 12
    EXPECT_STREQ (kVstVersionString, "VST 3.8.0");
#endif

    ASSERT_EQ (factory->countClasses(), 2);
    // The expected class IDs, compared byte by byte with each record's cid.
    const uint8_t componentId[16] = {0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB,
                                     0x56, 0x72, 0x6C, 0x6F, 0x4D, 0x6F, 0x72, 0x76};
    const uint8_t controllerId[16] = {0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD,
                                      0x56, 0x72, 0x6C, 0x6F, 0x4D, 0x6F, 0x72, 0x76};
    const struct
    {
        const uint8_t* cid;
        const char* category;
    } classes[] = {{componentId, "Audio Module Class"}, {controllerId, "Component Controller Class"}};

    // Each successful query adds a reference, released at the end together with the factory's.
    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, (void**) &factory2),
               Steinberg::kResultOk);
    Steinberg::IPluginFactory3* factory3 = nullptr;
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory3::iid, (void**) &factory3),
               Steinberg::kResultOk);

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (classes[i].category);
        Steinberg::PClassInfo2 info2;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info2), Steinberg::kResultOk);
        EXPECT_EQ (std::memcmp (info2.cid, classes[i].cid, 16), 0);
        EXPECT_EQ (info2.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (info2.category, classes[i].category);
        EXPECT_STREQ (info2.name, "VX Morv");
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_STREQ (info2.subCategories, "Fx");
        EXPECT_STREQ (info2.vendor, "Studio Varlo");
        EXPECT_STREQ (info2.version, "1.0.0");
        EXPECT_STREQ (info2.sdkVersion, kVstVersionString);
        EXPECT_TRUE (zeroAfterText (info2.category, sizeof (info2.category)));
        EXPECT_TRUE (zeroAfterText (info2.name, sizeof (info2.name)));
        EXPECT_TRUE (zeroAfterText (info2.subCategories, sizeof (info2.subCategories)));
        EXPECT_TRUE (zeroAfterText (info2.vendor, sizeof (info2.vendor)));
        EXPECT_TRUE (zeroAfterText (info2.version, sizeof (info2.version)));
        EXPECT_TRUE (zeroAfterText (info2.sdkVersion, sizeof (info2.sdkVersion)));

        // The older class record must agree with the PClassInfo2 record for the same index.
        Steinberg::PClassInfo info1;
        ASSERT_EQ (factory->getClassInfo (i, &info1), Steinberg::kResultOk);
        EXPECT_EQ (std::memcmp (info1.cid, info2.cid, 16), 0);
        EXPECT_STREQ (info1.category, info2.category);
        EXPECT_STREQ (info1.name, info2.name);

        Steinberg::PClassInfoW infoW;
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &infoW), Steinberg::kResultOk);
        EXPECT_EQ (std::memcmp (infoW.cid, info2.cid, 16), 0);
        EXPECT_EQ (wide (infoW.name), "VX Morv");
        EXPECT_EQ (wide (infoW.vendor), "Studio Varlo");
        EXPECT_EQ (wide (infoW.version), "1.0.0");
        EXPECT_EQ (wide (infoW.sdkVersion), kVstVersionString);
        // subCategories stays an 8-bit string even in the Unicode record, hence the plain string
        // comparison.
        EXPECT_STREQ (infoW.subCategories, "Fx");
        EXPECT_EQ (infoW.classFlags, 0u);
    }
    // Index 2 is past the two classes, so the call must fail rather than fill a record.
    EXPECT_NE (factory2->getClassInfo2 (2, nullptr), Steinberg::kResultOk);

    factory3->release();
    factory2->release();
    factory->release();
    EXPECT_TRUE (exit());
}

// The nine parameters in host order, under the VST3 numbers derived from
// their IDs, then the wrapper's own bypass.
TEST_F (HostedPlugin, ParametersAndTheirNumbers)
{
    // Nine parameters of the plug-in's own, plus the bypass that the wrapper appends, make ten.
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);
    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), 10);

    for (int i = 0; i < 9; ++i)
    {
        const auto& row = hostedParameters[i];
        SCOPED_TRACE (row.id);
        // The hosted parameter's ID is its VST3 number written in decimal, which is why the
        // table's numbers are compared as strings.
        auto* param = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), juce::String (row.number));
        EXPECT_EQ (param->getName (100), row.name);
        EXPECT_EQ (param->getDefaultValue(), row.normalisedDefault);
        EXPECT_EQ (param->getValue(), row.normalisedDefault);
        EXPECT_EQ (param->getCurrentValueAsText(), row.defaultText);
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_EQ (param->getLabel(), "");
    }

    auto* bypass = params[9];
    EXPECT_EQ (bypass, plugin->getBypassParameter());
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_EQ (bypass->getValue(), 0.0f);
}

TEST_F (HostedPlugin, LatencyAtEveryRate)
{
    // The part of the latency due to the dry path, per host rate; the oversampler's filter
    // latency, rounded, is added to it.
    const std::pair<double, int> drySharePerRate[] = {{44100.0, 353}, {48000.0, 384}, {88200.0, 706}};
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);
    for (const auto& [rate, dryShare] : drySharePerRate)
    {
        OversampledEngine reference (2, rate, 512);
        const int expected = dryShare + (int) std::lround (reference.filterLatency());
        plugin->prepareToPlay (rate, 512);
        // Latency is announced asynchronously after prepareToPlay, so the message loop runs until
        // the expected value appears.
        runMessagesUntil ([&] { return plugin->getLatencySamples() == expected; });
        EXPECT_EQ (plugin->getLatencySamples(), expected) << rate;
        // Released before the next rate so that each prepareToPlay starts from an unprepared
        // instance.
        plugin->releaseResources();
    }
}

// Only layouts with the same mono or stereo set on input and output are accepted.
TEST_F (HostedPlugin, BusLayoutsOfferedByTheHost)
{
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);
    using Set = juce::AudioChannelSet;
    const struct
    {
        Set in, out;
        bool accepted;
    } cases[] = {{Set::stereo(), Set::stereo(), true},
                 {Set::mono(), Set::mono(), true},
                 {Set::mono(), Set::stereo(), false},
                 {Set::stereo(), Set::mono(), false},
                 {Set::create5point1(), Set::create5point1(), false}};
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = {c.in};
        layout.outputBuses = {c.out};
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " to " << c.out.getDescription();
    }
}

class HostedProcessing : public HostedPlugin, public ::testing::WithParamInterface<int>
{
};

// Blocks through the hosted plug-in equal the engine run between the
// framework's oversampler, with parameter changes passed on by the host.
TEST_P (HostedProcessing, MatchesTheReference)
{
    // Run once with two channels and once with one; the layout is set before preparing.
    const int channels = GetParam();
    const double rate = 48000.0;
    const int maxBlock = 256;
    auto plugin = create (rate, maxBlock);
    ASSERT_NE (plugin, nullptr);
    const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = {set};
    layout.outputBuses = {set};
    ASSERT_TRUE (plugin->setBusesLayout (layout));
    plugin->prepareToPlay (rate, maxBlock);
    OversampledEngine reference (channels, rate, maxBlock);

    const EngineSettings base;
    const EngineSettings strong{false, 6.0f, 85.0f, 70.0f, 45.0f, 20.0f, 75.0f, -4.5f};
    EngineSettings off = strong;
    off.bypassed = true;
    // Block lengths below the maximum (100, 1, 77) and a switch to power-off check that settings
    // reach the plug-in with the block that follows apply, and that the crossfade matches the
    // reference across odd block boundaries.
    const std::pair<int, EngineSettings> steps[] = {{maxBlock, base}, {100, strong},   {maxBlock, strong},
                                                    {1, strong},      {maxBlock, off}, {77, base}};
    juce::MidiBuffer midi;
    // Advanced on every block so that no two blocks carry the same signal.
    uint32_t seed = 11;
    for (const auto& [length, settings] : steps)
    {
        apply (*plugin, settings);
        auto buffer = makeBuffer (channels, testSignal (length, 0.6f, seed++));
        auto expected = buffer;
        plugin->processBlock (buffer, midi);
        reference.process (expected.getArrayOfWritePointers(), channels, length, settings);
        ASSERT_TRUE (sameSamples (buffer, expected)) << "block of " << length;
    }

    // The host's bypass passes the input through undelayed.
    plugin->getBypassParameter()->setValueNotifyingHost (1.0f);
    auto buffer = makeBuffer (channels, testSignal (maxBlock));
    const auto input = buffer;
    plugin->processBlock (buffer, midi);
    EXPECT_TRUE (sameSamples (buffer, input));
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Channels, HostedProcessing, ::testing::Values (2, 1),
                          [] (const auto& testInfo) { return testInfo.param == 1 ? "mono" : "stereo"; });

namespace
{
// The plug-in's own state inside the host's state: the audio component's bytes.
std::vector<uint8_t> componentState (const juce::MemoryBlock& hostState)
{
    // The host state is XML in binary form. Its IComponent child holds the component's bytes in
    // base64; without it the result is empty, and the size check in the caller fails.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};
    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    const auto* data = static_cast<const uint8_t*> (bytes.getData());
    return {data, data + bytes.getSize()};
}
} // namespace

// A state saved through the host carries the plug-in's blob followed by the
// wrapper's trailer, and restores into a second instance.
TEST_F (HostedPlugin, StateSavedAndRestoredThroughTheHost)
{
    auto first = create();
    ASSERT_NE (first, nullptr);
    setValue (*first, 2, 80.0f);
    setValue (*first, 0, 0.0f);
    setValue (*first, 1, -3.5f);
    first->getBypassParameter()->setValueNotifyingHost (1.0f);
    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    const auto component = componentState (saved);
    // Layout: 4 bytes of magic, a 4-byte little-endian length n, n bytes of XML text, one zero
    // byte, then the wrapper's trailer. More than 9 bytes means at least one byte beyond the fixed
    // fields.
    ASSERT_GT (component.size(), 9u);
    EXPECT_EQ (readLittleEndian (component.data()), stateMagic);
    const auto n = readLittleEndian (component.data() + 4);
    // Guarantees that the terminator at offset 8 + n and the trailer that follows lie inside the
    // blob.
    ASSERT_LE (n + 9, component.size());
    const std::string text (component.begin() + 8, component.begin() + 8 + n);
    // rfind with position 0 is a starts-with test: the text must open with the declaration, the
    // PARAMS element with editorWidth 0, and color as the first parameter.
    EXPECT_EQ (
        text.rfind (xmlDeclaration + "<PARAMS editorWidth=\"0\"><PARAM id=\"color\" value=\"50.0\"/>", 0),
        0u);
    EXPECT_NE (text.find ("<PARAM id=\"grit\" value=\"80.0\"/>"), std::string::npos);
    EXPECT_NE (text.find ("<PARAM id=\"input\" value=\"-3.5\"/>"), std::string::npos);
    EXPECT_NE (text.find ("<PARAM id=\"power\" value=\"0.0\"/>"), std::string::npos);
    EXPECT_EQ (component[8 + n], 0);
    const std::string trailer (component.begin() + 9 + n, component.end());
    EXPECT_NE (trailer.find ("JUCEPrivateData"), std::string::npos);

    auto second = create();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto& a = first->getParameters();
    const auto& b = second->getParameters();
    ASSERT_EQ (a.size(), b.size());
    // Compares all ten parameters, the wrapper's bypass included.
    for (int i = 0; i < a.size(); ++i)
        EXPECT_EQ (b[i]->getValue(), a[i]->getValue()) << a[i]->getName (100);
    EXPECT_EQ (second->getBypassParameter()->getValue(), 1.0f);

    juce::MemoryBlock resaved;
    second->getStateInformation (resaved);
    // Saving the restored instance must give byte-identical component state.
    EXPECT_EQ (componentState (resaved), component);
}

int main (int argc, char** argv)
{
    // Sets up the message manager that runMessagesUntil and the hosted instances need.
    juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest (&argc, argv);
    // InitGoogleTest has already removed gtest's own flags, so the bundle path is the first
    // remaining argument; exit code 2 reports a missing path.
    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " <path of the VST3 bundle>\n";
        return 2;
    }
    bundlePath = juce::File (juce::String (argv[1])).getFullPathName();
    return RUN_ALL_TESTS();
}

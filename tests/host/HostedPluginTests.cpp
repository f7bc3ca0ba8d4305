// What a DAW sees of the built Vellodrin.vst3: the module's factory, the plug-in
// description from a scan, and an instance driven through JUCE's VST3 hosting.

#include "tests/support/HostTempoMap.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <cmath>
#include <dlfcn.h>

namespace
{
// Both ways into the module start here: the factory test opens the library inside this bundle
// itself, and the scan hands the bundle to JUCE, so they look at the same build.
const juce::File moduleBundle { juce::String (VELLODRIN_VST3_PATH) };

juce::String describeError (const juce::String& error)
{
    return "could not load " + moduleBundle.getFullPathName() + ": " + error;
}

// Gives null unless the scan finds exactly one type, so a module that lists none or several counts
// as a failure. The array owns what it found and goes away on return, hence the copy.
std::unique_ptr<juce::PluginDescription> scanModule()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, moduleBundle.getFullPathName());

    if (found.size() != 1)
        return {};

    return std::make_unique<juce::PluginDescription> (*found[0]);
}

// Scans again for each instance, so no description is shared between tests. On failure the result
// is null and error holds the reason, which callers print through describeError; playHostedSong's
// caller goes by the error text alone. The rate and block size here are only a first set-up, as
// tests that process audio prepare the plug-in again with their own.
std::unique_ptr<juce::AudioPluginInstance> createHostedInstance (juce::String& error)
{
    auto description = scanModule();

    if (description == nullptr)
    {
        error = "the scan did not find exactly one plug-in";
        return {};
    }

    juce::VST3PluginFormat format;
    return format.createInstanceFromDescription (*description, 48000.0, 512, error);
}

// The processor's own parameters, as the host lists them: display name, the steps
// the host offers (choices, switches and ints have steps; the two knobs are
// continuous), and the texts it shows at the default value and at both ends of the range.
struct ExpectedParameter
{
    const char* name;
    int steps;
    const char* defaultText;
    const char* lowestText;
    const char* highestText;
};

// A marker and not a real count: the parameter test turns it into JUCE's default number of steps
// before comparing, because that is what a parameter without steps reports.
constexpr int continuous = 0;

// The order of the rows matters: row i is compared with the host's parameter i, so a parameter
// inserted or moved in the processor must be inserted or moved here too. The texts are compared
// exactly, including the two decimals of the continuous ones.
const ExpectedParameter expectedParameters[] = {
    { "Mode",                2,          "Chord Presets",        "Live Scale",           "Chord Presets" },
    { "Key",                 12,         "C",                    "C",                    "B" },
    { "Scale",               27,         "Pop / Bright (Major)", "Pop / Bright (Major)", "Gospel Blues (Maj Blues)" },
    { "Chord Type",          10,         "Stacked 3rds",         "Stacked 3rds",         "Augmented" },
    { "Chord Notes",         8,          "4",                    "3",                    "10" },
    { "Inversion",           4,          "0",                    "0",                    "3" },
    { "Auto Harmonize",      2,          "Off",                  "Off",                  "On" },
    { "Chord Octave Offset", 9,          "1",                    "-4",                   "4" },
    { "Note Octave Offset",  9,          "0",                    "-4",                   "4" },
    { "Voicing",             3,          "Close",                "Close",                "Spread" },
    { "Smart Scale",         2,          "Scale Snap",           "Scale Snap",           "Chord Tones" },
    { "Scale Snap On",       2,          "On",                   "Off",                  "On" },
    { "Humanize",            continuous, "0.00",                 "0.00",                 "1.00" },
    { "Strum",               continuous, "0.00",                 "0.00",                 "1.00" },
    { "Arp On",              2,          "Off",                  "Off",                  "On" },
    { "Arp Direction",       4,          "Up",                   "Up",                   "Random" },
    { "Arp Rate",            4,          "1/16",                 "1/8",                  "1/32" },
    { "Arp Octaves",         3,          "1",                    "1",                    "3" },
    { "Arp Latch",           2,          "Off",                  "Off",                  "On" },
    { "Sequencer On",        2,          "Off",                  "Off",                  "On" },
    { "Seq Pattern",         8,          "Straight 8s",          "Straight 8s",          "Pulse 16s" },
    { "Seq Rate",            2,          "1/16",                 "1/8",                  "1/16" },
    { "Orbit On",            2,          "Off",                  "Off",                  "On" },
    { "Orbit Speed",         3,          "1x",                   "1/2x",                 "2x" },
};

// Also the index at which the wrapper's bypass switch is expected, since it follows directly after
// the processor's own parameters.
constexpr int numOwnParameters = (int) std::size (expectedParameters);

// Compares the display name, not an ID, and returns the first match. The result is null for an
// unknown name, so callers that use it at once depend on the name being spelled as in
// expectedParameters.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (128) == name)
            return parameter;

    return nullptr;
}

// Takes the 0 to 1 value a host works with. For a parameter with n steps, step k is k / (n - 1):
// key D is the third of twelve, so 2 / 11. The gesture calls frame the change as a host does when
// a user moves a control.
void setByHost (juce::AudioProcessorParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

// Lets the hosted module's asynchronous updates and timers run, as a DAW's message
// loop would between calls.
void pumpMessages (int milliseconds)
{
    // Has to run on the message thread. The time is how long to wait and no proof that the work is
    // done, so callers choose it generously.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

// The host side keeps the module's component state base64-encoded under "IComponent";
// JUCE's wrapper writes the processor's own state first and appends its private data.
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;

    // Data that is not JUCE's binary XML, or has no such child, leaves the block empty. Callers
    // therefore check the content before comparing, as two empty blocks would be equal.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());

    return component;
}

bool beginsWith (const juce::MemoryBlock& block, const char* prefix)
{
    const auto length = std::strlen (prefix);
    // The size is tested first, so a block shorter than the prefix gives false without reading
    // past its end.
    return block.getSize() >= length && std::memcmp (block.getData(), prefix, length) == 0;
}

juce::String describeEvents (const juce::MidiBuffer& midi)
{
    juce::StringArray lines;

    // A MidiBuffer is walked in time order, so comparing this one string checks the events, their
    // positions and their order together. An empty buffer gives an empty string, which is how a
    // test can ask for silence.
    for (const auto metadata : midi)
        lines.add (juce::String (metadata.samplePosition) + ": " + metadata.getMessage().getDescription());

    return lines.joinIntoString ("; ");
}
} // namespace

//==============================================================================
// The module's factory, read the way a VST3 host reads it before any JUCE layer.
TEST (HostModuleFactory, AdvertisesOneInstrumentComponentAndItsController)
{
    // The folder name is the VST3 bundle layout for 64-bit Intel Linux, so this test is bound to
    // that platform.
    const auto library = moduleBundle.getChildFile ("Contents/x86_64-linux/Vellodrin.so");
    ASSERT_TRUE (library.existsAsFile()) << library.getFullPathName();

    // RTLD_NOW resolves every symbol at once, so a missing one fails here with dlerror's text and
    // not at some later call. RTLD_LOCAL keeps the module's symbols out of the lookup for other
    // libraries.
    auto* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    using EntryFn = bool (*) (void*);
    using ExitFn = bool (*)();
    using FactoryFn = Steinberg::IPluginFactory* (*)();
    auto moduleEntry = reinterpret_cast<EntryFn> (dlsym (handle, "ModuleEntry"));
    auto moduleExit = reinterpret_cast<ExitFn> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFn> (dlsym (handle, "GetPluginFactory"));
    ASSERT_NE (moduleEntry, nullptr);
    ASSERT_NE (moduleExit, nullptr);
    ASSERT_NE (getFactory, nullptr);
    // The VST3 entry call on Linux takes the library's handle and must come before the factory is
    // asked for; moduleExit is its counterpart at the end.
    ASSERT_TRUE (moduleEntry (handle));

    {
        // The inner scope makes the smart pointers let go of the factory before moduleExit and
        // dlclose, since a release after that would call into unloaded code. The false means the
        // reference that GetPluginFactory returned is taken over and not counted a second time.
        Steinberg::IPtr<Steinberg::IPluginFactory> factory (getFactory(), false);
        ASSERT_NE (factory, nullptr);

        Steinberg::PFactoryInfo info {};
        ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
        EXPECT_STREQ (info.vendor, "Kestrune");
        EXPECT_STREQ (info.url, "");
        EXPECT_STREQ (info.email, "");

        ASSERT_EQ (factory->countClasses(), 2);

        // Vendor, version and sub-categories belong to the second version of the class info, so
        // the module has to offer this newer interface as well. The pointer stays null if it does
        // not.
        Steinberg::FUnknownPtr<Steinberg::IPluginFactory2> factory2 (factory);
        ASSERT_TRUE (factory2);

        std::vector<std::string> categories;

        for (Steinberg::int32 i = 0; i < 2; ++i)
        {
            Steinberg::PClassInfo2 classInfo {};
            ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), Steinberg::kResultOk);
            // Collected in factory order and compared after the loop, because the category is the
            // one text here that differs between the two classes.
            categories.emplace_back (classInfo.category);

            SCOPED_TRACE (classInfo.category);
            EXPECT_STREQ (classInfo.name, "Vellodrin");
            EXPECT_STREQ (classInfo.vendor, "Kestrune");
            EXPECT_STREQ (classInfo.version, "1.2.2");
            EXPECT_STREQ (classInfo.subCategories, "Instrument|Synth");
            EXPECT_EQ (classInfo.cardinality, Steinberg::PClassInfo::kManyInstances);
            // An identifier has 16 bytes and only the last eight are compared; the first eight are
            // not, as they have to tell the component from its controller.
            EXPECT_EQ (std::memcmp (classInfo.cid + 8, "KstnVldr", 8), 0)
                << "the class identifier ends in the manufacturer and plug-in codes";
        }

        EXPECT_EQ (categories, (std::vector<std::string> { "Audio Module Class", "Component Controller Class" }));
    }

    EXPECT_TRUE (moduleExit());
    dlclose (handle);
}

//==============================================================================
TEST (HostScan, DescribesAStereoInstrumentWithTheProductMetadata)
{
    // Asked before the scan, so that a bundle which was not built is reported by its path and not
    // as a scan that found nothing.
    ASSERT_TRUE (moduleBundle.isDirectory()) << moduleBundle.getFullPathName();

    const auto description = scanModule();
    ASSERT_NE (description, nullptr) << "the scan did not find exactly one plug-in";

    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_EQ (description->name, "Vellodrin");
    EXPECT_EQ (description->manufacturerName, "Kestrune");
    EXPECT_EQ (description->version, "1.2.2");
    EXPECT_EQ (description->category, "Instrument|Synth");
    EXPECT_TRUE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 0);
    EXPECT_EQ (description->numOutputChannels, 2);
}

//==============================================================================
class HostedVellodrin : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use plugin
    // without checking it. TearDown still runs, which is why it does check for null.
    void SetUp() override
    {
        juce::String error;
        plugin = createHostedInstance (error);
        ASSERT_NE (plugin, nullptr) << describeError (error);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();

        plugin = nullptr;
    }

    // One block through the hosted module; returns the MIDI it handed back.
    juce::MidiBuffer process (juce::AudioPluginInstance& instance, const juce::MidiBuffer& input, int numSamples = 512)
    {
        // Two channels match the stereo output. The input is copied because processBlock replaces
        // the buffer's events with its output, and the caller's buffer is const. The block must
        // not be longer than the size given to prepareToPlay.
        juce::AudioBuffer<float> audio (2, numSamples);
        audio.clear();
        juce::MidiBuffer midi (input);
        instance.processBlock (audio, midi);
        return midi;
    }

    // GoogleTest builds a new fixture for each test, so every test starts from a fresh instance
    // with default values and nothing held.
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (HostedVellodrin, HasNoAudioInputAndOneStereoOutputAndTakesAndGivesMidi)
{
    EXPECT_EQ (plugin->getName(), "Vellodrin");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
    EXPECT_FALSE (plugin->isMidiEffect());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);

    EXPECT_EQ (plugin->getBusCount (true), 0);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (plugin->getBus (false, 0)->isEnabled());

    // Mono or stereo is offered to the host; anything wider is refused.
    juce::AudioProcessor::BusesLayout mono, wide;
    // Neither layout has an input bus, just like the plug-in, so the width of the output is all
    // that decides the answer.
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    wide.outputBuses.add (juce::AudioChannelSet::create5point1());
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (mono));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (wide));
}

TEST_F (HostedVellodrin, ListsTheTwentyFourParametersFirstInOrderWithTheirDefaults)
{
    const auto& parameters = plugin->getParameters();
    // Stops the test before the loop could index past the end of a list that is too short.
    ASSERT_GE (parameters.size(), numOwnParameters);

    for (int i = 0; i < numOwnParameters; ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* parameter = parameters[i];
        SCOPED_TRACE (juce::String (i) + " " + expected.name);

        EXPECT_EQ (parameter->getName (128), expected.name);
        // Holds only because nothing has touched the fresh instance: the current value is still
        // the default one.
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText);
        EXPECT_EQ (parameter->getText (0.0f, 128), expected.lowestText);
        EXPECT_EQ (parameter->getText (1.0f, 128), expected.highestText);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_EQ (parameter->getNumSteps(),
                   expected.steps == continuous ? juce::AudioProcessor::getDefaultNumParameterSteps() : expected.steps);
    }

    // What JUCE's wrapper adds after them: its own bypass switch, and no program
    // parameter, since there is one program. Its MIDI controller stand-ins (if any)
    // are not automatable.
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // Pins the place as well as the presence: after 24 own parameters the switch has index 24, and
    // the loop below starts at 25.
    EXPECT_EQ (parameters.indexOf (bypass), numOwnParameters);
    EXPECT_EQ (bypass->getName (128), "Bypass");

    for (int i = numOwnParameters + 1; i < parameters.size(); ++i)
    {
        SCOPED_TRACE (parameters[i]->getName (128));
        EXPECT_FALSE (parameters[i]->isAutomatable());
        EXPECT_NE (parameters[i]->getName (128), "Program");
    }
}

// JUCE's int parameters are not discrete by themselves; the host then showed them as
// 0..1 ranges and interpolated their automation between the steps.
TEST_F (HostedVellodrin, IntParametersNoLongerReachTheHostAsContinuousRanges)
{
    // Both ends of a range count as steps: 3 to 10 makes 8, 0 to 3 makes 4, -4 to 4 makes 9 and 1
    // to 3 makes 3.
    const std::pair<const char*, int> ints[] = {
        { "Chord Notes", 8 }, { "Inversion", 4 }, { "Chord Octave Offset", 9 }, { "Note Octave Offset", 9 }, { "Arp Octaves", 3 },
    };

    for (const auto& [name, steps] : ints)
    {
        SCOPED_TRACE (name);
        auto* parameter = findParameter (*plugin, name);
        ASSERT_NE (parameter, nullptr);
        // Checked apart from the step count, because a host can be told the right number of steps
        // and still treat the parameter as a smooth range.
        EXPECT_TRUE (parameter->isDiscrete());
        EXPECT_EQ (parameter->getNumSteps(), steps);
    }
}

TEST_F (HostedVellodrin, HostValuesSnapToTheParameterGrid)
{
    auto* humanize = findParameter (*plugin, "Humanize");
    auto* key = findParameter (*plugin, "Key");
    ASSERT_NE (humanize, nullptr);
    ASSERT_NE (key, nullptr);

    setByHost (*humanize, 0.333f);
    setByHost (*key, 2.0f / 11.0f);

    // Read without running the message loop, so the text has to follow the host's value at once.
    // 0.333 must show as 0.33, and 2 / 11 as the third key after C and C sharp.
    EXPECT_EQ (humanize->getCurrentValueAsText(), "0.33");
    EXPECT_EQ (key->getCurrentValueAsText(), "D");
}

TEST_F (HostedVellodrin, PassesLowNotesAndControllersThroughABlock)
{
    // The channel counts, rate and block size are set before prepareToPlay, and a block may only
    // be processed after it.
    plugin->setPlayConfigDetails (0, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);

    // In the default "Chord Presets" mode a note below 48 is not a pad key and
    // goes through as it came; a plain controller does too.
    juce::MidiBuffer input;
    input.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 100);
    input.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 200);
    input.addEvent (juce::MidiMessage::noteOff (1, 40, (juce::uint8) 0), 300);

    const auto output = process (*plugin, input);

    // The checks inside the loop run only for events that are there. Without these flags a block
    // that came back empty would pass.
    bool sawNoteOn = false, sawNoteOff = false, sawController = false;

    for (const auto metadata : output)
    {
        const auto message = metadata.getMessage();

        if (message.isNoteOn() && message.getNoteNumber() == 40)
        {
            sawNoteOn = true;
            EXPECT_EQ (metadata.samplePosition, 100);
            EXPECT_EQ (message.getChannel(), 1);
            EXPECT_EQ (message.getVelocity(), 100);
        }
        else if (message.isNoteOff() && message.getNoteNumber() == 40)
        {
            sawNoteOff = true;
            EXPECT_EQ (metadata.samplePosition, 300);
        }
        else if (message.isControllerOfType (7))
        {
            // JUCE's VST3 host hands controllers to the module as parameter changes
            // and they come back at the block start, so only the value is checked.
            sawController = true;
            EXPECT_EQ (message.getControllerValue(), 90);
            EXPECT_EQ (message.getChannel(), 1);
        }
    }

    EXPECT_TRUE (sawNoteOn) << describeEvents (output);
    EXPECT_TRUE (sawNoteOff) << describeEvents (output);
    EXPECT_TRUE (sawController) << describeEvents (output);
}

// The host's setActive (false) and (true), which JUCE's hosting sends for
// releaseResources and prepareToPlay, used to leave the held chord sounding for good.
TEST_F (HostedVellodrin, SwitchingOffAndOnNoLongerLeavesTheHeldChordHanging)
{
    plugin->setPlayConfigDetails (0, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);

    // Key 48 plays pad 0 of the first factory preset, a Cmaj9; 40 passes through.
    juce::MidiBuffer press;
    press.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 100);
    press.addEvent (juce::MidiMessage::noteOn (2, 40, (juce::uint8) 100), 120);
    const auto pressed = process (*plugin, press);
    // JUCE's descriptions call note 60 C3, so key 48 reads C2 and 40 reads E1. The whole chord
    // sits on the key's own sample, and the passed note keeps its sample 120 and channel 2.
    EXPECT_EQ (describeEvents (pressed),
               "100: Note on C2 Velocity 100 Channel 1; 100: Note on E2 Velocity 100 Channel 1; "
               "100: Note on G2 Velocity 100 Channel 1; 100: Note on B2 Velocity 100 Channel 1; "
               "100: Note on D3 Velocity 100 Channel 1; 120: Note on E1 Velocity 100 Channel 2");

    // The second round switches off and on again with no block in between. The note-offs still
    // waiting from the first round have to survive that, and must not be sent twice.
    for (int round = 0; round < 2; ++round)
    {
        plugin->releaseResources();
        plugin->prepareToPlay (48000.0, 512);
    }

    // What sounded ends at the first sample of the next block, ahead of its own notes.
    juce::MidiBuffer next;
    // Placed on sample 0 on purpose: it shares its sample with the note-offs, so the string below
    // also proves that they come first.
    next.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 90), 0);
    const auto resumed = process (*plugin, next);
    EXPECT_EQ (describeEvents (resumed),
               "0: Note off C2 Velocity 0 Channel 1; 0: Note off E2 Velocity 0 Channel 1; "
               "0: Note off G2 Velocity 0 Channel 1; 0: Note off B2 Velocity 0 Channel 1; "
               "0: Note off D3 Velocity 0 Channel 1; 0: Note off E1 Velocity 0 Channel 2; "
               "0: Note on C1 Velocity 90 Channel 1");

    // The keys held across the switch let go: their own note-offs pass, a second one
    // harmless where a swallowed one would hang; nothing of the chord comes again.
    juce::MidiBuffer release;
    release.addEvent (juce::MidiMessage::noteOff (1, 48), 50);
    release.addEvent (juce::MidiMessage::noteOff (2, 40), 60);
    release.addEvent (juce::MidiMessage::noteOff (1, 36), 70);
    EXPECT_EQ (describeEvents (process (*plugin, release)),
               "50: Note off C2 Velocity 0 Channel 1; 60: Note off E1 Velocity 0 Channel 2; "
               "70: Note off C1 Velocity 0 Channel 1");
    // An empty block afterwards shows that nothing was put off and no chord note follows late.
    EXPECT_EQ (describeEvents (process (*plugin, {})), "");
}

TEST_F (HostedVellodrin, StateRoundTripsToASecondInstanceByteForByte)
{
    setByHost (*findParameter (*plugin, "Key"), 2.0f / 11.0f);
    setByHost (*findParameter (*plugin, "Humanize"), 0.5f);
    // Lets whatever the two changes have posted run before the state is read, so that the saved
    // bytes are settled.
    pumpMessages (100);

    const auto saved = stateOf (*plugin);
    ASSERT_TRUE (beginsWith (saved, "VC2!")) << "the host's own wrapper of the module state";

    // Inside: the processor's binary XML, whose tree is "Vellodrin" with its pads and planets.
    const auto component = componentStateOf (saved);
    // The same four characters open both layers, because the host's wrapper and the processor each
    // use JUCE's binary XML. That format stores its own length, so the private data appended after
    // it stays out of the parsed tree.
    ASSERT_TRUE (beginsWith (component, "VC2!"));
    auto tree = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    ASSERT_NE (tree, nullptr);
    EXPECT_EQ (tree->getTagName(), "Vellodrin");

    auto* slots = tree->getChildByName ("SLOTS");
    auto* planets = tree->getChildByName ("PLANETS");
    ASSERT_NE (slots, nullptr);
    ASSERT_NE (planets, nullptr);
    EXPECT_EQ (slots->getNumChildElements(), 7);
    EXPECT_EQ (planets->getNumChildElements(), 8);

    juce::String error;
    // Starts from the defaults while the first instance is still alive. D and 0.50 differ from
    // those defaults, so they can only come from the restored state.
    auto second = createHostedInstance (error);
    ASSERT_NE (second, nullptr) << describeError (error);

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages (200); // the restore reloads pads and planets asynchronously

    EXPECT_EQ (findParameter (*second, "Key")->getCurrentValueAsText(), "D");
    EXPECT_EQ (findParameter (*second, "Humanize")->getCurrentValueAsText(), "0.50");

    const auto restored = stateOf (*second);
    // Compared from the inside out: if only the second check fails, the module's state is intact
    // and the difference lies in what is wrapped around it.
    EXPECT_EQ (componentStateOf (restored), component) << "the module's own state comes back unchanged";
    EXPECT_EQ (restored, saved) << "the host stores the same bytes for both instances";
}

//==============================================================================
namespace
{
// A host playing from beat 0 at 120 bpm. It counts its position exactly and hands it
// out either exactly or rounded to whole 1/1920 beats, as some DAWs do.
class TransportPlayHead final : public juce::AudioPlayHead
{
public:
    explicit TransportPlayHead (bool roundsPosition) : rounds (roundsPosition) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        // The sample time stays exact in both modes, as does the tempo; only the beat position is
        // rounded below.
        info.setTimeInSamples (samples);
        info.setBpm (bpm);
        info.setIsPlaying (true);
        // At 120 bpm 1/1920 of a beat is 12.5 samples, so rounding moves the position by up to
        // 6.25. After one 1024-sample block, 81.92 units become 82, which is sample 1025: one too
        // late.
        info.setPpqPosition (rounds ? std::round (ppq * 1920.0) / 1920.0 : ppq);
        return info;
    }

    void moveOn (int numSamples, double sampleRate)
    {
        samples += numSamples;
        // The rate is a double, so the division keeps its fraction: 1024 / 48000 * 120 / 60 is
        // about 0.0427 beats. The rounded value is never fed back, so the errors do not add up.
        ppq += numSamples / sampleRate * bpm / 60.0;
    }

private:
    const bool rounds;
    const double bpm = 120.0;
    juce::int64 samples = 0;
    double ppq = 0.0;
};

struct HostedGenerator
{
    const char* what;
    const char* parameter;  // the switch that turns it on, nullptr for none
    bool blackKeys;         // phrases: black keys over the held chord
};

// Ten beats in 1024-sample blocks at 48 kHz: pad key 48 held from beat 0.3, and for the
// phrases black keys over it. Returns each note event as "sample: message".
std::vector<juce::String> playHostedSong (const HostedGenerator& generator, bool roundsPosition, juce::String& error)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 1024;
    // Follows from the rate and the play head's 120 bpm, 48000 * 60 / 120, and has to change with
    // either of them.
    constexpr double samplesPerBeat = 24000.0;

    std::vector<juce::String> notes;
    auto plugin = createHostedInstance (error);
    if (plugin == nullptr)
        return notes;

    // The plug-in is given only the address, so this object must stay alive for as long as blocks
    // are processed.
    TransportPlayHead head (roundsPosition);
    plugin->setPlayHead (&head);
    plugin->setPlayConfigDetails (0, 2, rate, blockSize);
    plugin->prepareToPlay (rate, blockSize);

    if (generator.parameter != nullptr)
        setByHost (*findParameter (*plugin, generator.parameter), 1.0f);
    setByHost (*findParameter (*plugin, "Orbit Speed"), 1.0f);  // 2x, the busiest

    // Beat 0.3 is sample 7200, off any step, in the block that starts at 7168. No note-off is
    // listed, so the pad stays held to the end of the song.
    std::vector<std::pair<juce::int64, juce::MidiMessage>> keys { { 7200, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) } };
    if (generator.blackKeys)
        for (const double beat : { 1.1, 3.9, 6.6 })
        {
            // Each black key is held for 1.4 beats and let go before the next one: the first from
            // sample 26400 to 60000, the last until about beat 8. All of it ends within the ten
            // beats.
            keys.push_back ({ (juce::int64) (beat * samplesPerBeat), juce::MidiMessage::noteOn (1, 61, (juce::uint8) 90) });
            keys.push_back ({ (juce::int64) ((beat + 1.4) * samplesPerBeat), juce::MidiMessage::noteOff (1, 61) });
        }

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 start = 0; start < (juce::int64) (10 * samplesPerBeat); start += blockSize)
    {
        // The same buffer brings the keys in and the generated notes out, so the last block's
        // output must be gone before new keys are added.
        midi.clear();
        // The end of the block is excluded, so a key on a block boundary goes into the later block
        // only. Positions in the buffer count from the block's start.
        for (const auto& [time, message] : keys)
            if (time >= start && time < start + blockSize)
                midi.addEvent (message, (int) (time - start));

        audio.clear();
        plugin->processBlock (audio, midi);
        // Moves only after the block, since the plug-in asks for the position during processBlock
        // and must get that of the block's first sample.
        head.moveOn (blockSize, rate);

        // Adding the block's start gives song samples, so two runs can be compared line by line.
        // Events other than notes are left out.
        for (const auto metadata : midi)
            if (metadata.getMessage().isNoteOnOrOff())
                notes.push_back (juce::String (start + metadata.samplePosition) + ": " + metadata.getMessage().getDescription());
    }

    plugin->releaseResources();
    return notes;
}
} // namespace

// A host that rounds its song position made the generated notes land a few samples
// off the beat, to and fro from block to block.
TEST (HostedSongPosition, RoundedPositionPlacesEveryGeneratedNoteOnTheSampleOfAnExactOne)
{
    const HostedGenerator generators[] = {
        { "arpeggiator", "Arp On", false },
        { "sequencer", "Sequencer On", false },
        { "orbit", "Orbit On", false },
        { "phrases", nullptr, true },
    };

    for (const auto& generator : generators)
    {
        SCOPED_TRACE (generator.what);
        juce::String error;
        // Each run creates its own instance, so nothing carries over and the rounding is the only
        // difference between the two.
        const auto exact = playHostedSong (generator, false, error);
        ASSERT_TRUE (error.isEmpty()) << describeError (error);
        const auto rounded = playHostedSong (generator, true, error);
        ASSERT_TRUE (error.isEmpty()) << describeError (error);

        // Keeps the comparison from passing on two empty lists.
        EXPECT_GT (exact.size(), 20u);

        size_t i = 0;
        // Stops at the first event that differs. Both lists must be used up for a pass, so a run
        // that merely ends early fails too, and the message shows "none" for the missing side.
        while (i < rounded.size() && i < exact.size() && rounded[i] == exact[i])
            ++i;
        EXPECT_TRUE (i == rounded.size() && i == exact.size())
            << "note event " << i << ": " << (i < rounded.size() ? rounded[i] : "none") << " instead of "
            << (i < exact.size() ? exact[i] : "none");
    }
}

//==============================================================================
namespace
{
// A host with a tempo map: at each block it reports the song's position (exact or
// rounded to whole 1/1920 beats) and what its tempo field says.
class TempoMapPlayHead final : public juce::AudioPlayHead
{
public:
    // Keeps a reference to the song, so the song must outlive the play head.
    TempoMapPlayHead (const vtest::HostSong& s, bool roundsPosition) : song (s), rounds (roundsPosition) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        // The position is worked out anew from the sample count for each block and not added up,
        // so it follows the song through tempo changes and jumps alike.
        const double t = (double) samples / vtest::hostSongRate;
        const double ppq = song.position (t);
        PositionInfo info;
        info.setTimeInSamples (samples);
        // Comes from a separate function of the song, so the tempo reported may disagree with how
        // fast the position really moves.
        info.setBpm (song.tempoField (t));
        info.setIsPlaying (true);
        info.setPpqPosition (rounds ? std::round (ppq * 1920.0) / 1920.0 : ppq);
        return info;
    }

    // Public because the test's loop moves it on itself and also uses it as the start of the
    // current block.
    juce::int64 samples = 0;

private:
    const vtest::HostSong& song;
    const bool rounds;
};
} // namespace

// Tempo ramps reported with their start tempo and locates to unsnapped positions left
// the arpeggio off the host's grid for good, and lost steps.
TEST (HostedSongPosition, ArpeggioStaysOnTheHostsGridThroughAFrozenRampAndAnUnsnappedLocate)
{
    struct Case
    {
        const vtest::HostSong& song;
        int blockSize;
        bool rounded;
    };
    // The songs are picked by their place in hostSongs, so reordering that table changes what is
    // tested here. The 256-sample case asks for the position four times as often as the
    // 1024-sample ones.
    const Case cases[] = {
        { vtest::hostSongs[1], 1024, false },
        { vtest::hostSongs[1], 256, true },
        { vtest::hostSongs[1], 1024, true },
        { vtest::hostSongs[3], 1024, false },
        { vtest::hostSongs[3], 1024, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.song.what) + ", " + juce::String (c.blockSize) + "-sample blocks" + (c.rounded ? ", rounded" : ", exact"));
        juce::String error;
        auto plugin = createHostedInstance (error);
        ASSERT_NE (plugin, nullptr) << describeError (error);

        TempoMapPlayHead head (c.song, c.rounded);
        plugin->setPlayHead (&head);
        plugin->setPlayConfigDetails (0, 2, vtest::hostSongRate, c.blockSize);
        plugin->prepareToPlay (vtest::hostSongRate, c.blockSize);
        setByHost (*findParameter (*plugin, "Arp On"), 1.0f);

        // Falls in the second 1024-sample block at offset 976, or in the eighth 256-sample block
        // at offset 208.
        constexpr juce::int64 keyAt = 2000;
        juce::AudioBuffer<float> audio (2, c.blockSize);
        juce::MidiBuffer midi;
        std::vector<std::int64_t> steps;
        double worst = 0.0;

        for (; (double) head.samples < c.song.seconds * vtest::hostSongRate; head.samples += c.blockSize)
        {
            midi.clear();
            if (keyAt >= head.samples && keyAt < head.samples + c.blockSize)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), (int) (keyAt - head.samples));

            audio.clear();
            plugin->processBlock (audio, midi);

            for (const auto metadata : midi)
            {
                const auto time = head.samples + metadata.samplePosition;
                // A note on the key's own sample is placed by the key and not by the grid, so
                // counting starts with the ones after it.
                if (! metadata.getMessage().isNoteOn() || time <= keyAt)
                    continue;

                // A grid of 0.25 beats is the sixteenth note that Arp Rate has by default; the
                // test leaves that parameter alone and relies on it.
                const auto place = vtest::placeOnGrid (c.song, 0.25, time);
                steps.push_back (place.step);
                const double t = (double) time / vtest::hostSongRate;
                // The distance counts only inside the song's own window, while the step numbers
                // above are gathered over the whole song.
                if (t >= c.song.checkFrom && t < c.song.checkTo)
                    worst = std::max (worst, std::abs (place.samplesOff));
            }
        }
        plugin->releaseResources();

        // Rounded positions have a limit of their own, taken from the song like the exact one.
        EXPECT_LE (worst, c.rounded ? c.song.roundedSamples : c.song.exactSamples);
        // Comes before the step check, so that a silent or nearly silent arpeggio cannot pass for
        // one that missed nothing.
        ASSERT_GT (steps.size(), 20u);
        // Passed to the check so that the failure message can name the two neighbouring steps at
        // which the sequence breaks.
        std::int64_t before = 0, after = 0;
        EXPECT_TRUE (vtest::everyStepOnce (c.song, steps.data(), steps.size(), before, after)) << "step " << before << " then " << after;
    }
}

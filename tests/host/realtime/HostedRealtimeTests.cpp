// The built Vellodrin.vst3 loaded through JUCE's VST3 hosting, its process() called
// as a DAW's audio thread calls it: inside RealtimeSanitizer's real-time context, with
// event and parameter lists of fixed capacity that neither allocate nor lock. The
// sanitizer's interceptors see every allocation, lock and blocking call of the module,
// JUCE's VST3 wrapper in it included; run-hosted-realtime.sh runs this program with the
// suppressions for the two locks that wrapper takes on every block.

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();

namespace
{
using namespace Steinberg;

juce::File moduleBundle()
{
    const char* path = std::getenv ("VELLODRIN_VST3");
    return juce::File (juce::String (path != nullptr ? path : ""));
}

// The host's objects live for the whole test: no reference counting.
template <typename Interface>
class HostObject : public Interface
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (std::memcmp (iid, Interface::iid, sizeof (TUID)) == 0 || std::memcmp (iid, FUnknown::iid, sizeof (TUID)) == 0)
        {
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

class EventList final : public HostObject<Vst::IEventList>
{
public:
    static constexpr int capacity = 8192;

    int32 PLUGIN_API getEventCount() override { return count; }

    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= count)
            return kResultFalse;
        e = events[index];
        return kResultOk;
    }

    tresult PLUGIN_API addEvent (Vst::Event& e) override
    {
        if (count >= capacity)
        {
            overflowed = true;
            return kResultFalse;
        }
        events[count++] = e;
        return kResultOk;
    }

    void clear() { count = 0; }

    void polyPressure (int offset, int channel, int pitch, float pressure)
    {
        Vst::Event e {};
        e.sampleOffset = offset;
        e.type = Vst::Event::kPolyPressureEvent;
        e.polyPressure.channel = (int16) (channel - 1);
        e.polyPressure.pitch = (int16) pitch;
        e.polyPressure.pressure = pressure;
        e.polyPressure.noteId = -1;
        addEvent (e);
    }

    void note (bool on, int offset, int channel, int pitch)
    {
        Vst::Event e {};
        e.sampleOffset = offset;
        e.type = on ? Vst::Event::kNoteOnEvent : Vst::Event::kNoteOffEvent;
        e.noteOn.channel = (int16) (channel - 1);
        e.noteOn.pitch = (int16) pitch;
        e.noteOn.velocity = on ? 0.8f : 0.0f;
        e.noteOn.noteId = -1;
        addEvent (e);
    }

    Vst::Event events[capacity] {};
    int count = 0;
    bool overflowed = false;
};

class ParamQueue final : public HostObject<Vst::IParamValueQueue>
{
public:
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& v) override
    {
        if (index != 0)
            return kResultFalse;
        sampleOffset = 0;
        v = value;
        return kResultOk;
    }

    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

    Vst::ParamID id = 0;
    Vst::ParamValue value = 0.0;
};

class ParamChanges final : public HostObject<Vst::IParameterChanges>
{
public:
    int32 PLUGIN_API getParameterCount() override { return count; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override { return index >= 0 && index < count ? &queues[index] : nullptr; }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    void set (Vst::ParamID id, double value)
    {
        if (count < (int) std::size (queues))
            queues[count++] = {};
        queues[count - 1].id = id;
        queues[count - 1].value = value;
    }

    void clear() { count = 0; }

    ParamQueue queues[8];
    int count = 0;
};

Vst::ParamID vstIdOf (juce::AudioProcessorParameter& parameter)
{
    auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter);
    return hosted != nullptr ? (Vst::ParamID) hosted->getParameterID().getLargeIntValue() : 0;
}

struct Output
{
    std::vector<std::pair<int, int>> noteOns, noteOffs;  // channel and pitch
    int others = 0;
};

class HostedRealtime : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        const auto bundle = moduleBundle();
        ASSERT_TRUE (bundle.isDirectory()) << "VELLODRIN_VST3 names no built module: " << bundle.getFullPathName();

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1);

        juce::String error;
        plugin = format.createInstanceFromDescription (*found[0], rate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;

        plugin->setPlayConfigDetails (0, 2, rate, blockSize);
        plugin->prepareToPlay (rate, blockSize);

        auto* component = static_cast<Vst::IComponent*> (plugin->getPlatformSpecificData());
        ASSERT_NE (component, nullptr);
        ASSERT_EQ (component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor), kResultOk);
        ASSERT_NE (processor, nullptr);

        channelPointers[0] = left;
        channelPointers[1] = right;
        outputBus.numChannels = 2;
        outputBus.channelBuffers32 = channelPointers;
    }

    void TearDown() override
    {
        if (processor != nullptr)
            processor->release();
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin = nullptr;
    }

    Vst::ParamID idOf (const juce::String& name)
    {
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName (128) == name)
                return vstIdOf (*parameter);
        ADD_FAILURE() << "no parameter " << name;
        return 0;
    }

    // One process() call inside the real-time context; the events and parameter
    // changes queued for it go in, the module's MIDI comes out.
    Output process()
    {
        outputs.clear();

        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = 0;
        data.numOutputs = 1;
        data.outputs = &outputBus;
        data.inputParameterChanges = &changes;
        data.inputEvents = &inputs;
        data.outputEvents = &outputs;

        __rtsan_realtime_enter();
        const auto result = processor->process (data);
        __rtsan_realtime_exit();

        EXPECT_EQ (result, kResultOk);
        EXPECT_FALSE (outputs.overflowed);
        inputs.clear();
        changes.clear();

        Output out;
        for (int i = 0; i < outputs.count; ++i)
        {
            const auto& e = outputs.events[i];
            if (e.type == Vst::Event::kNoteOnEvent)
                out.noteOns.push_back ({ e.noteOn.channel, e.noteOn.pitch });
            else if (e.type == Vst::Event::kNoteOffEvent)
                out.noteOffs.push_back ({ e.noteOff.channel, e.noteOff.pitch });
            else
                ++out.others;
        }
        return out;
    }

    // Live Scale chords of 10 notes with the harmony note on, delivered as a DAW
    // delivers automation: as parameter changes of the next process() call.
    void chooseDenseChords()
    {
        changes.set (idOf ("Mode"), 0.0);
        changes.set (idOf ("Chord Notes"), 1.0);
        changes.set (idOf ("Auto Harmonize"), 1.0);
    }

    // 32 keys round the 16 channels, and 16 melody keys on each of four channels.
    void pressOrRelease (bool on)
    {
        for (int i = 0; i < 32; ++i)
            inputs.note (on, 10, i % 16 + 1, 20 + i);
        for (int channel = 1; channel <= 4; ++channel)
            for (int key : { 60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83, 84, 86 })
                inputs.note (on, 11, channel, key);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    Vst::IAudioProcessor* processor = nullptr;

    float left[blockSize] {}, right[blockSize] {};
    float* channelPointers[2] {};
    Vst::AudioBusBuffers outputBus {};
    EventList inputs, outputs;
    ParamChanges changes;
};

std::set<std::pair<int, int>> distinct (const std::vector<std::pair<int, int>>& notes)
{
    return { notes.begin(), notes.end() };
}

// More 9-byte events than the wrapper's MIDI buffer holds: it asks for 2048 bytes,
// which MidiBuffer rounds up to 3080.
constexpr int moreThanTheWrapperReserves = 3080 / 9 + 1;
} // namespace

//==============================================================================
// Dense chord output used to be copied into the wrapper's 2048-byte MIDI buffer,
// which grew it on the audio thread.
TEST_F (HostedRealtime, DenseChordsThroughTheModuleNoLongerGrowTheWrappersMidiBuffer)
{
    chooseDenseChords();
    process();

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        pressOrRelease (true);
        const auto pressed = process();
        EXPECT_GE ((int) (pressed.noteOns.size() + pressed.noteOffs.size()), moreThanTheWrapperReserves);

        pressOrRelease (false);
        const auto released = process();
        EXPECT_TRUE (released.noteOns.empty());
        EXPECT_EQ (distinct (released.noteOffs), distinct (pressed.noteOns));
    }
}

// The wrapper's own bypass switch runs processBlockBypassed, which ends every note and
// passes the host's events on; it too used to copy them all into the wrapper's buffer.
TEST_F (HostedRealtime, BypassEndingDenseChordsNoLongerGrowsTheWrappersMidiBuffer)
{
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    const auto bypassId = vstIdOf (*bypass);

    // A session that starts bypassed hands the wrapper's own buffer to processBlockBypassed.
    chooseDenseChords();
    changes.set (bypassId, 1.0);
    process();

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        changes.set (bypassId, 0.0);
        pressOrRelease (true);
        const auto pressed = process();

        // More than the press wrote, so that it outgrows what that block left behind.
        changes.set (bypassId, 1.0);
        for (int i = 0; i < 400; ++i)
            inputs.polyPressure (i, 1, i % 128, 0.5f);
        const auto bypassed = process();

        EXPECT_TRUE (bypassed.noteOns.empty());
        EXPECT_EQ (distinct (bypassed.noteOffs), distinct (pressed.noteOns));
        EXPECT_EQ (bypassed.others, 400);
    }
}

// The host's setActive (false, true) between two blocks used to leave every note that
// sounded hanging. They end in the first block after, which must not allocate for them.
TEST_F (HostedRealtime, SwitchingOffAndOnNoLongerLeavesTheDenseChordsHanging)
{
    chooseDenseChords();
    process();

    // The keys pressOrRelease plays, as (channel - 1, pitch) like the output.
    std::set<std::pair<int, int>> keys;
    for (int i = 0; i < 32; ++i)
        keys.insert ({ i % 16, 20 + i });
    for (int channel = 0; channel < 4; ++channel)
        for (int key : { 60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83, 84, 86 })
            keys.insert ({ channel, key });

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        pressOrRelease (true);
        const auto pressed = process();
        EXPECT_GE ((int) pressed.noteOns.size(), moreThanTheWrapperReserves);

        plugin->releaseResources();
        plugin->prepareToPlay (rate, blockSize);

        const auto resumed = process();
        EXPECT_TRUE (resumed.noteOns.empty());
        EXPECT_EQ (distinct (resumed.noteOffs), distinct (pressed.noteOns));
        EXPECT_EQ (resumed.noteOffs.size(), distinct (pressed.noteOns).size()) << "each sounding note ends once";

        // The keys held across the switch let go: only their own note-offs pass.
        pressOrRelease (false);
        const auto released = process();
        EXPECT_TRUE (released.noteOns.empty());
        EXPECT_EQ (distinct (released.noteOffs), keys);
    }
}

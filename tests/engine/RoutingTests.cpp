/*
 * Sends scripted notes, controllers and play-head reports through a whole processor and compares
 * what comes out, mostly as short text lines such as "on 47 @100 v100 ch1". Event times given to
 * the harness count samples from its start, not from the current block, so an event waits until
 * the block that contains it is processed. A check therefore queues its events first, runs one or
 * more blocks, and then compares the output and reads engine state through the harness's arrow
 * operator. The Routing cases cover which notes and events leave and in what order; the Transport
 * cases cover what the engine makes of tempo, position and playing state.
 */
#include "tests/engine/PadFixture.h"
#include "tests/support/Realtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vtest;

namespace
{
using Lines = std::vector<std::string>;

// Each pad's first note equals the white key that plays it (48, 50, 52, 53, 55, 57, 59 for pads 0
// to 6). An expected chord can thus be read off the key: 53 is pad 3 and gives 53, 57, 60.
const std::array<std::vector<int>, 7> testPads { { { 48, 52, 55 }, { 50, 53, 57 }, { 52, 55, 59 }, { 53, 57, 60 },
                                                   { 55, 59, 62 }, { 57, 60, 64 }, { 59, 62, 65 } } };

// Builds one line per note in the order given, so the comparison also fixes the order of a chord's
// notes. The second letter of kind tells "on" from "off", and only note-ons carry a velocity: note
// 48 at 100 becomes "on 48 @100 v100 ch1" or "off 48 @100 ch1".
Lines chordLines (const char* kind, std::vector<int> notes, int time, int channel = 1, int velocity = 100)
{
    Lines lines;
    for (int n : notes)
        lines.push_back (std::string (kind) + " " + std::to_string (n) + " @" + std::to_string (time)
                         + (kind[1] == 'n' ? " v" + std::to_string (velocity) : std::string())
                         + " ch" + std::to_string (channel));
    return lines;
}

// Takes the first list by value because it is extended and returned; the second is only read.
Lines concat (Lines a, const Lines& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

struct KeyCase
{
    const char* what;
    int note;
    Lines expected;  // the whole output of a press at 100 and a release at 300
    int presetStep = 0;
};
} // namespace

TEST (Routing, ChordPresetsKeyMap)
{
    // From 48 to 59 the white keys play pads, while the black keys are commands: 49 and 51 move
    // the preset, and 54 and 58 have nothing to repeat yet. A command key expects no lines at all,
    // so neither its press nor its release may reach the output.
    const KeyCase cases[] = {
        { "below 48 passes through", 47, { "on 47 @100 v100 ch1", "off 47 @300 ch1" } },
        { "48 plays pad 0", 48, concat (chordLines ("on", { 48, 52, 55 }, 100), chordLines ("off", { 48, 52, 55 }, 300)) },
        { "50 plays pad 1", 50, concat (chordLines ("on", { 50, 53, 57 }, 100), chordLines ("off", { 50, 53, 57 }, 300)) },
        { "53 plays pad 3", 53, concat (chordLines ("on", { 53, 57, 60 }, 100), chordLines ("off", { 53, 57, 60 }, 300)) },
        { "59 plays pad 6", 59, concat (chordLines ("on", { 59, 62, 65 }, 100), chordLines ("off", { 59, 62, 65 }, 300)) },
        { "49 steps the preset back", 49, {}, -1 },
        { "51 steps the preset on", 51, {}, +1 },
        { "54 with no last chord is silent", 54, {} },
        { "58 with no last chord is silent", 58, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh processor per case matters here: a chord left over from an earlier case would
        // make 54 and 58 sound, and preset steps would add up.
        ProcessorHarness h;
        setPads (h, testPads);
        h.noteOn (100, c.note);
        h.noteOff (300, c.note);
        EXPECT_EQ (noteLines (h.processBlock()), c.expected);
        EXPECT_EQ (h->pendingPresetStep.load(), c.presetStep);
        // After the release both counters must be back at zero, also for keys that sounded
        // nothing.
        EXPECT_EQ (h->heldChordCount, 0);
        EXPECT_EQ (h->heldNoteCount, 0);
    }
}

TEST (Routing, PassThroughKeepsVelocityAndChannel)
{
    ProcessorHarness h;
    h.noteOn (10, 40, 77, 3);
    h.noteOff (20, 40, 3);
    EXPECT_EQ (noteLines (h.processBlock()), (Lines { "on 40 @10 v77 ch3", "off 40 @20 ch3" }));
}

TEST (Routing, PresetKeysAddUpUntilTheMessageThreadTakesThem)
{
    // Three presses of 51 and one of 49 give 3 - 1 = 2. The releases in between must not count,
    // and nothing here takes the sum out of the atomic, so it is still there after the block.
    ProcessorHarness h;
    for (int i = 0; i < 3; ++i)
    {
        h.noteOn (10 + 100 * i, 51);
        h.noteOff (50 + 100 * i, 51);
    }
    h.noteOn (400, 49);
    EXPECT_TRUE (noteLines (h.processBlock()).empty());
    EXPECT_EQ (h->pendingPresetStep.load(), 2);
}

TEST (Routing, ReplayKeyRepeatsTheLastChordAndKeepsThePad)
{
    ProcessorHarness h;
    setPads (h, testPads);
    // The first block plays pad 2 and ends it, which gives key 56 a last chord to repeat in the
    // second block.
    h.noteOn (0, 52);
    h.noteOff (100, 52);
    h.processBlock();
    EXPECT_EQ (h->lastPadIndex.load(), 2);

    h.noteOn (600, 56);
    h.noteOff (700, 56);
    EXPECT_EQ (noteLines (h.processBlock()),
               concat (chordLines ("on", { 52, 55, 59 }, 600), chordLines ("off", { 52, 55, 59 }, 700)));
    // The replay reports pad 2 again; key 56 has no pad index of its own.
    EXPECT_EQ (h->lastPadIndex.load(), 2);
}

TEST (Routing, NotesFromSixtyUpAreNotChordsInEitherMode)
{
    // Mode 1 is Chord Presets and mode 0 is Live Scale. Note 60 is the first key above the chord
    // range in both, so neither a held chord nor a last chord may be recorded.
    for (int mode : { 0, 1 })
    {
        SCOPED_TRACE (mode);
        ProcessorHarness h;
        setPads (h, testPads);
        h.setParam ("mode", (float) mode);
        h.noteOn (10, 60);
        h.noteOn (20, 61);
        h.processBlock();
        EXPECT_EQ (h->heldChordCount, 0);
        EXPECT_EQ (h->lastChordSize.load(), 0);
    }
}

TEST (Routing, LiveScaleChords)
{
    struct LiveCase
    {
        const char* what;
        int note;
        // The order is that of the chord's tones, not of pitch: open voicing on 48 raises 64 to 76
        // but leaves it in second place, giving 60, 76, 67.
        std::vector<int> chord;  // sounding notes in output order, empty: silent
        int key = 0, voicing = 0, inversion = 0, chordOctave = 1;
        // The scale degree counted from 0, which the engine reports as the last pad. It stays -1
        // for the silent case, where it is not compared.
        int pad = -1;
    };

    // With chord octave 1 a chord sounds twelve semitones above its key: 48 gives 60, 64, 67. The
    // degree depends on the key setting: note 50 is degree 1 in C but degree 0 in D, where the
    // third becomes 66 instead of 65. In the last case the root would be 0 - 48 = -48, below
    // MIDI's lowest note 0, so the chord is silent.
    const LiveCase cases[] = {
        { "C of C major", 48, { 60, 64, 67 }, 0, 0, 0, 1, 0 },
        { "D minor on degree 1", 50, { 62, 65, 69 }, 0, 0, 0, 1, 1 },
        { "B diminished, top of the range", 59, { 71, 74, 77 }, 0, 0, 0, 1, 6 },
        { "an octave lower key keeps the degree", 38, { 50, 53, 57 }, 0, 0, 0, 1, 1 },
        { "key D: C sharp sits below the key", 49, { 61, 64, 67 }, 2, 0, 0, 1, 6 },
        { "key D: D is the tonic", 50, { 62, 66, 69 }, 2, 0, 0, 1, 0 },
        { "open voicing lifts the second tone", 48, { 60, 76, 67 }, 0, 1, 0, 1, 0 },
        { "spread voicing lifts the last tone", 48, { 60, 64, 79 }, 0, 2, 0, 1, 0 },
        { "first inversion", 48, { 64, 67, 72 }, 0, 0, 1, 1, 0 },
        { "chord octave -4 on note 0 falls below the range", 0, {}, 0, 0, 0, -4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        h.setParam ("mode", 0);
        h.setParam ("chordNotes", 3);
        h.setParam ("key", (float) c.key);
        h.setParam ("voicing", (float) c.voicing);
        h.setParam ("inversion", (float) c.inversion);
        h.setParam ("chordOctave", (float) c.chordOctave);
        h.noteOn (100, c.note);
        h.noteOff (300, c.note);
        // For an empty chord both lists are empty, so the press and the release must each produce
        // nothing.
        EXPECT_EQ (noteLines (h.processBlock()), concat (chordLines ("on", c.chord, 100), chordLines ("off", c.chord, 300)));
        if (! c.chord.empty())
        {
            EXPECT_EQ (h->lastPadIndex.load(), c.pad);
        }
        EXPECT_EQ (h->heldNoteCount, 0);
    }
}

TEST (Routing, SlotNotesFollowKeyAndChordOctave)
{
    ProcessorHarness h;
    setPads (h, testPads);
    h.setParam ("chordOctave", 2);
    auto notesOfPad0 = [&]
    {
        const auto chord = h->getSlotNotesForAudio (0);
        // Only the first count entries belong to the chord, so just those are copied for the
        // comparison.
        return std::vector<int> (chord.notes, chord.notes + chord.count);
    };

    h.setParam ("key", 5);  // F: the octave above, up to F sharp
    // Key 5 moves the pad up by 5 and chord octave 2 adds 12: 48 + 5 + 12 = 65.
    EXPECT_EQ (notesOfPad0(), (std::vector<int> { 65, 69, 72 }));
    h.setParam ("key", 7);  // G: from here on below
    // Key 7 moves the pad down by 5 instead of up by 7: 48 - 5 + 12 = 55.
    EXPECT_EQ (notesOfPad0(), (std::vector<int> { 55, 59, 62 }));
    // The pads run from 0 to 6; index 7 must give an empty chord.
    EXPECT_EQ (h->getSlotNotesForAudio (7).count, 0);
}

//==============================================================================
TEST (Routing, EventStampedPastTheBlockEndIsHandledAtTheLastSample)
{
    ProcessorHarness h;
    // The buffers are built by hand because the harness would hold an event at 700 back for the
    // second block. Here it has to arrive inside a block of 512 samples, whose last sample is 511.
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (2048);  // as JUCE's VST3 wrapper reserves
    midi.addEvent (juce::MidiMessage::noteOn (1, 47, (juce::uint8) 90), 700);

    // The same MIDI buffer carries the input in and the output out, so what it holds afterwards is
    // the engine's own result. Note 47 lies below the chord range and passes as a single event.
    runRealtime ([&] { h->processBlock (audio, midi); });

    // Must stop the test on failure, since the next line dereferences the first event.
    ASSERT_EQ (midi.getNumEvents(), 1);
    const auto metadata = *midi.begin();
    EXPECT_EQ (metadata.samplePosition, 511);
    EXPECT_TRUE (metadata.getMessage().isNoteOn());
}

TEST (Routing, AllNotesOffOnAnotherChannelEndsEveryChannel)
{
    ProcessorHarness h;
    setPads (h, testPads);
    h.noteOn (10, 48);
    h.noteOn (20, 40, 100, 3);
    h.controller (200, 123, 0, 5);
    h.noteOff (300, 48);  // its chord is gone: the host's own note-off passes
    const auto out = h.processBlock();

    // Ten events: three chord notes and note 40 start (0 to 3), the same four end (4 to 7), then
    // controller 123 itself (8) and the host's late note-off (9). The slice and indices below rely
    // on this layout.
    ASSERT_EQ (out.size(), 10u) << describe (out);
    // The controller came in on channel 5, yet the chord ends on channel 1 and note 40 on channel
    // 3: each note-off uses the channel its note started on.
    EXPECT_EQ (noteLines (Events (out.begin() + 4, out.begin() + 8)),
               concat (chordLines ("off", { 48, 52, 55 }, 200), chordLines ("off", { 40 }, 200, 3)));
    EXPECT_TRUE (out[8].message.isAllNotesOff());
    EXPECT_EQ (out[8].channel(), 5);
    EXPECT_EQ (out[8].time, 200);
    EXPECT_EQ (describe (out[9]), "off 48 @300 ch1");
    EXPECT_EQ (h->heldChordCount, 0);
}

TEST (Routing, AllNotesOffWaitsForTheLatestNoteOnOfTheBlock)
{
    // The orbit writes its notes for the whole block before the input is walked,
    // so a controller 123 early in the block can come before them in time.
    ProcessorHarness h;
    h.setParam ("orbitOn", 1);

    for (int b = 0; b < 400; ++b)
    {
        // Sent at the first sample of every block, so whichever block the orbit sounds in, the
        // controller is stamped no later than its notes.
        h.controller (h.now(), 123, 0, 5);
        const auto out = h.processBlock();

        int latestOn = -1;
        for (const auto& e : out)
            if (e.isNoteOn())
                latestOn = std::max (latestOn, e.offset);
        // Covers a block without a note-on (-1) and one whose latest is at offset 0, where waiting
        // could not be told from not waiting.
        if (latestOn <= 0)
            continue;

        for (const auto& e : out)
        {
            if (e.message.isAllNotesOff())
            {
                EXPECT_EQ (e.offset, latestOn);
                EXPECT_EQ (e.channel(), 5);
            }
            else if (e.isNoteOff())
            {
                // The note-offs move along with the controller. Left at offset 0, they would come
                // before the note-on they should end, and that note would hang.
                EXPECT_EQ (e.offset, latestOn);
            }
        }
        // The first block with a later note-on settles the matter; the loop only searches for one.
        return;
    }

    GTEST_SKIP() << "the orbit sounded nothing after an offset of 0";
}

TEST (Routing, OtherEventsPassAtTheirOffsets)
{
    ProcessorHarness h;
    h.controller (30, 64, 127, 2);
    h.send (40, juce::MidiMessage::channelPressureChange (1, 50));
    const auto out = h.processBlock();
    ASSERT_EQ (out.size(), 2u);
    EXPECT_EQ (out[0].time, 30);
    EXPECT_TRUE (out[1].message.isChannelPressure());
    EXPECT_EQ (out[1].time, 40);
}

TEST (Routing, HostNoteOffWithoutACountedNoteOnWasSwallowed)
{
    // The host's own note-off reaches the wire whatever the engine counts: a second
    // note-off is harmless, a swallowed one hangs the note in the synth.
    struct OffCase
    {
        const char* what;
        int mode;  // 1 Chord Presets, 0 Live Scale
        int note, channel;
        bool heldAcrossSwitch;  // pressed, then the plug-in switched off and on
    };

    const OffCase cases[] = {
        { "pass-through key held across a switch", 1, 40, 2, true },
        { "melody key held across a switch", 1, 64, 1, true },
        { "pad key held across a switch", 1, 48, 1, true },
        { "Live Scale key held across a switch", 0, 50, 4, true },
        { "pass-through key down before the plug-in came in", 1, 40, 2, false },
        { "melody key down before the plug-in came in", 0, 72, 3, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        setPads (h, testPads);
        h.setParam ("mode", (float) c.mode);

        if (c.heldAcrossSwitch)
        {
            h.noteOn (10, c.note, 100, c.channel);
            // Makes sure the key really sounded, otherwise the note-offs asked for after the
            // switch would have nothing to end.
            ASSERT_FALSE (noteOns (h.processBlock()).empty());
            h->releaseResources();
            h->prepareToPlay (48000.0, 512);
            ASSERT_FALSE (noteOffs (h.processBlock()).empty()) << "the switch ends what sounded";
        }

        // Counted from the harness's current time, because the switched cases have already run two
        // blocks and the others none.
        const auto time = h.now() + 200;
        h.noteOff (time, c.note, c.channel);
        EXPECT_EQ (noteLines (h.processBlock()),
                   (Lines { "off " + std::to_string (c.note) + " @" + std::to_string (time) + " ch" + std::to_string (c.channel) }));
    }

    // The editor's releases sit between the host's events at sample 0 and the later
    // ones; they are the engine's own and stay swallowed.
    ProcessorHarness h;
    // None of these four notes was ever pressed. The host's 40 and 42 still come out, while the
    // editor's 41 and 64 leave no trace, although they fall in the pass-through and melody ranges.
    h.noteOff (0, 40);
    h->queueNoteOff (41);
    h->queueNoteOff (64);
    h.noteOff (100, 42);
    EXPECT_EQ (noteLines (h.processBlock()), (Lines { "off 40 @0 ch1", "off 42 @100 ch1" }));
}

TEST (Routing, EventsAtOneSampleLeaveInTheOrderTheyCame)
{
    // Notes wait, sorted, until the block puts them on the wire; every other event at
    // their sample must still come before or after them as the host sent it.
    using M = juce::MidiMessage;

    struct OrderCase
    {
        const char* what;
        bool keysHeld;  // 40 and pad key 48 pressed at sample 10
        std::vector<M> atOneSample;  // all at sample 100, in this order
        // Time and channel are left out of these lines, as every event is at sample 100 on channel
        // 1.
        Lines expected;  // the output at sample 100
    };

    const auto cc = [] (int number, int value) { return M::controllerEvent (1, number, value); };
    const auto on = [] (int note) { return M::noteOn (1, note, (juce::uint8) 100); };
    const auto off = [] (int note) { return M::noteOff (1, note); };
    const auto bend = M::pitchWheel (1, 9000);

    // The cases come in pairs with the same events in opposite order, so a fixed rule such as
    // "notes first" would fail one of each pair. With controller 123 the note-offs it causes go
    // directly before it, and a note-on sent after it stays after it and keeps sounding.
    const OrderCase cases[] = {
        { "note-on, then a controller", false, { on (40), cc (1, 10) }, { "on 40 v100", "cc 1=10" } },
        { "a controller, then note-on", false, { cc (1, 10), on (40) }, { "cc 1=10", "on 40 v100" } },
        { "pad chord, then pitch bend", false, { on (48), bend }, { "on 48 v100", "on 52 v100", "on 55 v100", "bend 9000" } },
        { "pitch bend, then pad chord", false, { bend, on (48) }, { "bend 9000", "on 48 v100", "on 52 v100", "on 55 v100" } },
        { "note-offs, then sustain", true, { off (40), off (48), cc (64, 0) }, { "off 40", "off 48", "off 52", "off 55", "cc 64=0" } },
        { "sustain, then note-offs", true, { cc (64, 0), off (40), off (48) }, { "cc 64=0", "off 40", "off 48", "off 52", "off 55" } },
        { "melody note, then all notes off", false, { on (64), cc (123, 0) }, { "on 64 v100", "off 64", "cc 123=0" } },
        { "all notes off, then melody note", true, { cc (123, 0), on (64) },
          { "off 40", "off 48", "off 52", "off 55", "cc 123=0", "on 64 v100" } },
    };

    const auto lineOf = [] (const OutEvent& e)
    {
        const auto& m = e.message;
        if (e.isNoteOn())
            return "on " + std::to_string (e.note()) + " v" + std::to_string (e.velocity());
        if (e.isNoteOff())
            return "off " + std::to_string (e.note());
        if (m.isController())
            return "cc " + std::to_string (m.getControllerNumber()) + "=" + std::to_string (m.getControllerValue());
        if (m.isPitchWheel())
            return "bend " + std::to_string (m.getPitchWheelValue());
        // Any other kind of message still gets a readable line, so an unexpected event shows up in
        // the failure text.
        return m.getDescription().toStdString();
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        setPads (h, testPads);
        if (c.keysHeld)
        {
            // Pressed at sample 10 so that their note-ons fall outside the filter for sample 100
            // below, while the keys are down when the tested events arrive.
            h.noteOn (10, 40);
            h.noteOn (10, 48);
        }
        for (const auto& m : c.atOneSample)
            h.send (100, m);

        Lines out;
        for (const auto& e : h.processBlock())
            if (e.time == 100)
                out.push_back (lineOf (e));
        EXPECT_EQ (out, c.expected);
    }
}

//==============================================================================
TEST (Transport, TempoOutsideOneToNineNineNineKeepsThePreviousTempo)
{
    struct TempoCase
    {
        double reported;
        double expected;
    };
    // The order matters, as a refused tempo expects the value before it. Both limits are
    // exclusive: 999.0 and 1.0 leave 140 in place, while 998.5 and 1.5 are taken.
    const TempoCase cases[] = { { 140.0, 140.0 }, { 0.0, 140.0 }, { 1000.0, 140.0 }, { 999.0, 140.0 },
                                { 1.0, 140.0 },   { 1.5, 1.5 },     { 998.5, 998.5 },  { 90.0, 90.0 } };

    // One processor serves all the cases, since the tempo kept from one to the next is what is
    // being checked.
    ProcessorHarness h;
    EXPECT_EQ (h->bpm.load(), 120.0);
    auto& head = h.usePlayHead();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reported);
        head.bpm = c.reported;
        h.processBlock();
        EXPECT_EQ (h->bpm.load(), c.expected);
        // The beat length must follow the tempo in use, not the reported one: a report of 0.0
        // still gives 60 / 140 * 48000, about 20571 samples, rather than a division by zero.
        EXPECT_DOUBLE_EQ (h->block.samplesPerBeat, 60.0 / c.expected * 48000.0);
        EXPECT_TRUE (h->block.hostSynced);
    }
}

TEST (Transport, HostSyncByWrapperAndPlayHead)
{
    struct SyncCase
    {
        const char* what;
        juce::AudioProcessor::WrapperType wrapper;
        bool playHead, tempo, ppq;
        bool hostSynced;
    };
    using P = juce::AudioProcessor;
    // A VST3 plug-in counts as synced whatever its play head says. A standalone needs a tempo or a
    // position to be reported, and either one is enough.
    const SyncCase cases[] = {
        { "plug-in without a play head", P::wrapperType_VST3, false, false, false, true },
        { "plug-in whose play head reports nothing", P::wrapperType_VST3, true, false, false, true },
        { "standalone without a play head", P::wrapperType_Standalone, false, false, false, false },
        { "standalone with an empty position", P::wrapperType_Standalone, true, false, false, false },
        { "standalone with a tempo", P::wrapperType_Standalone, true, true, false, true },
        { "standalone with a position only", P::wrapperType_Standalone, true, false, true, true },
        { "undefined wrapper", P::wrapperType_Undefined, false, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h (48000.0, 512, c.wrapper);
        if (c.playHead)
        {
            auto& head = h.usePlayHead();
            if (c.tempo)
                head.bpm = 100.0;
            if (c.ppq)
                head.ppq = 4.0;
        }
        h.processBlock();
        EXPECT_EQ (h->block.hostSynced, c.hostSynced);
        // No case sets the playing flag, so even a reported position of 4.0 gives no running grid.
        EXPECT_FALSE (h->block.playingOnGrid);
        // Without a reported tempo the starting value of 120 stays.
        EXPECT_EQ (h->bpm.load(), c.tempo ? 100.0 : 120.0);
    }
}

TEST (Transport, StoppingHostIsSeenForOneBlock)
{
    ProcessorHarness h (48000.0, 512, juce::AudioProcessor::wrapperType_VST3);
    auto& head = h.usePlayHead();
    head.bpm = 120.0;
    head.ppq = 8.0;
    head.playing = true;

    h.processBlock();
    EXPECT_TRUE (h->block.playingOnGrid);
    EXPECT_TRUE (h->block.ppqValid);
    EXPECT_DOUBLE_EQ (h->block.ppqPosition, 8.0);
    // At 120 bpm and 48 kHz a beat is 24000 samples, so sample 12000 of the block lies half a beat
    // after 8.0.
    EXPECT_DOUBLE_EQ (h->sampleToBeat (12000), 8.5);
    EXPECT_FALSE (h->block.transportStopped);

    head.playing = false;
    h.processBlock();
    // Marks the change from playing to stopped, not the stopped state: it is set in the first
    // stopped block and gone again in the next.
    EXPECT_TRUE (h->block.transportStopped);
    EXPECT_FALSE (h->block.playingOnGrid);

    h.processBlock();
    EXPECT_FALSE (h->block.transportStopped);
}

TEST (Transport, NonFinitePositionIsNotAGrid)
{
    // In a standalone the sync comes only from what the play head reports, so this shows that a
    // NaN position still counts as a report and keeps the playing flag, but is never used as a
    // place on the grid.
    ProcessorHarness h (48000.0, 512, juce::AudioProcessor::wrapperType_Standalone);
    auto& head = h.usePlayHead();
    head.ppq = std::numeric_limits<double>::quiet_NaN();
    head.playing = true;
    head.advance = false;
    h.processBlock();
    EXPECT_TRUE (h->block.hostSynced);
    EXPECT_TRUE (h->block.isPlaying);
    EXPECT_FALSE (h->block.ppqValid);
    EXPECT_FALSE (h->block.playingOnGrid);
}

TEST (Transport, StandaloneWithoutPlayHeadNeverStops)
{
    ProcessorHarness h (48000.0, 512, juce::AudioProcessor::wrapperType_Standalone);
    auto& head = h.usePlayHead();
    head.playing = true;  // a playing flag alone informs nothing
    h.processBlock();
    head.playing = false;
    // The same change from playing to stopped as in StoppingHostIsSeenForOneBlock, but with
    // neither tempo nor position reported there is no host to follow, and so no stop to act on.
    h.processBlock();
    EXPECT_FALSE (h->block.hostSynced);
    EXPECT_FALSE (h->block.transportStopped);
}

//==============================================================================
TEST (Routing, BypassEndsNotesAndKeepsTheClockRunning)
{
    ProcessorHarness h;
    setPads (h, testPads);
    // Spreads the chord out in time, so that only its first note, 48, has sounded when the first
    // block ends and the others are still waiting.
    h.setParam ("strumRate", 1.0f);
    h.noteOn (0, 48);
    h.processBlock();

    h.controller (h.now() + 5, 7, 100);
    const auto out = h.processBypassedBlock();

    // One note-off for the only note that sounded, plus the controller, which passes through the
    // bypass.
    ASSERT_EQ (out.size(), 2u) << describe (out);
    EXPECT_TRUE (out[0].isNoteOff());
    EXPECT_EQ (out[0].note(), 48);
    // Two blocks of 512 samples: the bypassed one must count as well, or the engine's clock would
    // fall behind.
    EXPECT_EQ (h->samplePosition, 1024);
    EXPECT_EQ (h->delayedNoteCount, 0);

    // The strum's waiting notes died with the bypass: nothing starts later.
    EXPECT_TRUE (noteOns (h.processBlocks (20)).empty());
}

/*
 * Runs a MirrowenAudioProcessor block by block as a host would and collects the MIDI it puts out.
 * Scheduled events wait in a queue until runBlock, which every process call goes through, moves
 * those due into the host's MIDI buffer, calls the processor and stamps its output with absolute
 * sample times. Before each block the buffer is renewed or cleared according to the chosen host
 * shape. Heap use and the buffer's storage address are compared across the processor call alone.
 * Song position and harness time move on only afterwards.
 */
#include "tests/support/ProcessorHarness.h"

#include "tests/support/HeapUse.h"
#include "tests/support/Realtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace vtest
{
// A note-on with velocity 0 prints as "off", since JUCE's isNoteOn rejects it and isNoteOff
// accepts it; noteOns and noteOffs sort it the same way.
std::string describe (const OutEvent& e)
{
    std::ostringstream s;
    if (e.isNoteOn())
        s << "on " << e.note() << " @" << e.time << " v" << e.velocity() << " ch" << e.channel();
    else if (e.isNoteOff())
        s << "off " << e.note() << " @" << e.time << " ch" << e.channel();
    else
        s << e.message.getDescription() << " @" << e.time;
    return s.str();
}

std::string describe (const Events& events)
{
    std::string text;
    for (const auto& e : events)
        text += describe (e) + "\n";
    return text;
}

Events noteOns (const Events& events)
{
    Events out;
    std::copy_if (events.begin(), events.end(), std::back_inserter (out), [] (const OutEvent& e) { return e.isNoteOn(); });
    return out;
}

Events noteOffs (const Events& events)
{
    Events out;
    std::copy_if (events.begin(), events.end(), std::back_inserter (out), [] (const OutEvent& e) { return e.isNoteOff(); });
    return out;
}

// Doesn't check the kind of event, so pass the events through noteOns or noteOffs first. Order and
// duplicates are kept.
std::vector<int> notesOf (const Events& events)
{
    std::vector<int> out;
    for (const auto& e : events)
        out.push_back (e.note());
    return out;
}

std::vector<std::int64_t> timesOf (const Events& events)
{
    std::vector<std::int64_t> out;
    for (const auto& e : events)
        out.push_back (e.time);
    return out;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ScriptedPlayHead::getPosition() const
{
    // No answer at all differs from an answer without tempo or position: below, an unset bpm or
    // ppq leaves just that field empty.
    if (! present)
        return {};

    PositionInfo info;
    if (bpm)
        info.setBpm (*bpm);
    if (ppq)
        info.setPpqPosition (*ppq);
    info.setIsPlaying (playing);
    return info;
}

ProcessorHarness::ProcessorHarness (double sampleRate, int blockSize, juce::AudioProcessor::WrapperType wrapper, int numChannels)
    : sampleRateHz (sampleRate), size (blockSize), buffer (numChannels, blockSize)
{
    // JUCE's AudioProcessor constructor reads the wrapper type from this setting, so it must be
    // set before construction; it is put back so that processors made later don't inherit it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    proc = std::make_unique<MirrowenAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    proc->setPlayConfigDetails (0, numChannels, sampleRate, blockSize);
    proc->prepareToPlay (sampleRate, blockSize);
    useHostBuffer (wrapper == juce::AudioProcessor::wrapperType_Standalone ? HostBuffer::standalonePlayer : HostBuffer::vst3Wrapper);
    // The capacity also limits the number of tries in bufferAt, and reserving it here keeps
    // push_back from allocating during the search.
    misses.reserve (4096);
}

ProcessorHarness::~ProcessorHarness()
{
    proc->releaseResources();
}

void ProcessorHarness::setParam (const juce::String& id, float value)
{
    auto* p = proc->apvts.getParameter (id);
    jassert (p != nullptr);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

float ProcessorHarness::param (const juce::String& id) const
{
    return proc->apvts.getRawParameterValue (id)->load();
}

void ProcessorHarness::send (std::int64_t time, const juce::MidiMessage& message)
{
    // A block already processed cannot take the event any more: say so rather than drop it.
    if (time < position)
        ADD_FAILURE() << "event at " << time << " scheduled before the harness position " << position;
    pending.push_back ({ time, message });
}

void ProcessorHarness::noteOn (std::int64_t time, int note, int velocity, int channel)
{
    send (time, juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity));
}

void ProcessorHarness::noteOff (std::int64_t time, int note, int channel)
{
    send (time, juce::MidiMessage::noteOff (channel, note));
}

void ProcessorHarness::controller (std::int64_t time, int number, int value, int channel)
{
    send (time, juce::MidiMessage::controllerEvent (channel, number, value));
}

ScriptedPlayHead& ProcessorHarness::usePlayHead()
{
    hasPlayHead = true;
    proc->setPlayHead (&playHead);
    return playHead;
}

void ProcessorHarness::removePlayHead()
{
    hasPlayHead = false;
    proc->setPlayHead (nullptr);
}

// The processor is not prepared again: it simply meets blocks of another length from the next one
// on.
void ProcessorHarness::setBlockSize (int newSize)
{
    size = newSize;
    buffer.setSize (buffer.getNumChannels(), newSize);
}

void ProcessorHarness::useHostBuffer (HostBuffer shape, int freshReserve)
{
    // Assigning new buffers drops the old storage, so a block starts with exactly the reserve, or
    // with no storage when that is 0.
    hostShape = shape;
    hostReserve = shape == HostBuffer::vst3Wrapper ? 2048 : shape == HostBuffer::standalonePlayer ? 0 : freshReserve;
    midi = juce::MidiBuffer();
    kept = juce::MidiBuffer();
    if (hostReserve > 0)
        midi.ensureSize ((size_t) hostReserve);
}

namespace
{
// Where a buffer's storage begins, kept as a number: the storage may be freed meanwhile.
std::uintptr_t addressOf (const juce::MidiBuffer& buffer) { return reinterpret_cast<std::uintptr_t> (buffer.data.begin()); }
} // namespace

// New storage of the host's reserve at that address (anywhere, for 0). The buffers
// that come elsewhere are held until it comes, so that the heap hands out its other free
// blocks of that size first.
juce::MidiBuffer ProcessorHarness::bufferAt (std::uintptr_t address)
{
    // Held buffers are capped at 64 MiB together: a reserve of 65536 bytes allows 1024 tries,
    // while at 2048 the quotient is 32768 and the capacity of misses decides. The lower bound of
    // 64 avoids dividing by zero.
    const int tries = (int) juce::jmin<size_t> (misses.capacity(), (size_t) (64 << 20) / (size_t) juce::jmax (hostReserve, 64));
    juce::MidiBuffer fresh;
    for (int i = 0; i < tries; ++i)
    {
        fresh.ensureSize ((size_t) hostReserve);
        if (address == 0 || addressOf (fresh) == address)
            break;
        // Kept alive, because a freed miss could be handed out again on the next try.
        misses.push_back (std::move (fresh));
        fresh = juce::MidiBuffer();
    }

    if (address != 0 && addressOf (fresh) == address)
        ++addressesReused;
    else if (address != 0)
        ADD_FAILURE() << "the host model got no buffer at the address it freed";
    misses.clear();
    return fresh;
}

void ProcessorHarness::prepareHostBuffer()
{
    switch (hostShape)
    {
        case HostBuffer::freshEachBlock:
            useHostBuffer (hostShape, hostReserve);
            break;

        case HostBuffer::freshAtTheAddressFreed:
        {
            // The address must be read before the next line frees the storage.
            const auto freed = addressOf (midi);
            midi = juce::MidiBuffer();
            midi = bufferAt (freed);
            break;
        }

        case HostBuffer::freshFreedABlockLate:
        {
            // In the first block kept has no storage, so the address is 0 and bufferAt accepts a
            // buffer anywhere.
            const auto freed = addressOf (kept);
            kept = std::move (midi);
            midi = bufferAt (freed);
            break;
        }

        case HostBuffer::shrinksWhatItGotBack:
        {
            const auto storage = addressOf (midi);
            midi.data.resize (hostReserve);
            midi.data.minimiseStorageOverheads();
            if (addressOf (midi) == storage)
                ++addressesReused;
            midi.clear();
            break;
        }

        case HostBuffer::vst3Wrapper:
        case HostBuffer::standalonePlayer:
            // Clearing keeps the storage, so whatever an earlier block grew it to remains.
            midi.clear();
            break;
    }
}

Events ProcessorHarness::processBlock() { return runBlock (false); }
Events ProcessorHarness::processBypassedBlock() { return runBlock (true); }

Events ProcessorHarness::runBlock (bool bypassed)
{
    const auto blockEnd = position + size;
    prepareHostBuffer();

    // Stable, so events at the same sample reach the processor in the order they were sent.
    std::stable_sort (pending.begin(), pending.end(), [] (const Pending& a, const Pending& b) { return a.time < b.time; });
    auto it = pending.begin();
    // The block's end is exclusive: with position 512 and size 512, an event at 1023 gets offset
    // 511 and one at 1024 waits for the next block's offset 0.
    while (it != pending.end() && it->time < blockEnd)
    {
        midi.addEvent (it->message, (int) (it->time - position));
        sent.push_back ({ it->time, (int) (it->time - position), it->message });
        ++it;
    }
    pending.erase (pending.begin(), it);

    buffer.setSize (buffer.getNumChannels(), size, false, false, true);
    const auto process = [this, bypassed]
    {
        if (bypassed)
            proc->processBlockBypassed (buffer, midi);
        else
            proc->processBlock (buffer, midi);
    };

    // Taken after the events went in, so growth caused by addEvent isn't charged to the processor.
    const auto storage = addressOf (midi);
    const auto heapBefore = heapBytesInUse();
    if (realtime)
        runRealtime (process);
    else
        process();
    // Both readings become signed before the subtraction, so a net release comes out negative.
    lastHeapGrowth = (std::ptrdiff_t) heapBytesInUse() - (std::ptrdiff_t) heapBefore;
    storageReplaced = addressOf (midi) != storage;

    Events out;
    for (const auto metadata : midi)
        out.push_back ({ position + metadata.samplePosition, metadata.samplePosition, metadata.getMessage() });

    if (hasPlayHead && playHead.playing && playHead.advance && playHead.ppq)
    {
        // Without a reported tempo the processor's own bpm moves the position. At 120 bpm, 512
        // samples at 48 kHz add 512 / 48000 * 120 / 60, about 0.0213 quarter notes.
        const double tempo = playHead.bpm.value_or (proc->bpm.load());
        *playHead.ppq += size / sampleRateHz * tempo / 60.0;
    }

    position = blockEnd;
    all.insert (all.end(), out.begin(), out.end());
    return out;
}

Events ProcessorHarness::processBlocks (int count)
{
    Events out;
    for (int i = 0; i < count; ++i)
    {
        auto e = processBlock();
        out.insert (out.end(), e.begin(), e.end());
    }
    return out;
}

// Runs whole blocks, so it can overshoot: from 0 with 512-sample blocks, a time of 1000 ends at
// 1024. A time already reached runs nothing.
Events ProcessorHarness::processUntil (std::int64_t time)
{
    Events out;
    while (position < time)
    {
        auto e = processBlock();
        out.insert (out.end(), e.begin(), e.end());
    }
    return out;
}
} // namespace vtest

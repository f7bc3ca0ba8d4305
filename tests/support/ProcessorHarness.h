#pragma once

#include "engine/MirrowenAudioProcessor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vtest
{
// One MIDI event out of the processor, with its absolute sample time.
struct OutEvent
{
    std::int64_t time = 0;  // samples since the harness started
    int offset = 0;         // position inside its block
    juce::MidiMessage message;

    bool isNoteOn() const { return message.isNoteOn(); }
    bool isNoteOff() const { return message.isNoteOff(); }
    int note() const { return message.getNoteNumber(); }
    int channel() const { return message.getChannel(); }
    int velocity() const { return message.getVelocity(); }
};

using Events = std::vector<OutEvent>;

// "on 60 @100 v90 ch1" style text, for readable failures.
std::string describe (const OutEvent&);
std::string describe (const Events&);

Events noteOns (const Events&);
Events noteOffs (const Events&);
std::vector<int> notesOf (const Events&);
std::vector<std::int64_t> timesOf (const Events&);

// A play head whose answers the test scripts; while playing, its PPQ advances
// with every block at the reported tempo.
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    bool present = true;          // false: getPosition answers nothing
    std::optional<double> bpm;    // reported tempo
    std::optional<double> ppq;    // reported position in quarter notes
    bool playing = false;
    bool advance = true;          // move ppq on by each processed block while playing
};

// The MIDI buffer a host hands to processBlock, shaped as JUCE's hosts shape it: the
// VST3 wrapper reserves 2048 bytes once and keeps the buffer; the standalone program's
// AudioProcessorPlayer keeps one that it never reserves. Some hosts hand new storage
// every block instead: a wrapper with a local MidiBuffer per block, or JUCE's graph
// copying one input for two plug-ins.
//
// Where a heap already serves blocks of a buffer's size, new storage comes at the very
// address of storage just freed; the models below force that. freshAtTheAddressFreed
// frees the buffer of the block before and gets the next one there; freshFreedABlockLate
// keeps each buffer one block longer and gets the next at the address of the one it
// frees; shrinksWhatItGotBack keeps its buffer and shrinks its storage in place to what
// it reserves before each block.
enum class HostBuffer
{
    vst3Wrapper,
    standalonePlayer,
    freshEachBlock,
    freshAtTheAddressFreed,
    freshFreedABlockLate,
    shrinksWhatItGotBack
};

// Drives the real processor block by block. Events are given at absolute sample
// times and land in the block that contains them.
class ProcessorHarness
{
public:
    explicit ProcessorHarness (double sampleRate = 48000.0, int blockSize = 512,
                               juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined,
                               int numChannels = 2);
    ~ProcessorHarness();

    MirrowenAudioProcessor& processor() { return *proc; }
    MirrowenAudioProcessor* operator->() { return proc.get(); }

    // Sets a parameter by its denormalised value, as a host would.
    void setParam (const juce::String& id, float value);
    float param (const juce::String& id) const;

    void noteOn (std::int64_t time, int note, int velocity = 100, int channel = 1);
    void noteOff (std::int64_t time, int note, int channel = 1);
    void controller (std::int64_t time, int number, int value, int channel = 1);
    void send (std::int64_t time, const juce::MidiMessage& message);

    // Uses a play head from now on (nullptr: none).
    ScriptedPlayHead& usePlayHead();
    void removePlayHead();

    Events processBlock();                    // one block
    Events processBypassedBlock();            // one block through processBlockBypassed
    Events processBlocks (int count);
    Events processUntil (std::int64_t time);  // blocks until `time` is reached or passed
    void setBlockSize (int newSize);

    // A fresh host buffer of this shape from now on (the default follows the wrapper:
    // the standalone player's for the standalone program, else the VST3 wrapper's).
    // freshEachBlock and the models after it: the host's buffer reserves freshReserve
    // bytes before the block's events go in.
    void useHostBuffer (HostBuffer shape, int freshReserve = 0);

    // Blocks whose host buffer began where storage the host had (or had just freed) began.
    int hostAddressesReused() const { return addressesReused; }
    // Whether the last block handed the host other storage than the buffer came with.
    bool hostStorageReplaced() const { return storageReplaced; }

    // What the last block's processBlock call left allocated on the heap, in bytes
    // (negative when it freed more than it allocated).
    std::ptrdiff_t heapGrowth() const { return lastHeapGrowth; }

    // False: blocks run outside the real-time context (a host's first block may grow
    // the engine's buffers for input longer than it reserves).
    bool realtime = true;

    std::int64_t now() const { return position; }
    int blockSize() const { return size; }
    double rate() const { return sampleRateHz; }
    const juce::AudioBuffer<float>& audio() const { return buffer; }

    Events all;   // every event produced so far
    Events sent;  // every event handed to the processor so far, at its absolute time

private:
    struct Pending
    {
        std::int64_t time;
        juce::MidiMessage message;
    };

    std::unique_ptr<MirrowenAudioProcessor> proc;
    ScriptedPlayHead playHead;
    bool hasPlayHead = false;
    double sampleRateHz;
    int size;
    std::int64_t position = 0;
    std::vector<Pending> pending;
    Events runBlock (bool bypassed);
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    HostBuffer hostShape = HostBuffer::vst3Wrapper;
    int hostReserve = 0;
    juce::MidiBuffer kept;                    // freshFreedABlockLate: the buffer of the block before
    std::vector<juce::MidiBuffer> misses;     // buffers that did not come at the address wanted
    int addressesReused = 0;
    bool storageReplaced = false;
    void prepareHostBuffer();
    juce::MidiBuffer bufferAt (std::uintptr_t address);
    std::ptrdiff_t lastHeapGrowth = 0;
};
} // namespace vtest

#include "bench/BenchRig.h"

// The arpeggiator, the sequencer and five rhythm phrases all running at once,
// 48 kHz, free-running at 120 bpm or following a host's song position.
namespace
{
using namespace vbench;

// A host playing at 120 bpm that rounds its position to whole 1/1920 beats, so that
// the engine's count is steered as well as followed.
class RoundingHost final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (true);
        info.setPpqPosition (std::round (ppq * 1920.0) / 1920.0);
        return info;
    }

    double ppq = 0.0;
};

void runGenerators (benchmark::State& state, RoundingHost* host)
{
    const int blockSize = (int) state.range (0);
    Rig rig (blockSize);
    auto& p = *rig.processor;
    p.setPlayHead (host);

    juce::MidiBuffer restrike;
    restrike.ensureSize (MirrowenAudioProcessor::midiBufferReserve);

    auto run = [&] (juce::MidiBuffer& input)
    {
        rig.midi.clear();
        rig.midi.addEvents (input, 0, -1, 0);
        p.processBlock (rig.buffer, rig.midi);
        if (host != nullptr)
            host->ppq += blockSize / rate * 2.0;
    };

    rig.setParam ("mode", 0);
    rig.setParam ("humanize", 0.5f);
    rig.setParam ("seqOn", 1);
    rig.setParam ("seqPattern", 7);

    juce::MidiBuffer start;
    start.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);  // the sequence
    run (start);

    rig.setParam ("arpOn", 1);
    rig.setParam ("arpRate", 3);
    rig.setParam ("arpOctaves", 3);
    rig.setParam ("arpPattern", 2);
    start.clear();
    start.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100), 0);  // the arpeggio
    run (start);

    // Every half second the five figures start again: release, then press.
    static constexpr int rhythmKeys[5] = { 61, 63, 66, 68, 70 };
    for (int i = 0; i < 5; ++i)
    {
        restrike.addEvent (juce::MidiMessage::noteOff (2, rhythmKeys[i]), i);
        restrike.addEvent (juce::MidiMessage::noteOn (2, rhythmKeys[i], (juce::uint8) 90), i + 5);
    }

    juce::MidiBuffer empty;
    const int restrikeEvery = juce::jmax (1, (int) (rate * 0.5) / blockSize);
    int block = 0;
    const LoadClock clock;

    for (auto _ : state)
    {
        run (block++ % restrikeEvery == 0 ? restrike : empty);
        benchmark::DoNotOptimize (rig.midi.data.getRawDataPointer());
        benchmark::ClobberMemory();
    }

    clock.report (state, blockSize);
    state.counters["phrases"] = p.phraseCount;
    state.counters["arp"] = p.arpState.active ? 1 : 0;
    state.counters["seq"] = p.seqState.active ? 1 : 0;
    p.setPlayHead (nullptr);
}

void BM_GeneratorsRunning (benchmark::State& state)
{
    runGenerators (state, nullptr);
}

void BM_GeneratorsOnARoundingHostsGrid (benchmark::State& state)
{
    RoundingHost host;
    runGenerators (state, &host);
}
} // namespace

BENCHMARK (BM_GeneratorsRunning)->Arg (64)->Arg (512);
BENCHMARK (BM_GeneratorsOnARoundingHostsGrid)->Arg (64)->Arg (512);

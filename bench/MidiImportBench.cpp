#include "bench/BenchRig.h"
#include "tests/support/SmfBytes.h"

// Import of large dropped MIDI files: drum hits of one note, so that no hit makes a
// chord and the whole file is searched, and one chord at the very end.
namespace
{
using vtest::SmfBytes;

// Tracks of hits of note 36, 480 ticks apart (beyond the chord window), in running
// status; with note-offs each hit is 120 ticks long. Every track hits at the same
// times, and the last one ends with the chord.
juce::File writeDrumFile (const char* name, size_t targetBytes, bool withNoteOffs, int numTracks = 1)
{
    const SmfBytes::Bytes hit = withNoteOffs ? SmfBytes::Bytes { 0x78, 36, 0, 0x82, 0x68, 36, 100 }
                                             : SmfBytes::Bytes { 0x83, 0x60, 36, 100 };
    const size_t trackBytes = (targetBytes - 64) / (size_t) numTracks - 24;

    SmfBytes smf;
    smf.header (numTracks > 1 ? 1 : 0, numTracks, 960);
    smf.bytes.reserve (targetBytes);

    for (int t = 0; t < numTracks; ++t)
    {
        SmfBytes::Bytes events { 0x00, 0x99, 36, 100 };
        events.reserve (trackBytes + 32);
        while (events.size() + hit.size() < trackBytes)
            events.insert (events.end(), hit.begin(), hit.end());

        if (t == numTracks - 1)
            events.insert (events.end(), { 0x83, 0x60, 48, 100, 0x00, 52, 100, 0x00, 55, 100 });

        events.insert (events.end(), { 0x00, 0xff, 0x2f, 0x00 });
        smf.track (events);
    }

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    smf.writeTo (file);
    return file;
}

void runImport (benchmark::State& state, const juce::File& file)
{
    vbench::Rig rig (512);
    bool imported = false;

    for (auto _ : state)
        imported = rig.processor->importMidiFileToSlots (file);

    state.counters["MB"] = (double) file.getSize() / (1024.0 * 1024.0);
    state.counters["imported"] = imported ? 1.0 : 0.0;
    file.deleteFile();
}

void BM_ImportHitsWithoutNoteOffs2MB (benchmark::State& state)
{
    runImport (state, writeDrumFile ("vellodrin-bench-2mb.mid", 2u << 20, false));
}

void BM_ImportDrumTrack50MB (benchmark::State& state)
{
    runImport (state, writeDrumFile ("vellodrin-bench-50mb.mid", 50u << 20, true));
}

// The largest file read: at the size limit, in as many tracks as the header can declare.
void BM_ImportAtTheSizeLimit (benchmark::State& state)
{
    runImport (state, writeDrumFile ("vellodrin-bench-limit.mid", (size_t) MirrowenAudioProcessor::maxMidiFileBytes,
                                     false, (int) state.range (0)));
}
} // namespace

BENCHMARK (BM_ImportHitsWithoutNoteOffs2MB)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ImportDrumTrack50MB)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ImportAtTheSizeLimit)->Arg (1)->Arg (65535)->Unit (benchmark::kMillisecond);

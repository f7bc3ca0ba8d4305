// Writes each input as a dropped MIDI file and imports it: whatever the bytes, the
// chords found must be well formed and the pads must stay within what they hold.
#include "tests/fuzz/FuzzSupport.h"

namespace
{
vfuzz::Session* session = nullptr;

// A progression as the exporter writes it, one of two tracks in running status, and
// one with SysEx events of wrong lengths.
void writeSeeds (const juce::File& dir)
{
    dir.createDirectory();
    const ChordSlot chords[7] { { "C", { 60, 64, 67 } }, { "Dm7", { 62, 65, 69, 72 } }, { "G", { 55, 59, 62 } } };
    MirrowenAudioProcessor::writeChordsMidiFile (chords, 120.0, dir.getChildFile ("progression.mid"));

    const std::uint8_t twoTracks[] {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x03, 0xc0,
        'M', 'T', 'r', 'k', 0, 0, 0, 16, 0x00, 0x90, 60, 100, 0x00, 64, 100, 0x83, 0x60, 60, 0, 0x00, 0xff, 0x2f, 0x00, 0x00,
        'M', 'T', 'r', 'k', 0, 0, 0, 13, 0x00, 0xf0, 0x02, 0x7e, 0xf7, 0x00, 0x99, 67, 90, 0x00, 0xff, 0x2f, 0x00,
    };
    dir.getChildFile ("tracks.mid").replaceWithData (twoTracks, sizeof (twoTracks));

    // SysEx as sloppy writers leave them: without a length, counting the F0, and the
    // last one cut off by the track's end before its F7.
    const std::uint8_t sloppySysEx[] {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x00, 0x60,
        'M', 'T', 'r', 'k', 0, 0, 0, 34, 0x00, 0x90, 60, 100, 0x00, 0xf0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0xf7,
        0x00, 64, 100, 0x00, 0xf0, 0x06, 0x7e, 0x7f, 0x09, 0x01, 0xf7, 0x00, 67, 100, 0x60, 0xf0, 0x43, 0x10, 0x4c, 0x00,
    };
    dir.getChildFile ("sysex.mid").replaceWithData (sloppySysEx, sizeof (sloppySysEx));

    // One without its length whose first data byte is smaller than its body, between a
    // note and its running-status chord tones, and one split in two packets.
    const std::uint8_t packets[] {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x00, 0x60,
        'M', 'T', 'r', 'k', 0, 0, 0, 39, 0x00, 0x90, 60, 100, 0x00, 0xf0, 0x06, 0x00, 0x41, 0x10, 0x00, 0x00, 0x3c, 0x64,
        0x01, 0xf7, 0x00, 64, 100, 0x00, 67, 100, 0x00, 0xf0, 0x03, 0x43, 0x12, 0x00, 0x00, 0xf7, 0x04, 0x43, 0x12, 0x00,
        0xf7, 0x00, 0xff, 0x2f, 0x00,
    };
    dir.getChildFile ("packets.mid").replaceWithData (packets, sizeof (packets));
}

bool wellFormed (const std::vector<ChordSlot>& chords)
{
    if (chords.size() > (size_t) MirrowenAudioProcessor::numPads)
        return false;

    for (const auto& c : chords)
    {
        if (c.notes.size() < 2 || c.notes.front() < 0 || c.notes.back() > 127)
            return false;
        for (size_t i = 1; i < c.notes.size(); ++i)
            if (c.notes[i] <= c.notes[i - 1])
                return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    session = vfuzz::Session::start (writeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = *session->processor;
    const auto input = session->homeDir.getChildFile ("x.mid");
    input.replaceWithData (data, size);

    if (! wellFormed (MirrowenAudioProcessor::readMidiFileChords (input)))
        abort();

    p.importMidiFileToSlots (input);
    for (const auto& slot : p.slots)
        if (slot.notes.size() > (size_t) MirrowenAudioProcessor::maxPadNotes)
            abort();

    session->processOneBlock();
    return 0;
}

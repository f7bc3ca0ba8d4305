#include "engine/MirrowenAudioProcessor.h"

#include "engine/RegularFile.h"
#include "theory/ChordNaming.h"

#include <algorithm>
#include <cstring>
#include <queue>
#include <utility>

// The chunks are read here rather than by juce::MidiFile: only note-ons matter, and
// JUCE's reader pairs every note-on with its note-off in quadratic time, passes data
// bytes of 0x80 and above through as notes, and refuses a file with anything after
// its declared tracks.
namespace
{
using Byte = std::uint8_t;

std::uint32_t bigEndian32 (const Byte* p) { return (std::uint32_t) p[0] << 24 | (std::uint32_t) p[1] << 16 | (std::uint32_t) p[2] << 8 | p[3]; }
int bigEndian16 (const Byte* p) { return p[0] << 8 | p[1]; }
bool isChunk (const Byte* p, const char* type) { return std::memcmp (p, type, 4) == 0; }

// A variable-length quantity of at most four bytes, as the format allows.
bool readVarLen (const Byte*& p, const Byte* end, std::uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4 && p < end; ++i)
    {
        const Byte b = *p++;
        value = (value << 7) | (b & 0x7fu);
        if ((b & 0x80) == 0)
            return true;
    }
    return false;
}

struct NoteStart
{
    double time;
    int note;
};

// Walks one track's events and hands out its note-ons in file order; their times
// never decrease. A malformed event ends the track there, except a SysEx whose
// length was written wrongly, which ends at its F7.
class TrackNotes
{
public:
    TrackNotes (const Byte* start, const Byte* finish) : p (start), end (finish) {}

    bool next (NoteStart& out)
    {
        while (p < end)
        {
            std::uint32_t delta = 0;
            if (! readVarLen (p, end, delta) || p >= end)
                return false;
            tick += delta;

            Byte status = *p;
            if (status >= 0x80)
                ++p;
            else if (runningStatus != 0)
                status = runningStatus;
            else
                return false;

            if (status == 0xff || status == 0xf0 || status == 0xf7)
            {
                // Meta events carry a type byte; all three kinds skip a length-prefixed body.
                std::uint32_t length = 0;
                if ((status == 0xff && p++ >= end) || ! readVarLen (p, end, length))
                    return false;

                if (status == 0xf0 && ! lengthFitsSysEx (length))
                {
                    if (! skipToSysExEnd())
                        return false;
                    continue;
                }

                if (length > (std::uint32_t) (end - p))
                    return false;
                p += length;
                continue;
            }

            // Channel messages alone set the running status, as JUCE's reader has it.
            const int dataBytes = status == 0xf2 ? 2 : (status == 0xf1 || status == 0xf3) ? 1
                                : status >= 0xf0 ? 0 : (status & 0xe0) == 0xc0 ? 1 : 2;
            if (status < 0xf0)
                runningStatus = status;

            if (end - p < dataBytes)
                return false;

            const Byte* data = p;
            p += dataBytes;

            // A data byte with its top bit set belongs to a corrupt event, not to a note.
            if ((status & 0xf0) == 0x90 && data[0] < 0x80 && data[1] < 0x80 && data[1] != 0)
            {
                out = { (double) tick, data[0] };
                return true;
            }
        }

        return false;
    }

private:
    // A SysEx's data bytes all lie below 0x80 and only its last may be the closing F7,
    // so a length that reaches beyond the track, holds an F7 before its end, or is zero
    // (a SysEx never is) was written wrongly: sloppy writers leave it out or count the F0.
    // A body without F7 is the first packet of a split SysEx only when the next event is
    // the escape event going on with it; else the "length" was the first data byte of a
    // SysEx written without one.
    bool lengthFitsSysEx (std::uint32_t length) const
    {
        if (length == 0 || length > (std::uint32_t) (end - p))
            return false;

        const Byte* last = p + length - 1;
        if (std::find (p, last, Byte { 0xf7 }) != last)
            return false;

        return *last == 0xf7 || escapeFollows (last + 1);
    }

    bool escapeFollows (const Byte* next) const
    {
        std::uint32_t delta = 0;
        return readVarLen (next, end, delta) && next < end && *next == 0xf7;
    }

    // Skips a SysEx of a wrong length, read from after that length, to its F7. Any
    // other byte from 0x80 up, or the track's end, comes first when it has no F7 of
    // its own: where it ends is then unknown, so the track ends there.
    bool skipToSysExEnd()
    {
        while (p < end && *p < 0x80)
            ++p;

        if (p == end || *p != 0xf7)
            return false;

        ++p;
        return true;
    }

    const Byte* p;
    const Byte* end;
    Byte runningStatus = 0;
    std::int64_t tick = 0;
};

// The tracks' chunks after the header, or nothing when the header is not usable or a
// declared track is missing or cut short. Other chunk types are skipped, and whatever
// follows the declared tracks is ignored.
bool findTracks (const Byte* d, const Byte* end, int& ticksPerQuarter, std::vector<TrackNotes>& tracks)
{
    // An RMID file wraps the Standard MIDI File in a RIFF chunk; JUCE looks this far for it.
    if (end - d >= 4 && isChunk (d, "RIFF"))
        for (int words = 1; words <= 8 && end - d >= 8 && ! isChunk (d, "MThd"); ++words)
            d += 4;

    if (end - d < 14 || ! isChunk (d, "MThd"))
        return false;

    const std::uint32_t headerLength = bigEndian32 (d + 4);
    if (headerLength < 6 || headerLength > (std::uint32_t) (end - d - 8))
        return false;

    const int format = bigEndian16 (d + 8);
    const int numTracks = bigEndian16 (d + 10);
    ticksPerQuarter = (std::int16_t) bigEndian16 (d + 12);  // negative: frames per second

    if (format > 2 || (format == 0 && numTracks != 1) || ticksPerQuarter <= 0)
        return false;

    d += 8 + headerLength;

    while ((int) tracks.size() < numTracks)
    {
        if (end - d < 8)
            return false;

        const std::uint32_t length = bigEndian32 (d + 4);
        const bool isTrack = isChunk (d, "MTrk");
        d += 8;

        if (length > (std::uint32_t) (end - d))
            return false;

        if (isTrack)
            tracks.emplace_back (d, d + length);
        d += length;
    }

    return true;
}

// Groups note-ons as they come in time order: notes whose starts lie within a
// sixteenth of the group's first note form one group, and each group of two notes
// or more that is not the previous chord again becomes a chord.
class ChordCollector
{
public:
    explicit ChordCollector (double windowTicks) : window (windowTicks) {}

    void add (const NoteStart& s)
    {
        if (groupSize == 0)
            groupStart = s.time;
        else if (s.time - groupStart > window)
        {
            closeGroup();
            groupStart = s.time;
        }

        if (! inGroup[s.note])
        {
            inGroup[s.note] = true;
            group[groupSize++] = s.note;
        }
    }

    void closeGroup()
    {
        for (int i = 0; i < groupSize; ++i)
            inGroup[group[i]] = false;

        const int size = std::exchange (groupSize, 0);
        if (size < 2 || full())
            return;

        std::sort (group, group + size);

        // A chord struck again without another in between is taken once.
        if (std::equal (group, group + size, previous.begin(), previous.end()))
            return;

        previous.assign (group, group + size);
        chords.push_back ({ chordNameFromNotes (previous, -1, false), previous });
    }

    bool full() const { return chords.size() >= (size_t) MirrowenAudioProcessor::numPads; }

    std::vector<ChordSlot> chords;

private:
    const double window;
    double groupStart = 0.0;
    bool inGroup[128] {};
    int group[128] {};  // the group's different notes, as they came
    int groupSize = 0;
    std::vector<int> previous;
};
} // namespace

std::vector<ChordSlot> MirrowenAudioProcessor::readMidiFileChords (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! readRegularFile (file.getFullPathName(), maxMidiFileBytes, data))
        return {};

    const auto* start = static_cast<const Byte*> (data.getData());
    int ticksPerQuarter = 0;
    std::vector<TrackNotes> tracks;
    if (! findTracks (start, start + data.getSize(), ticksPerQuarter, tracks))
        return {};

    // Each track's note-ons come in time order, so merging the tracks' heads gives all
    // of them in time order; equal times keep track order, then file order.
    struct Head
    {
        NoteStart start;
        size_t track;
        bool operator> (const Head& o) const { return start.time != o.start.time ? start.time > o.start.time : track > o.track; }
    };

    std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
    for (size_t t = 0; t < tracks.size(); ++t)
        if (NoteStart s {}; tracks[t].next (s))
            heads.push ({ s, t });

    ChordCollector collector (ticksPerQuarter * 0.25);

    while (! heads.empty() && ! collector.full())
    {
        auto head = heads.top();
        heads.pop();

        // A track goes on by itself while its notes still come first, as a lone track's
        // (every format 0 file's) always do; only then does it go back into the queue.
        for (;;)
        {
            collector.add (head.start);
            if (collector.full() || ! tracks[head.track].next (head.start))
                break;
            if (! heads.empty() && head > heads.top())
            {
                heads.push (head);
                break;
            }
        }
    }

    collector.closeGroup();
    return std::move (collector.chords);
}

bool MirrowenAudioProcessor::importMidiFileToSlots (const juce::File& file)
{
    const auto chords = readMidiFileChords (file);
    if (chords.empty())
        return false;

    // A pending restore would otherwise overwrite the imported pads right after.
    carryOutPendingReload();

    const int shift = padNoteShift();
    const int keyOffset = keyShift (paramInt (params.key));

    ChordSlot imported[numPads];
    bool anyNote = false;

    for (size_t i = 0; i < chords.size() && i < (size_t) numPads; ++i)
    {
        for (const int n : chords[i].notes)
        {
            const int stored = n - shift;
            if (stored >= 0 && stored <= 127)
                imported[i].notes.push_back (stored);
        }

        anyNote = anyNote || ! imported[i].notes.empty();
        imported[i].name = transposeChordName (chords[i].name, -keyOffset, false);
    }

    // Pads that would all stay silent are no import at all.
    if (! anyNote)
        return false;

    snapshotSlots();
    applySlots (imported, numPads, file.getFileNameWithoutExtension(), true);
    saveSlotsToState();

    if (auto* mode = apvts.getParameter ("mode"))
        mode->setValueNotifyingHost (1.0f);

    return true;
}

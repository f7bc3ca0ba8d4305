#include "engine/MirrowenAudioProcessor.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

#if JUCE_WINDOWS
 #include <io.h>
 #include <sys/stat.h>
#else
 #include <unistd.h>
#endif

namespace
{
constexpr int ticksPerQuarter = 960;
constexpr int chordBarTicks = 3840;
constexpr int chordNoteTicks = chordBarTicks - 10;
constexpr std::uint8_t chordVelocity = 96;
constexpr int openNoteTailTicks = 960;
constexpr int maxNameTries = 32;
constexpr int streamBufferSize = 16384;

juce::MidiMessage tempoEvent (double tempo)
{
    // Written as "not above 20" so that a NaN from a host lands on the floor too.
    const double bpm = tempo > 20.0 ? tempo : 20.0;
    return juce::MidiMessage::tempoMetaEvent ((int) (60000000.0 / bpm));
}

juce::MidiMessage noteOff (int note)
{
    return juce::MidiMessage::noteOff (1, note, (juce::uint8) 0);
}

// The item name as it may appear in a file name: no separators, no leading dot,
// blanks as underscores. The folder name stands in when nothing is left.
juce::String exportBaseName (const juce::String& kindFolder, const juce::String& itemName)
{
    auto name = itemName.trim().replace ("#", "sharp").replace ("/", " on ");
    name = juce::File::createLegalFileName (name).trim();

    // A name such as "../x" or ".hidden" would otherwise make a hidden file.
    while (name.startsWithChar ('.'))
        name = name.substring (1).trimStart();

    name = name.replaceCharacter (' ', '_');
    return name.isEmpty() ? kindFolder : name;
}

enum class Claim { created, exists, failed };

// Creates the file only if no file of that name exists yet (O_EXCL), so that two
// instances exporting in the same second can never end up writing into one file.
Claim claimNewFile (const juce::File& file)
{
   #if JUCE_WINDOWS
    const int fd = _wopen (file.getFullPathName().toWideCharPointer(),
                           _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return errno == EEXIST ? Claim::exists : Claim::failed;
    _close (fd);
   #else
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == EEXIST ? Claim::exists : Claim::failed;
    ::close (fd);
   #endif
    return Claim::created;
}

enum class WriteOutcome { written, taken, failed };

WriteOutcome writeMidiFile (const juce::MidiFile& midi, const juce::File& file)
{
    juce::FileOutputStream out (file, streamBufferSize);

    if (! out.openedOk())
        return WriteOutcome::failed;

    // FileOutputStream appends to an existing file: data already there is not ours.
    if (out.getPosition() != 0)
        return WriteOutcome::taken;

    bool ok = midi.writeTo (out, 1);
    out.flush();

    // flush() drops the result of a short write, so compare what reached the disk too.
    ok = ok && out.getStatus().wasOk() && file.getSize() == out.getPosition();
    return ok ? WriteOutcome::written : WriteOutcome::failed;
}

// Writes into a newly made export file; a file whose writing failed is removed,
// one that someone else filled in the meantime is left alone for the next name.
juce::File writeExport (const juce::String& kindFolder, const juce::String& itemName, const juce::MidiFile& midi)
{
    for (int attempt = 0; attempt < maxNameTries; ++attempt)
    {
        const auto file = MirrowenAudioProcessor::makeExportFile (kindFolder, itemName);

        if (file == juce::File())
            return {};

        switch (writeMidiFile (midi, file))
        {
            case WriteOutcome::written: return file;
            case WriteOutcome::taken:   continue;
            case WriteOutcome::failed:  file.deleteFile(); return {};
        }
    }

    return {};
}

juce::MidiFile makeMidiFile (const juce::MidiMessageSequence& track)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarter);
    midi.addTrack (track);
    return midi;
}

// One bar per chord that has notes; false when no chord has any.
bool buildChordsMidiFile (const ChordSlot chords[7], double tempo, juce::MidiFile& midi)
{
    juce::MidiMessageSequence track;
    track.addEvent (tempoEvent (tempo), 0.0);

    bool anyChord = false;
    int bar = 0;

    for (int i = 0; i < 7; ++i)
    {
        if (chords[i].notes.empty())
            continue;

        anyChord = true;

        for (const int n : chords[i].notes)
        {
            if (n < 0 || n > 127)
                continue;

            track.addEvent (juce::MidiMessage::noteOn (1, n, chordVelocity), bar);
            track.addEvent (noteOff (n), bar + chordNoteTicks);
        }

        bar += chordBarTicks;
    }

    if (! anyChord)
        return false;

    track.updateMatchedPairs();
    midi = makeMidiFile (track);
    return true;
}

ChordSlot chordOfPad (const MirrowenAudioProcessor& p, int pad, bool chordPresets)
{
    if (! chordPresets)
        return p.getLiveChordForDegree (pad);

    return { p.slots[pad].name, p.getSlotMidiNotes (pad) };
}
} // namespace

juce::File MirrowenAudioProcessor::exportPadChordToMidiFile (int pad)
{
    if (pad < 0 || pad >= numPads)
        return {};

    ChordSlot chords[numPads];
    chords[0] = chordOfPad (*this, pad, paramInt (params.mode) == 1);

    juce::MidiFile midi;
    if (! buildChordsMidiFile (chords, bpm.load(), midi))
        return {};

    auto itemName = getPadChord (pad).name;
    if (itemName.isEmpty())
        itemName = "Chord";

    return writeExport ("Chords", itemName, midi);
}

juce::File MirrowenAudioProcessor::exportProgressionToMidiFile()
{
    const bool chordPresets = paramInt (params.mode) == 1;

    ChordSlot chords[numPads];
    for (int i = 0; i < numPads; ++i)
        chords[i] = chordOfPad (*this, i, chordPresets);

    juce::MidiFile midi;
    if (! buildChordsMidiFile (chords, bpm.load(), midi))
        return {};

    return writeExport ("Progressions", getCurrentSourceName(), midi);
}

juce::File MirrowenAudioProcessor::exportTakeToMidiFile()
{
    // The audio thread may still append: only the events counted now are read.
    const int n = std::min (takeEventCount.load (std::memory_order_acquire), (int) takeCapacity);
    if (n <= 0 || takeBuffer == nullptr)
        return {};

    struct FileNote
    {
        int tick;
        bool on;
        int note;
        int velocity;
        int channel;  // 0 to 15
        bool dropped;
    };

    std::vector<FileNote> events;
    events.reserve ((size_t) n);
    double latest = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const auto& e = takeBuffer[(size_t) i];
        const double tick = (double) e.beat * ticksPerQuarter;
        latest = std::max (latest, tick);
        events.push_back ({ juce::roundToInt (tick), e.noteOn, e.note & 0x7f, std::min<int> (e.velocity, 127),
                            (e.channel - 1) & 0x0f, false });
    }

    std::stable_sort (events.begin(), events.end(), [] (const FileNote& a, const FileNote& b) { return a.tick < b.tick; });

    // The file has one channel, the take had many: a note sounding on several channels
    // stays one note, restarted by each note-on and ended by the last note-off. Each
    // note-off ends only what its own channel holds, so one whose note-on came before
    // the take is dropped, even while another channel holds the note. A note that would
    // end on the tick it started is left out.
    std::vector<FileNote> notes;
    notes.reserve (events.size() + 128);
    int held[16][128] {};
    int depth[128] {};
    size_t openAt[128] {};

    auto close = [&] (int note, int tick)
    {
        auto& start = notes[openAt[note]];
        if (start.tick == tick)
            start.dropped = true;
        else
            notes.push_back ({ tick, false, note, 0, 0, false });
    };

    for (const auto& e : events)
    {
        auto& d = depth[e.note];
        auto& onChannel = held[e.channel][e.note];

        if (e.on)
        {
            if (d > 0)
                close (e.note, e.tick);

            openAt[e.note] = notes.size();
            notes.push_back (e);
            ++onChannel;
            ++d;
        }
        else if (onChannel > 0)
        {
            --onChannel;
            if (--d == 0)
                close (e.note, e.tick);
        }
    }

    const int tailTick = juce::roundToInt (latest) + openNoteTailTicks;
    for (int note = 0; note < 128; ++note)
        if (depth[note] > 0)
            close (note, tailTick);

    juce::MidiMessageSequence track;
    track.addEvent (tempoEvent (bpm.load()), 0.0);

    for (const auto& e : notes)
        if (! e.dropped)
            track.addEvent (e.on ? juce::MidiMessage::noteOn (1, e.note, (juce::uint8) e.velocity) : noteOff (e.note), e.tick);

    track.updateMatchedPairs();

    return writeExport ("Takes", "Take", makeMidiFile (track));
}

void MirrowenAudioProcessor::startTakeRecording()
{
    takeEventCount.store (0);
    takeResetPending.store (true);
    takeRecording.store (true);
}

// Answers a new, empty file that this call created: creating it is what reserves
// the name, since a check for a free name alone races with other instances.
juce::File MirrowenAudioProcessor::makeExportFile (const juce::String& kindFolder, const juce::String& itemName)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                            .getChildFile ("Vellodrin")
                            .getChildFile (kindFolder);

    if (! folder.createDirectory().wasOk() || ! folder.isDirectory())
        return {};

    const auto name = exportBaseName (kindFolder, itemName);
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    thread_local juce::Random random;

    for (int attempt = 0; attempt < maxNameTries; ++attempt)
    {
        const auto hex = juce::String::toHexString (random.nextInt (65536)).paddedLeft ('0', 4);

        // Joined as text: getChildFile would read a leading "~" as the home folder.
        const juce::File candidate (folder.getFullPathName() + juce::File::getSeparatorString()
                                    + name + "_" + stamp + "_" + hex + ".mid");

        if (candidate.getParentDirectory() != folder)
            return {};

        switch (claimNewFile (candidate))
        {
            case Claim::created: return candidate;
            case Claim::exists:  continue;
            case Claim::failed:  return {};
        }
    }

    return {};
}

bool MirrowenAudioProcessor::writeChordsMidiFile (const ChordSlot chords[7], double tempo, const juce::File& file)
{
    juce::MidiFile midi;

    if (file == juce::File() || ! buildChordsMidiFile (chords, tempo, midi))
        return false;

    return writeMidiFile (midi, file) == WriteOutcome::written;
}

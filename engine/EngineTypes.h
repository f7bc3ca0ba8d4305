#pragma once

#include <cstdint>

// Plain records shared by the engine, its tests and the editor.

namespace Orbital
{
struct Planet
{
    bool active = false;
    int degree = 0;
    int ring = 3;
    float phase = 0.0f;
    float velocity = 0.8f;
    int octave = 0;
};
} // namespace Orbital

struct UiNoteEvent
{
    int note = 0;
    float velocity = 0.0f;
    bool noteOn = false;
    bool direct = false;
};

struct ChordSettings
{
    int key = 0;
    int scale = 0;
    int chordType = 0;
    int chordNotes = 4;
    int inversion = 0;
    int voicing = 0;
    int chordOctave = 1;
};

// Up to 16 MIDI notes handed around inside a block.
struct ChordNotes
{
    int notes[16] {};
    int count = 0;
};

struct HeldNote
{
    int inputNote = -1;
    int outputNote = -1;
    int harmonyNote = -1;
    int channel = 1;
};

struct HeldChord
{
    int triggerNote = -1;
    int channel = 1;
    int notes[16] {};
    int count = 0;
    int padIndex = -1;
    // False when the arpeggiator or sequencer took the chord, or it later replaced them:
    // the plain release then must not send note-offs for notes it never sounded.
    bool soundedAsChord = false;
    // One bit for each pitch class of its notes, kept for the chord tones of what is held.
    std::uint16_t pitchClasses = 0;
};

struct DelayedNote
{
    int note = 0;
    int channel = 1;
    std::uint8_t velocity = 100;
    std::int64_t time = 0;
    int triggerNote = -1;
    // Index in heldChords of the chord it belongs to; the same key can hold two chords.
    int heldChord = -1;
};

// Any integer wrapped into 0..n-1 (n > 0), negative values included.
inline int wrapIndex (std::int64_t x, int n) { return (int) (((x % n) + n) % n); }

// A raw MIDI event as far as notes go; a note-on with velocity 0 is a note-off.
enum class NoteEventKind { other, noteOn, noteOff };

inline NoteEventKind noteEventKind (const std::uint8_t* data, int numBytes)
{
    if (numBytes < 3)
        return NoteEventKind::other;

    const int type = data[0] & 0xf0;
    if (type == 0x90 && data[2] != 0)
        return NoteEventKind::noteOn;
    if (type == 0x80 || type == 0x90)
        return NoteEventKind::noteOff;
    return NoteEventKind::other;
}

struct PendingNoteOff
{
    int channel = 1;
    int note = 0;
};

struct ScheduledNoteOff
{
    int note = 0;
    int channel = 1;
    std::int64_t time = 0;
};

struct TakeEvent
{
    float beat = 0.0f;
    bool noteOn = false;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    std::uint8_t channel = 1;  // 1 to 16: the export pairs each note-off with its own channel's note-on
};

struct PreviewVoice
{
    int note = -1;
    float phase = 0.0f;
    float level = 0.0f;
    int channel = 1;
};

// A note-on or note-off that a source asked for, held until the block's requests
// can be put on the wire in sample order.
struct NoteRequest
{
    int pos = 0;
    int channel = 1;
    int note = 0;
    std::uint8_t velocity = 0;
    bool on = false;
    bool hostNoteOff = false;  // the host's own note-off, passing through the engine
};

/*
 * Manages the chord pads: their stored notes, names, edits and one-step undo. Slots hold notes
 * without key or octave; padNoteShift gives the distance to sounding pitch, which getSlotMidiNotes
 * adds and setSlotNotes subtracts. Changes to the slots are published to atomic arrays for the
 * audio side and then saved to the state. In live mode the pads ignore the slots and build chords
 * from the current scale instead.
 */
#include "engine/MirrowenAudioProcessor.h"

#include "theory/ChordNaming.h"
#include "theory/Chords.h"
#include "theory/Scales.h"

#include <algorithm>

namespace
{
juce::String utf8 (const std::string& text) { return juce::String::fromUTF8 (text.c_str()); }

constexpr int padWhiteKeys[7] = { 48, 50, 52, 53, 55, 57, 59 };
} // namespace

// Replaces the pads and publishes them, leaving the save to the caller. Pads beyond count become
// empty, and a null source empties all of them. Passing slots itself skips the copy and only trims
// and republishes.
void MirrowenAudioProcessor::applySlots (const ChordSlot* source, int count, const juce::String& label, bool custom)
{
    if (source != slots)
        for (int i = 0; i < numPads; ++i)
            slots[i] = (source != nullptr && i < count) ? source[i] : ChordSlot {};

    // A pad plays and shows only what it can hold; longer lists from files would make
    // every refresh and export of the pad pay for notes never heard.
    for (int i = 0; i < numPads; ++i)
    {
        if (slots[i].notes.size() > (size_t) maxPadNotes)
            slots[i].notes.resize ((size_t) maxPadNotes);
        publishPadToAudio (i);
    }

    customLabel = label;
    slotsCustom = custom;
}

void MirrowenAudioProcessor::publishPadToAudio (int pad)
{
    // Each value is written whole, so a block running meanwhile never sees a torn note.
    const auto& notes = slots[pad].notes;
    const int n = juce::jmin ((int) notes.size(), maxPadNotes);

    for (int j = 0; j < n; ++j)
        padNotesAudio[pad][j].store (notes[(size_t) j], std::memory_order_relaxed);

    // The count is limited to maxPadNotes, the same bound as the loop above, so it covers only
    // entries that were written.
    padNoteCountsAudio[pad].store (n, std::memory_order_relaxed);
}

// At chordOctave 1 the octave part is 12 - 12 = 0 and only the key shift remains.
int MirrowenAudioProcessor::padNoteShift() const
{
    return keyShift (juce::jlimit (0, 11, paramInt (params.key))) + 12 * paramInt (params.chordOctave) - 12;
}

// Notes pushed outside 0 to 127 are dropped, so the result can be shorter than the slot, or empty.
// The slot's order is kept.
std::vector<int> MirrowenAudioProcessor::getSlotMidiNotes (int pad) const
{
    std::vector<int> out;
    if (pad < 0 || pad >= numPads)
        return out;

    const int shift = padNoteShift();

    for (int s : slots[pad].notes)
    {
        const int m = s + shift;
        if (m >= 0 && m <= 127)
            out.push_back (m);
    }

    return out;
}

// Trusts the stored name only if its root is among the slot's notes, and then transposes it to the
// key. Otherwise the name is worked out from the sounding notes, which already include the key, so
// its root needs no shift. An invalid pad leaves rootPitchClass at -1.
juce::String MirrowenAudioProcessor::getSlotChordName (int pad, int& rootPitchClass) const
{
    rootPitchClass = -1;
    if (pad < 0 || pad >= numPads)
        return {};

    const int key = paramInt (params.key);
    const bool flats = prefersFlats (juce::jlimit (0, 11, key), paramInt (params.scale));
    const auto& slot = slots[pad];
    const int root = parseNoteName (slot.name);

    const bool rootAmongNotes = root >= 0
        && std::any_of (slot.notes.begin(), slot.notes.end(), [root] (int s) { return toPitchClass (s) == root; });

    if (rootAmongNotes)
    {
        // The extra 12 keeps the sum from going negative for a downward key shift and does not
        // change the pitch class.
        rootPitchClass = toPitchClass (root + keyShift (key) + 12);
        return utf8 (transposeChordName (slot.name, keyShift (key), flats));
    }

    const auto name = chordNameFromNotes (getSlotMidiNotes (pad), -1, flats);
    rootPitchClass = parseNoteName (name);
    return utf8 (name);
}

// Gathers what a pad shows. Mode 1 reads the stored slot and sorts it here; live mode takes a
// chord that is already sorted. A pad without notes returns an empty result, with no name or
// numeral.
PadChordInfo MirrowenAudioProcessor::getPadChord (int pad) const
{
    PadChordInfo info;
    if (pad < 0 || pad >= numPads)
        return info;

    const int kc = juce::jlimit (0, 11, paramInt (params.key));
    int root = -1;

    if (paramInt (params.mode) == 1)
    {
        info.notes = getSlotMidiNotes (pad);
        if (info.notes.empty())
            return {};

        std::sort (info.notes.begin(), info.notes.end());
        info.name = getSlotChordName (pad, root);
    }
    else
    {
        auto chord = getLiveChordForDegree (pad);
        if (chord.notes.empty())
            return {};

        info.notes = std::move (chord.notes);
        info.name = utf8 (chord.name);
        root = parseNoteName (chord.name);
    }

    info.numeral = utf8 (romanNumeralFor (root, kc, info.notes));
    return info;
}

int MirrowenAudioProcessor::getPadTriggerNote (int pad) const
{
    // Chord presets sit on fixed white keys whatever the key or scale, so numPads must not exceed
    // the table's seven entries.
    if (paramInt (params.mode) == 1)
        return padWhiteKeys[juce::jlimit (0, numPads - 1, pad)];

    return getScaleDegreeNote (pad);
}

int MirrowenAudioProcessor::getScaleDegreeNote (int degree) const
{
    const int kc = juce::jlimit (0, 11, paramInt (params.key));
    const auto& row = getScaleDefinition (paramInt (params.scale));
    const int c = row.count;
    const int d = wrapIndex (degree, c);
    // The modulo folds the degree into the octave from 48 to 59, so notes need not rise with the
    // degree: key 9 plus interval 7 is 16, which gives 52.
    return 48 + (kc + row.intervals[d]) % 12;
}

ChordSlot MirrowenAudioProcessor::getLiveChordForDegree (int degree) const
{
    const auto s = getChordSettings();
    int out[16] {};
    int chordDegree = -1, octaveNote = -1;
    // The count is limited to the size of out, because assign below reads that many entries.
    const int count = juce::jlimit (0, 16, buildChordForNote (getScaleDegreeNote (degree), s, out, chordDegree, octaveNote));

    ChordSlot chord;
    chord.notes.assign (out, out + count);
    if (chord.notes.empty())
        return {};

    std::sort (chord.notes.begin(), chord.notes.end());
    chord.name = chordNameFromNotes (chord.notes, toPitchClass (octaveNote), prefersFlats (s.key, s.scale));
    return chord;
}

void MirrowenAudioProcessor::setSlotNotes (int pad, const std::vector<int>& midiNotes)
{
    if (pad < 0 || pad >= numPads)
        return;

    // A restore carried out later would overwrite this edit.
    carryOutPendingReload();

    const int shift = padNoteShift();

    std::vector<int> stored;
    for (int m : midiNotes)
    {
        // The inverse of getSlotMidiNotes: the current shift is removed, so a later key change
        // moves the pad along with it.
        const int s = m - shift;
        if (s >= 0 && s <= 127)
            stored.push_back (s);
    }

    // Sorted before the cut, so that a list that is too long loses its highest notes. unique
    // removes only neighbours, so it needs the sorted order too.
    std::sort (stored.begin(), stored.end());
    stored.erase (std::unique (stored.begin(), stored.end()), stored.end());
    if ((int) stored.size() > maxPadNotes)
        stored.resize ((size_t) maxPadNotes);

    // Named from the stored notes, without the key, because getSlotChordName transposes this name
    // when it is shown.
    slots[pad].name = chordNameFromNotes (stored, -1, false);
    slots[pad].notes = stored;
    publishPadToAudio (pad);

    slotsCustom = true;

    // The prefix check keeps repeated edits from nesting the label inside itself.
    if (! customLabel.startsWith ("Edited"))
        customLabel = "Edited (" + getCurrentSourceName() + ")";

    saveSlotsToState();
}

// Fills the pads with chords on successive scale degrees, taking a snapshot first so that
// undoSlotEdit can bring the old pads back.
void MirrowenAudioProcessor::generateSlotsFromScale()
{
    snapshotSlots();

    const int scale = paramInt (params.scale);
    const int chordType = paramInt (params.chordType);
    const int chordNotes = paramInt (params.chordNotes);
    const int inversion = paramInt (params.inversion);
    const int voicing = paramInt (params.voicing);

    const auto& row = getScaleDefinition (scale);
    const int c = row.count;
    if (c <= 0)
        return;

    ChordSlot generated[numPads];

    for (int i = 0; i < numPads; ++i)
    {
        const int degree = i % c;
        // Scales with fewer degrees than pads start again an octave higher: with five degrees, pad
        // 5 is degree 0 lifted by 12.
        const int lift = 12 * (i / c);

        auto notes = buildScaleChordVector (scale, degree, chordType, chordNotes);

        if (inversion > 0)
            applyInversion (notes, inversion);

        applyVoicing (notes.data(), (int) notes.size(), voicing);

        auto& slot = generated[i];
        for (int n : notes)
        {
            // Stored from base 48 without the key, which padNoteShift adds on reading. A chord of
            // 0, 4, 7 without lift is stored as 48, 52, 55.
            const int s = 48 + n + lift;
            if (s >= 0 && s <= 127)
                slot.notes.push_back (s);
        }

        slot.name = chordNameFromNotes (slot.notes, row.intervals[degree] % 12, false);
    }

    applySlots (generated, numPads, "Generated", true);
    saveSlotsToState();
}

void MirrowenAudioProcessor::snapshotSlots()
{
    // The snapshot must hold the restored pads, not the ones a pending restore replaces.
    carryOutPendingReload();

    for (int i = 0; i < numPads; ++i)
        slotsSnapshot[i] = slots[i];

    snapshotLabel = customLabel;
    snapshotCustom = slotsCustom;
    snapshotBankIndex = bankIndex.load();
    snapshotPresetIndex = presetIndex.load();
    hasSnapshot = true;
}

// Swaps the pads with the snapshot, so a second call redoes the edit. The current pads, label and
// indices are copied first, since applySlots overwrites them, and they enter the snapshot only
// after it has been applied. Returns false if no snapshot exists.
bool MirrowenAudioProcessor::undoSlotEdit()
{
    if (! hasSnapshot)
        return false;

    carryOutPendingReload();

    ChordSlot replaced[numPads];
    for (int i = 0; i < numPads; ++i)
        replaced[i] = slots[i];

    const auto replacedLabel = customLabel;
    const bool replacedCustom = slotsCustom;
    const int replacedBank = bankIndex.load();
    const int replacedPreset = presetIndex.load();

    applySlots (slotsSnapshot, numPads, snapshotLabel, snapshotCustom);
    bankIndex.exchange (snapshotBankIndex);
    presetIndex.exchange (snapshotPresetIndex);
    // Saved after the bank and preset indices are back, so that they belong to the restored pads.
    saveSlotsToState();

    for (int i = 0; i < numPads; ++i)
        slotsSnapshot[i] = std::move (replaced[i]);

    snapshotLabel = replacedLabel;
    snapshotCustom = replacedCustom;
    snapshotBankIndex = replacedBank;
    snapshotPresetIndex = replacedPreset;
    return true;
}

// Live mode names the key and custom pads use their label. A bank index outside the factory list
// means that preset selects a user preset. An index that fits no list gives "Preset".
juce::String MirrowenAudioProcessor::getCurrentSourceName() const
{
    if (paramInt (params.mode) != 1)
    {
        const int key = paramInt (params.key);
        return "Live " + juce::String (noteNameSpelled (key, prefersFlats (key, paramInt (params.scale))));
    }

    if (slotsCustom)
        return customLabel.isNotEmpty() ? customLabel : juce::String ("Custom");

    const auto& banks = getFactoryBanks();
    const int bank = bankIndex.load();
    const int preset = presetIndex.load();

    if (bank >= 0 && bank < (int) banks.size())
    {
        const auto& presets = banks[(size_t) bank].presets;
        if (preset >= 0 && preset < (int) presets.size())
            return utf8 (presets[(size_t) preset].name);
        return "Preset";
    }

    if (preset >= 0 && preset < userPresetNames.size())
        return userPresetNames[preset];

    return "Preset";
}

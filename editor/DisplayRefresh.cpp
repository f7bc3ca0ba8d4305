/*
 * Keeps the window in step with the processor by polling. A timer tick reads the parameters and
 * the processor's atomics and hands them to the chips, cards, pads, keyboard, output bars and
 * readout. The two costlier parts, the LIVE text rows and the chord readout, each build a string
 * key from what they depend on and stop early while it equals the last one. A toast is only a text
 * and an expiry time: setting one paints nothing, and the next tick picks it up through the status
 * text.
 */
#include "editor/MirrowenAudioProcessorEditor.h"

#include "editor/look/LabelText.h"
#include "theory/ChordNaming.h"
#include "theory/Scales.h"

#include <algorithm>
#include <vector>

namespace
{
    juce::Colour padColourFor (int padIndex)
    {
        // A negative index means no pad and takes the first colour; the remainder of a negative
        // number would not be a valid array index.
        return Palette::padColours[(size_t) (padIndex >= 0 ? padIndex % 7 : 0)];
    }

    // Note names in order of first appearance, each once.
    juce::StringArray uniqueNoteNames (const std::vector<int>& notes, bool flats)
    {
        // Octaves are dropped before the comparison, so 60, 64, 67, 72 give three names, not four.
        juce::StringArray names;
        for (const int note : notes)
            names.addIfNotAlreadyThere (noteNameSpelled (note % 12, flats));
        return names;
    }

    // Bit n stands for pitch class n. Key 2 with intervals 0, 2 and 4 sets bits 2, 4 and 6, which
    // is 0x54.
    std::uint16_t inScaleMaskFor (int key, int scale)
    {
        const auto& definition = getScaleDefinition (scale);
        std::uint16_t mask = 0;
        for (int i = 0; i < definition.count; ++i)
            mask = (std::uint16_t) (mask | (1u << toPitchClass (key + definition.intervals[i])));
        return mask;
    }

    // Whether a pad holding `padNotes` (ascending) sounds `sounded`: the same notes, or all
    // of them moved by the same whole octaves (a live-scale key played in another octave).
    bool padSoundsNotes (const std::vector<int>& padNotes, std::vector<int> sounded)
    {
        // Both front() calls and the shared index below rely on this check.
        if (padNotes.empty() || padNotes.size() != sounded.size())
            return false;

        // `sounded` is passed by value, so sorting it leaves the caller's order alone.
        std::sort (sounded.begin(), sounded.end());
        // For a pad of 48, 52, 55, the notes 64, 60, 67 sort to 60, 64, 67 and shift by 12, a
        // match. The inversion 52, 55, 60 shifts by 4 and is refused. Downward shifts work too,
        // since -12 % 12 is 0.
        const int shift = sounded.front() - padNotes.front();

        if (shift % 12 != 0)
            return false;

        for (size_t i = 0; i < sounded.size(); ++i)
            if (sounded[i] - padNotes[i] != shift)
                return false;

        return true;
    }

    juce::String signedNumber (int d)
    {
        // Zero and negative numbers go without a plus: 1 gives "+1", 0 gives "0".
        return (d > 0 ? "+" : "") + juce::String (d);
    }
}

//============================================================================== status line
void MirrowenAudioProcessorEditor::showToast (const juce::String& text, int durationMs)
{
    toastText = text;
    // The sum may wrap past the counter's end; isToastShowing() allows for that by taking the
    // difference as signed.
    toastExpiryMs = millisecondClock() + (std::uint32_t) durationMs;
}

bool MirrowenAudioProcessorEditor::isToastShowing() const
{
    // The counter wraps every 49.7 days: compare the time left, not the two counts.
    return toastText.isNotEmpty() && (std::int32_t) (toastExpiryMs - millisecondClock()) > 0;
}

juce::String MirrowenAudioProcessorEditor::getStatusText() const
{
    if (isToastShowing())
        return toastText;

    const auto& p = *audioProcessor;
    return p.paramOn (p.params.snapOn) ? juce::String (juce::CharPointer_UTF8 ("SNAP ON \xc2\xb7 no wrong notes"))
                                       : juce::String (juce::CharPointer_UTF8 ("SNAP OFF \xc2\xb7 free play"));
}

juce::String MirrowenAudioProcessorEditor::getFormatBadgeText() const
{
    const auto wrapper = audioProcessor->wrapperType;

    if (wrapper == juce::AudioProcessor::wrapperType_AudioUnit)
        return "AU";

    if (wrapper == juce::AudioProcessor::wrapperType_Standalone)
        return "APP";

    // Stands for every wrapper type other than the two tested above.
    return "VST3";
}

//============================================================================== timer
void MirrowenAudioProcessorEditor::timerCallback()
{
    syncControlsFromParameters();
    refreshPads();
    refreshReadout();

    // The two halves are separate relaxed loads, used for display only and read again on the next
    // tick.
    const auto low = audioProcessor->soundingNoteMask[0].load (std::memory_order_relaxed);
    const auto high = audioProcessor->soundingNoteMask[1].load (std::memory_order_relaxed);
    keyboard.setSoundingMask (low, high);
    outputBars.setState (low, high, padColourFor (audioProcessor->lastPadIndex.load (std::memory_order_relaxed)));

    if (onboarding != nullptr && onboarding->isVisible())
        onboarding->refresh();

    if (orbitTabVisible)
        refreshOrbitControls();

    refreshRightArea();
    refreshStatusOverChildren();
}

void MirrowenAudioProcessorEditor::refreshRightArea()
{
    // Retire an expired toast, so that it cannot come back once the time left, read
    // modulo the counter's range, turns positive again 24.8 days later.
    if (toastText.isNotEmpty() && ! isToastShowing())
        toastText.clear();

    // This comes after the toast is retired, so toasts expire on ORBIT as well.
    if (orbitTabVisible)
        return;

    const auto& p = *audioProcessor;

    // The snap letter is needed because a toast hides the snap text while the melody line still
    // depends on it. The "t" tells a toast from a default status line of the same wording, as the
    // two differ in colour.
    const auto key = getStatusText() + juce::String (p.paramInt (p.params.key)) + ":"
                     + juce::String (p.paramInt (p.params.scale)) + (p.paramOn (p.params.snapOn) ? "s" : "f")
                     + (isToastShowing() ? "t" : "");

    if (key == rightAreaKey)
        return;

    // Of the right area the window itself draws only the melody and status lines; the
    // children there repaint themselves.
    rightAreaKey = key;
    // paint() draws the stored rows, so they must be laid out anew before the repaint is served.
    layOutLiveTextRows();
    // The melody and status areas together, from 325 to 971 across and 477 to 491 down, with 4
    // units added on each side.
    repaint (canvasToWindow ({ 321.0f, 473.0f, 654.0f, 22.0f }));
}

void MirrowenAudioProcessorEditor::syncControlsFromParameters()
{
    const auto& p = *audioProcessor;
    const int key = p.paramInt (p.params.key);
    const int scale = p.paramInt (p.params.scale);
    const int chordType = p.paramInt (p.params.chordType);
    const int chordNotes = p.paramInt (p.params.chordNotes);
    const int voicing = p.paramInt (p.params.voicing);
    const int inversion = p.paramInt (p.params.inversion);
    const int chordOctave = p.paramInt (p.params.chordOctave);
    const bool snapOn = p.paramOn (p.params.snapOn);
    const bool arpOn = p.paramOn (p.params.arpOn);
    const bool arpLatch = p.paramOn (p.params.arpLatch);
    const int arpRate = p.paramInt (p.params.arpRate);
    const int arpPattern = p.paramInt (p.params.arpPattern);
    const int arpOctaves = p.paramInt (p.params.arpOctaves);
    const bool seqOn = p.paramOn (p.params.seqOn);
    const int seqPattern = p.paramInt (p.params.seqPattern);
    const int seqRate = p.paramInt (p.params.seqRate);
    const int mode = p.paramInt (p.params.mode);

    for (int i = 0; i < keyChips.size(); ++i)
        keyChips[i]->setSelected (key == i);

    // The chips stand for chosen scales through their table, while the box below is indexed by the
    // scale number itself.
    for (int j = 0; j < scaleChips.size(); ++j)
        scaleChips[j]->setSelected (scale == scaleChoices[j].scale);

    // Set without notification, so that showing a parameter is not taken for a user's choice.
    if (scaleBox.getSelectedItemIndex() != scale)
        scaleBox.setSelectedItemIndex (scale, juce::dontSendNotification);

    // Type and note count must both match; a combination outside the table leaves every chip
    // unselected.
    for (int k = 0; k < chordTypeChips.size(); ++k)
        chordTypeChips[k]->setSelected (chordType == chordTypeChoices[k].chordType
                                        && chordNotes == chordTypeChoices[k].chordNotes);

    for (int i = 0; i < voicingChips.size(); ++i)
        voicingChips[i]->setSelected (voicing == i);

    inversionStepper.setValueText (juce::String (inversion));
    // The parameter counts from 0, with 1 as the middle: 0, 1, 2 show as "-1", "0", "+1".
    octaveStepper.setValueText (signedNumber (chordOctave - 1));

    strumKnob.setValue (juce::jlimit (0.0f, 1.0f, p.paramValue (p.params.strumRate)));
    humanKnob.setValue (juce::jlimit (0.0f, 1.0f, p.paramValue (p.params.humanize)));

    snapCard.setOn (snapOn);
    soundCard.setOn (audioProcessor->internalSoundOn.load());
    arpCard.setOn (arpOn);
    // With the arpeggiator off the card shows off, even while the latch parameter stays on.
    latchCard.setOn (arpLatch && arpOn);
    seqCard.setOn (seqOn);

    for (int i = 0; i < arpRateChips.size(); ++i)
        arpRateChips[i]->setSelected (arpOn && arpRate == i);
    for (int i = 0; i < arpDirectionChips.size(); ++i)
        arpDirectionChips[i]->setSelected (arpOn && arpPattern == i);
    // The parameter holds the number of octaves, so the chip at index 0 means 1.
    for (int i = 0; i < arpOctaveChips.size(); ++i)
        arpOctaveChips[i]->setSelected (arpOn && arpOctaves == i + 1);

    arpStatusLabel.setText (arpOn ? "ON" : "tap to enable", juce::dontSendNotification);

    const float arpAlpha = arpOn ? 1.0f : 0.45f;
    for (auto* rows : { &arpRateChips, &arpDirectionChips, &arpOctaveChips })
        for (auto* chip : *rows)
            chip->setAlpha (arpAlpha);
    latchCard.setAlpha (arpAlpha);

    const float seqAlpha = seqOn ? 1.0f : 0.45f;
    if (patternBox.getSelectedItemIndex() != seqPattern)
        patternBox.setSelectedItemIndex (seqPattern, juce::dontSendNotification);
    patternBox.setAlpha (seqAlpha);

    for (int i = 0; i < seqRateChips.size(); ++i)
    {
        seqRateChips[i]->setSelected (seqOn && seqRate == i);
        seqRateChips[i]->setAlpha (seqAlpha);
    }

    // ORBIT is a tab but not a mode, so it overrides the mode's index.
    tabs.setSelectedIndex (orbitTabVisible ? 2 : mode);

    presetsButton.setText (audioProcessor->getCurrentSourceName(), 12.0f, false);

    // With snap off all twelve pitch classes count as in scale.
    keyboard.setInScaleMask (snapOn ? inScaleMaskFor (key, scale) : (std::uint16_t) 0x0FFF);

    readout.setKeyCaption (getKeyScaleCaption (key, scale));
}

void MirrowenAudioProcessorEditor::refreshPads()
{
    const auto& p = *audioProcessor;
    const bool flats = currentKeyPrefersFlats (p);
    const int heldMask = p.heldPadMask.load (std::memory_order_relaxed);
    const bool editable = p.paramInt (p.params.mode) == 1;

    for (int i = 0; i < 7; ++i)
    {
        const auto info = p.getPadChord (i);
        // A pad without notes shows a dash and no note names.
        const bool empty = info.notes.empty();
        const juce::String name = empty ? juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94")) : info.name;
        const juce::String noteText = empty ? juce::String() : uniqueNoteNames (info.notes, flats).joinIntoString (" ");
        const auto colour = Palette::padColours[(size_t) i];
        // Bit i belongs to pad i: a mask of 5 marks the first and third pads as held.
        const bool held = (heldMask >> i) & 1;

        pads[i].setContent ("0" + juce::String (i + 1), name, info.numeral, noteText, colour);
        pads[i].setHeld (held);
        pads[i].setEditable (editable);

        miniPads[i].setContent (name, colour);
        miniPads[i].setHeld (held);
    }
}

void MirrowenAudioProcessorEditor::refreshReadout()
{
    const auto& p = *audioProcessor;
    const int size = p.lastChordSize.load (std::memory_order_relaxed);
    // With no chord to show, the readout keeps what it had.
    if (size <= 0)
        return;

    std::vector<int> notes;
    // At most twelve slots are read, whatever the size says, and negative entries are skipped.
    for (int i = 0; i < juce::jmin (size, 12); ++i)
        if (const int note = p.lastChordNotes[i].load (std::memory_order_relaxed); note >= 0)
            notes.push_back (note);

    if (notes.empty())
        return;

    const int pad = p.lastPadIndex.load (std::memory_order_relaxed);
    const int key = p.paramInt (p.params.key);
    const int scale = p.paramInt (p.params.scale);

    // The pad's chord, its numeral and the spelling of the names all follow mode, key and scale.
    juce::String changeKey = juce::String (pad) + ":" + juce::String (p.paramInt (p.params.mode)) + ":"
                             + juce::String (key) + ":" + juce::String (scale) + ":";
    // Pad 2 in mode 0, key 0, scale 1 with notes 60, 64, 67 gives "2:0:0:1:60,64,67,".
    for (const int note : notes)
        changeKey << note << ",";

    // Without this, every tick would add another pulse for the same chord.
    if (changeKey == readoutKey)
        return;

    readoutKey = changeKey;

    const auto accent = padColourFor (pad);
    const bool flats = prefersFlats (key, scale);

    // After a change of mode, key or scale the pad may hold another chord than the one that
    // sounded; its name and numeral are only used while they describe these notes.
    juce::String name, numeral;
    if (pad >= 0)
    {
        if (const auto info = p.getPadChord (pad); padSoundsNotes (info.notes, notes))
        {
            name = info.name;
            numeral = info.numeral;
        }
    }

    // Reached without a pad, or when its chord no longer matches: the name is then worked out from
    // the notes, and the numeral stays empty.
    if (name.isEmpty())
        name = juce::String (juce::CharPointer_UTF8 (chordNameFromNotes (notes, -1, flats).c_str()));

    readout.setChord (name, numeral, uniqueNoteNames (notes, flats), accent);
    readout.addPulse (accent, 1.0f);
    orbitCanvas.setCentreChord (name, accent);
}

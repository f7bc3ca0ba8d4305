/*
 * Edits the chord of one pad and lets the user hear the result. The sorted list `notes` is the
 * working copy: clicks on the keyboard, quality chips and semitone buttons change it, write it
 * back with setSlotNotes and repaint. Sounding notes are tracked apart in `previewNotes`, which
 * stopPreview turns into note-offs, either before the next audition, after a delay or on
 * destruction. Drawing and hit testing share getKeyBounds, so what is seen is what is clicked, and
 * both rely on the bounds set in resized.
 */
#include "editor/overlays/ChordEditorModal.h"

#include "editor/look/Fonts.h"
#include "editor/look/LabelText.h"
#include "editor/look/Palette.h"
#include "editor/overlays/OverlayPanel.h"
#include "engine/MirrowenAudioProcessor.h"
#include "theory/ChordNaming.h"
#include "theory/Scales.h"

#include <algorithm>

namespace
{
    constexpr float previewVelocity = 0.75f;

    int whiteKeysBelow (int note)
    {
        // The count is the note's column in white-key widths: 36 gives 0, 48 gives 7. A black key
        // gets the column of the white key to its right, so 37 gives 1.
        int count = 0;
        for (int n = ChordEditorModal::lowestNote; n < note; ++n)
            if (! ChordEditorModal::isBlackKey (n))
                ++count;
        return count;
    }

    juce::Rectangle<float> insetKey (juce::Rectangle<float> r)
    {
        // Leaves a gap of 1.2 between neighbouring keys; the clamp keeps a tiny key from getting a
        // negative size.
        return { r.getX() + 0.6f, r.getY() + 0.6f,
                 std::max (r.getWidth() - 1.2f, 0.0f), std::max (r.getHeight() - 1.2f, 0.0f) };
    }

    bool holdsNote (const std::vector<int>& v, int note)
    {
        return std::find (v.begin(), v.end(), note) != v.end();
    }
}

ChordEditorModal::ChordEditorModal (MirrowenAudioProcessor& p, int pad)
    : processor (&p), padIndex (pad)
{
    hearButton.setText ("HEAR IT", 13.0f);
    flatButton.setText ("b", 16.0f, false);
    sharpButton.setText ("#", 16.0f, false);
    closeButton.setText ("X", 12.0f, true);

    hearButton.onClick = [this] { previewChord (notes); };
    flatButton.onClick = [this] { transposeChord (-1); };
    sharpButton.onClick = [this] { transposeChord (1); };
    closeButton.onClick = [this]
    {
        // The owner usually destroys this overlay from onClose, so it runs last.
        if (auto close = onClose)
            close();
    };

    for (auto* b : { static_cast<juce::Component*> (&hearButton), static_cast<juce::Component*> (&flatButton),
                     static_cast<juce::Component*> (&sharpButton), static_cast<juce::Component*> (&closeButton) })
        addAndMakeVisible (b);

    const char* chipTexts[] = { "Triads", "7ths", "Sus4", "Add9" };
    for (int k = 0; k < 4; ++k)
    {
        auto chip = std::make_unique<TwChip>();
        chip->setup (chipTexts[k], padColour(), false);
        chip->onClick = [this, k] { setQuality (k); };
        addAndMakeVisible (*chip);
        qualityChips.push_back (std::move (chip));
    }

    notes = processor->getSlotMidiNotes (padIndex);
    // The list must be ascending from the start, since setQuality takes its first note as the
    // root.
    std::sort (notes.begin(), notes.end());
    repaint();
}

ChordEditorModal::~ChordEditorModal()
{
    // Notes still sounding need their note-offs now, because the delayed release does nothing once
    // this component is gone.
    stopPreview();
}

bool ChordEditorModal::isBlackKey (int note)
{
    switch (toPitchClass (note))
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}

juce::Colour ChordEditorModal::padColour() const
{
    // The double modulo keeps the index within 0..6 for a negative pad too: -1 gives 6.
    return Palette::padColours[(size_t) (((padIndex % 7) + 7) % 7)];
}

//==============================================================================
void ChordEditorModal::resized()
{
    // The panel has a fixed size and is centred; everything below is placed relative to its
    // corner.
    const int px = (getWidth() - 540) / 2;
    const int py = (getHeight() - 500) / 2;
    const int pw = 540;

    panelBounds = { px, py, pw, 500 };
    closeButton.setBounds (px + 492, py + 18, 28, 28);
    hearButton.setBounds (px + 22, py + 148, pw - 162, 46);
    flatButton.setBounds (px + pw - 132, py + 148, 52, 46);
    sharpButton.setBounds (px + pw - 74, py + 148, 52, 46);

    // Four chips and three gaps of 6 share the 496 between the margins: d is 478 / 4 = 119, and
    // the chips end 2 short of the right margin.
    const int d = (pw - 62) / 4;
    for (int k = 0; k < (int) qualityChips.size(); ++k)
        qualityChips[(size_t) k]->setBounds (px + 22 + k * (d + 6), py + 238, d, 32);

    keyboardBounds = { px + 22, py + 322, pw - 44, 150 };
}

juce::Rectangle<float> ChordEditorModal::getKeyBounds (int note) const
{
    // An empty rectangle contains no point, so a note off the keyboard can't be hit.
    if (note < lowestNote || note > highestNote)
        return {};

    const auto kb = keyboardBounds.toFloat();
    const float u = kb.getWidth() / (float) numWhiteKeys;
    const float left = kb.getX() + (float) whiteKeysBelow (note) * u;

    // `left` is the seam between two white keys here, and moving back by half the key's width
    // centres the black key on it.
    if (isBlackKey (note))
        return { left - 0.31f * u, kb.getY(), 0.62f * u, 0.6f * kb.getHeight() };

    return { left, kb.getY(), u, kb.getHeight() };
}

int ChordEditorModal::keyAtPosition (juce::Point<float> p) const
{
    // Black keys lie over the white ones, so they are found first.
    for (int n = lowestNote; n <= highestNote; ++n)
        if (isBlackKey (n) && getKeyBounds (n).contains (p))
            return n;

    for (int n = lowestNote; n <= highestNote; ++n)
        if (! isBlackKey (n) && getKeyBounds (n).contains (p))
            return n;

    return -1;
}

//==============================================================================
void ChordEditorModal::paint (juce::Graphics& g)
{
    paintOverlayPanel (g, panelBounds, 0.74f, 0.1f);

    const int px = panelBounds.getX(), py = panelBounds.getY(), pw = panelBounds.getWidth();

    g.setColour (Palette::textMid);
    g.setFont (getMonoFont (10.0f, false).withExtraKerningFactor (0.2f));
    g.drawText ("EDITING PAD 0" + juce::String (padIndex + 1), px + 22, py + 22, 300, 14,
                juce::Justification::centredLeft, true);

    const bool flats = currentKeyPrefersFlats (*processor);

    g.setColour (Palette::white);
    g.setFont (getCondensedFont (38.0f, true));
    g.drawText (juce::String::fromUTF8 (chordNameFromNotes (notes, -1, flats).c_str()),
                px + 22, py + 46, pw - 44, 46, juce::Justification::centredLeft, false);

    juce::StringArray names;
    // The octave number puts middle C, note 60, at 60 / 12 - 1 = 4. Notes beyond the drawn
    // keyboard are still listed here.
    for (int n : notes)
        names.add (juce::String::fromUTF8 (noteNameSpelled (n % 12, flats)) + juce::String (n / 12 - 1));

    g.setColour (Palette::textMuted);
    g.setFont (getMonoFont (12.0f, false));
    g.drawText (names.joinIntoString (juce::String::fromUTF8 ("  \xc2\xb7  ")),
                px + 22, py + 100, pw - 44, 18, juce::Justification::centredLeft, false);

    g.setColour (Palette::textDim);
    g.setFont (getMonoFont (10.0f, false).withExtraKerningFactor (0.16f));
    g.drawText ("SWAP CHORD QUALITY", px + 22, py + 216, 300, 14, juce::Justification::centredLeft, false);
    g.drawText ("NOTES: click to add or remove", px + 22, py + 300, 400, 14, juce::Justification::centredLeft, false);

    const auto colour = padColour();

    // White keys are drawn in a pass of their own before the black ones, which overlap them and
    // would otherwise be partly covered.
    for (int n = lowestNote; n <= highestNote; ++n)
    {
        if (isBlackKey (n))
            continue;

        const auto r = getKeyBounds (n);
        const bool on = holdsNote (notes, n);
        g.setColour (on ? colour : juce::Colour (0xff2a2b38));
        g.fillRoundedRectangle (insetKey (r), 2.5f);

        if (n % 12 == 0)
        {
            g.setColour (on ? Palette::black.withAlpha (0.5f) : Palette::textFaint);
            g.setFont (getMonoFont (7.5f, false));
            // The label sits in the lowest quarter of the key, clear of the black keys, which end
            // at 0.6 of the height.
            g.drawText ("C" + juce::String (n / 12 - 1),
                        juce::Rectangle<float> (r.getX(), r.getY() + 0.75f * r.getHeight(), r.getWidth(), 0.25f * r.getHeight()),
                        juce::Justification::centred, false);
        }
    }

    for (int n = lowestNote; n <= highestNote; ++n)
    {
        if (! isBlackKey (n))
            continue;

        const auto r = insetKey (getKeyBounds (n));
        g.setColour (holdsNote (notes, n) ? colour : juce::Colour (0xff101018));
        g.fillRoundedRectangle (r, 2.0f);
        g.setColour (Palette::black.withAlpha (0.6f));
        g.drawRoundedRectangle (r, 2.0f, 0.8f);
    }
}

//==============================================================================
void ChordEditorModal::mouseDown (const juce::MouseEvent& e)
{
    if (! panelBounds.toFloat().contains (e.position))
    {
        // Calls a copy, so the function outlives this overlay if the call destroys it; no member
        // may be touched after that.
        if (auto close = onClose)
            close();
        return;
    }

    if (! keyboardBounds.toFloat().contains (e.position))
        return;

    const int note = keyAtPosition (e.position);
    if (note < 0)
        return;

    const auto it = std::find (notes.begin(), notes.end(), note);

    if (it == notes.end())
    {
        notes.push_back (note);
        std::sort (notes.begin(), notes.end());

        // Must come before previewNotes is replaced, or the earlier notes would lose their
        // note-offs. It also queues the off of a repeated pitch ahead of its new on.
        stopPreview();
        processor->queueDirectNoteOn (note, previewVelocity);
        previewNotes = { note };
        scheduleRelease();
    }
    else
    {
        // Removing a note plays nothing, and erasing keeps the order. The last note can go too,
        // which stores an empty chord.
        notes.erase (it);
    }

    processor->setSlotNotes (padIndex, notes);
    repaint();
}

// With auditions at 0 and 200 ms, the timer at 450 ms carries serial 1 while the counter is at 2,
// so it does nothing; the one at 650 ms ends the sound.
void ChordEditorModal::scheduleRelease()
{
    // Each audition sounds its full length: the release of an earlier one, which the
    // next audition has already ended, leaves the later one alone.
    const int serial = ++previewSerial;
    // Becomes null when the overlay is deleted, so a timer that fires after closing has nothing to
    // call.
    juce::Component::SafePointer<ChordEditorModal> safe (this);
    juce::Timer::callAfterDelay (previewReleaseMs, [safe, serial]
    {
        if (auto* modal = safe.getComponent(); modal != nullptr && modal->previewSerial == serial)
            modal->stopPreview();
    });
}

void ChordEditorModal::previewChord (const std::vector<int>& chord)
{
    // Runs even for an empty chord, which therefore just silences the current audition. It empties
    // previewNotes, so that list must not be passed in as `chord`.
    stopPreview();
    if (chord.empty())
        return;

    // The argument may be `notes` itself; copy before anything else reads it.
    const std::vector<int> toSound (chord);
    for (int n : toSound)
        processor->queueDirectNoteOn (n, previewVelocity);

    previewNotes = toSound;
    scheduleRelease();
}

void ChordEditorModal::stopPreview()
{
    for (int n : previewNotes)
        processor->queueDirectNoteOff (n);

    // Clearing makes a repeated call harmless: each note-on gets one note-off.
    previewNotes.clear();
}

// Rebuilds the chord upwards from its lowest note, so an inversion or wide voicing is lost. The
// third is kept from the old notes: 60 63 67 with shape 1 becomes 60 63 67 70, and 60 64 67
// becomes 60 64 67 71.
void ChordEditorModal::setQuality (int shape)
{
    if (notes.empty())
        return;

    const int root = notes.front();
    bool hasMinorThird = false, hasMajorThird = false;

    for (int n : notes)
    {
        // Reduced to one octave, so a third played higher up, 15 above the root, still counts as
        // 3.
        const int interval = toPitchClass (n - root);
        hasMinorThird = hasMinorThird || interval == 3;
        hasMajorThird = hasMajorThird || interval == 4;
    }

    // A chord with both thirds or neither counts as major, so a minor triad changed to Sus4 comes
    // back from Triads as major.
    const bool minor = hasMinorThird && ! hasMajorThird;
    const int third = minor ? 3 : 4;

    std::vector<int> intervals;
    switch (shape)
    {
        case 0:  intervals = { 0, third, 7 }; break;
        case 1:  intervals = { 0, third, 7, minor ? 10 : 11 }; break;
        case 2:  intervals = { 0, 5, 7 }; break;
        default: intervals = { 0, third, 7, 14 }; break;
    }

    stopPreview();
    notes.clear();
    for (int i : intervals)
        if (root + i < 128)
            notes.push_back (root + i);

    processor->setSlotNotes (padIndex, notes);
    previewChord (notes);
    repaint();
}

void ChordEditorModal::transposeChord (int semitones)
{
    // All or nothing: if one note would leave 0..127, the chord stays as it is, since moving only
    // the others would change its intervals.
    for (int n : notes)
        if (n + semitones < 0 || n + semitones > 127)
            return;

    stopPreview();
    // An equal shift keeps the list ascending, so no new sort is needed.
    for (auto& n : notes)
        n += semitones;

    processor->setSlotNotes (padIndex, notes);
    previewChord (notes);
    repaint();
}

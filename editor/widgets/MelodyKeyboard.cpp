/*
 * Turns mouse presses and slides on a drawn two-octave keyboard into note-ons and note-offs queued
 * at the processor, and paints which keys sound and which belong to the scale. Hit testing and
 * painting share the same bounds and note functions, so a key looks and plays as the same note.
 * The mouse holds at most one note, kept in currentNote: playNote sets it and releaseCurrentNote
 * ends it, so a slide must release before it plays again. The two masks come in through the
 * setters.
 */
#include "editor/widgets/MelodyKeyboard.h"

#include "editor/look/Palette.h"
#include "engine/MirrowenAudioProcessor.h"

namespace
{
    // Semitones above C for the seven white keys, then for the five black ones.
    constexpr int whiteOffsets[7] { 0, 2, 4, 5, 7, 9, 11 };
    constexpr int blackOffsets[5] { 1, 3, 6, 8, 10 };
    // Index of the white key to the left of each black key. 2 and 6 are absent because no black
    // key follows E or B.
    constexpr int blackAfterWhite[5] { 0, 1, 3, 4, 5 };
    constexpr int firstNote = 60;
}

MelodyKeyboard::MelodyKeyboard (MirrowenAudioProcessor& processorToUse)
    : processor (&processorToUse)
{
}

int MelodyKeyboard::whiteKeyNote (int k)
{
    // k runs over both octaves. Key 9, for example, gives 60 + 12 * 1 + whiteOffsets[2] = 76.
    return firstNote + 12 * (k / 7) + whiteOffsets[k % 7];
}

int MelodyKeyboard::blackKeyNote (int octave, int j)
{
    return firstNote + 12 * octave + blackOffsets[j];
}

juce::Rectangle<float> MelodyKeyboard::getWhiteKeyBounds (int k) const
{
    // Fourteen keys leave 13 gaps of 4 pixels, hence the 52. At a width of 892 a key is 60 wide,
    // keys start every 64 pixels, and the last one runs from 832 to 892.
    const auto kw = ((float) getWidth() - 52.0f) / (float) numWhiteKeys;
    return { (kw + 4.0f) * (float) k, 0.0f, kw, (float) getHeight() };
}

juce::Rectangle<float> MelodyKeyboard::getBlackKeyBounds (int octave, int j) const
{
    const auto w = (float) getWidth();
    const auto bw = 0.054f * w;
    // The boundary after a white key, as a fraction of the full width. The first black key at
    // width 892 is centred at 892 / 14, about 63.7, close to the gap between the first two white
    // keys.
    const auto centre = (float) (blackAfterWhite[j] + 7 * octave + 1) / (float) numWhiteKeys * w;
    return { centre - bw / 2.0f, 0.0f, bw, 0.6f * (float) getHeight() };
}

int MelodyKeyboard::noteAtPosition (juce::Point<float> p) const
{
    // Black keys overlap the white ones, so they must be tested first or the white key beneath
    // would win.
    for (int octave = 0; octave < 2; ++octave)
        for (int j = 0; j < 5; ++j)
            if (getBlackKeyBounds (octave, j).contains (p))
                return blackKeyNote (octave, j);

    for (int k = 0; k < numWhiteKeys; ++k)
        if (getWhiteKeyBounds (k).contains (p))
            return whiteKeyNote (k);

    return -1;
}

bool MelodyKeyboard::isNoteSounding (int note) const
{
    // Guards the array index and the shift below; noteAtPosition's -1 also ends up here as not
    // sounding.
    if (note < 0 || note > 127)
        return false;

    // Each word holds 64 notes. Note 60 is bit 60 of word 0, and note 64 is bit 0 of word 1.
    return ((soundingMask[note >> 6] >> (note & 63)) & 1) != 0;
}

void MelodyKeyboard::setSoundingMask (juce::uint64 low, juce::uint64 high)
{
    if (low == soundingMask[0] && high == soundingMask[1])
        return;

    soundingMask[0] = low;
    soundingMask[1] = high;
    repaint();
}

void MelodyKeyboard::setInScaleMask (juce::uint16 mask)
{
    if (mask == inScaleMask)
        return;

    inScaleMask = mask;
    repaint();
}

void MelodyKeyboard::releaseCurrentNote()
{
    // Makes a release harmless when nothing is held, as after a press that missed the keys.
    if (currentNote < 0)
        return;

    processor->queueNoteOff (currentNote);
    currentNote = -1;
}

void MelodyKeyboard::playNote (int note)
{
    currentNote = note;
    processor->queueNoteOn (note, velocity);
}

//==============================================================================
// No repaints here: a played key lights up once the engine reports it sounding.
void MelodyKeyboard::mouseDown (const juce::MouseEvent& e)
{
    const auto note = noteAtPosition (e.position);

    if (note >= 0)
        playNote (note);
}

void MelodyKeyboard::mouseDrag (const juce::MouseEvent& e)
{
    const auto note = noteAtPosition (e.position);

    // Staying on the same key must not retrigger it, and staying off the keys compares -1 with -1.
    if (note == currentNote)
        return;

    // The old note ends before the new one starts. Sliding into a gap only releases, and coming
    // back onto a key plays it anew.
    releaseCurrentNote();

    if (note >= 0)
        playNote (note);
}

void MelodyKeyboard::mouseUp (const juce::MouseEvent&)
{
    releaseCurrentNote();
}

//==============================================================================
void MelodyKeyboard::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    // The held key counts as lit in a repaint even if the mask does not have its bit.
    const auto isLit = [this] (int note) { return isNoteSounding (note) || note == currentNote; };
    // Bit 0 of the mask stands for C, so the scale is marked alike in both octaves.
    const auto isInScale = [this] (int note) { return ((inScaleMask >> (note % 12)) & 1) != 0; };

    for (int k = 0; k < numWhiteKeys; ++k)
    {
        const auto note = whiteKeyNote (k);
        const auto bounds = getWhiteKeyBounds (k);
        const auto x = bounds.getX(), kw = bounds.getWidth();
        // Starts 8 pixels above the component, so the rounded top corners are cut off and only the
        // lower ones show.
        const juce::Rectangle<float> key (x, -8.0f, kw, juce::jmax (0.0f, h + 8.0f));
        const auto inScale = isInScale (note);

        if (isLit (note))
            g.setColour (Palette::gold);
        else if (inScale)
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff3f2ff), x, 0.0f, juce::Colour (0xffcfd0e6), x, h, false));
        else
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff33343f), x, 0.0f, juce::Colour (0xff25262f), x, h, false));

        g.fillRoundedRectangle (key, 7.0f);
        g.setColour (Palette::black.withAlpha (0.45f));
        g.drawRoundedRectangle (key, 7.0f, 1.0f);

        if (inScale)
        {
            g.setColour (Palette::pink.withAlpha (0.35f));
            // Halo and dot share one centre, 10 pixels above the lower edge.
            g.fillEllipse (x + kw / 2.0f - 5.5f, h - 15.5f, 11.0f, 11.0f);
            g.setColour (Palette::pink);
            g.fillEllipse (x + kw / 2.0f - 3.5f, h - 13.5f, 7.0f, 7.0f);
        }
    }

    // Drawn after all white keys so that they lie on top, matching the order of the hit test.
    for (int octave = 0; octave < 2; ++octave)
        for (int j = 0; j < 5; ++j)
        {
            const auto note = blackKeyNote (octave, j);
            const auto bounds = getBlackKeyBounds (octave, j);
            const auto x = bounds.getX(), bw = bounds.getWidth();
            const juce::Rectangle<float> key (x, -6.0f, bw, juce::jmax (0.0f, 0.6f * h + 5.0f) + 6.0f);
            const auto lit = isLit (note), inScale = isInScale (note);

            if (lit)
                g.setColour (Palette::gold);
            else if (inScale)
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2740), x, 0.0f, juce::Colour (0xff0a0b12), x, 0.6f * h, false));
            else
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xff15161f), x, 0.0f, juce::Colour (0xff05060a), x, 0.6f * h, false));

            g.fillRoundedRectangle (key, 5.0f);
            g.setColour (Palette::black);
            g.drawRoundedRectangle (key, 5.0f, 1.0f);

            // A lit key leaves out the scale strip and stays plain gold.
            if (inScale && ! lit)
            {
                g.setColour (Palette::pink);
                g.fillRect (x, 0.0f, bw, 2.0f);
            }
        }
}

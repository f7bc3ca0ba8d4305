/*
 * Implements two pads that play while pressed: a large one that can also open an editor and be
 * dragged out as a file, and a small one that only plays. The owner feeds content and the held
 * flag in through setters, and presses go out through callbacks. Both light up while held or
 * pressed is set. In both, pressed also marks a release that is still owed, so each path that ends
 * a press clears it before calling onRelease.
 */
#include "editor/widgets/TwPad.h"

#include "editor/look/Fonts.h"
#include "editor/look/SketchPaths.h"
#include "editor/widgets/ExternalFileDrag.h"

namespace
{
    void strokeRoughRect (juce::Graphics& g, juce::Rectangle<float> area, int seed, float jitter, float thickness)
    {
        g.strokePath (makeRoughRectPath (area, seed, jitter, 14.0f),
                      juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

//==============================================================================
void TwPad::setContent (const juce::String& newNumberText, const juce::String& newChordName,
                        const juce::String& newNumeral, const juce::String& newNoteText, juce::Colour newColour)
{
    // All five fields are compared, so a caller can pass the full content on every refresh without
    // causing repaints.
    if (newNumberText == numberText && newChordName == chordName && newNumeral == numeral
        && newNoteText == noteText && newColour == colour)
        return;

    numberText = newNumberText;
    chordName = newChordName;
    numeral = newNumeral;
    noteText = newNoteText;
    colour = newColour;
    repaint();
}

void TwPad::setHeld (bool shouldBeHeld)
{
    if (shouldBeHeld == held)
        return;

    held = shouldBeHeld;
    repaint();
}

void TwPad::setEditable (bool shouldBeEditable)
{
    // The flag also switches the corner's hit test in mouseDown; with it off, a right-click still
    // reaches onEdit.
    if (shouldBeEditable == editable)
        return;

    editable = shouldBeEditable;
    repaint();
}

juce::Rectangle<int> TwPad::getEditBounds() const
{
    // Matches the box in which paint centres the EDIT text, and is larger than the 34 by 14
    // outline drawn there. It does not move with the lifted look.
    return { getWidth() - 44, 4, 42, 22 };
}

int TwPad::getNumberValue() const
{
    // "12b" gives 12; a text that does not start with a digit gives 0.
    return numberText.initialSectionContainingOnly ("0123456789").getIntValue();
}

//==============================================================================
void TwPad::mouseDown (const juce::MouseEvent& e)
{
    // An edit press returns before pressed is set, so it causes neither onPress nor onRelease.
    // Without an onEdit callback, a right-click or a press in the corner plays the pad like any
    // other press.
    if (onEdit && (e.mods.isRightButtonDown() || (editable && getEditBounds().contains (e.getPosition()))))
    {
        onEdit();
        return;
    }

    providerAsked = false;

    // No repaint: the held flag the engine reports next shows the press.
    pressed = true;

    if (onPress)
        onPress();
}

void TwPad::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    providerAsked = false;

    // After a drag, endDrag may already have released the press; the flag keeps onRelease from
    // running twice.
    if (pressed)
    {
        pressed = false;

        if (onRelease)
            onRelease();
    }
}

void TwPad::mouseDrag (const juce::MouseEvent& e)
{
    // An empty file means that no drag starts with this mouse move.
    const auto file = ExternalFileDrag::fileForNewDrag (e, dragging, providerAsked, fileProvider, dragThreshold);

    if (file == juce::File())
        return;

    // The press goes on during the drag so the chord keeps sounding; the end of the
    // drag releases it even when the button comes up outside the window.
    dragging = true;

    if (! ExternalFileDrag::startFrom (*this, file, [] (TwPad& pad) { pad.endDrag(); }))
        dragging = false;
}

void TwPad::endDrag()
{
    dragging = false;

    // Skipped when mouseUp came first and has already sent the release.
    if (pressed)
    {
        pressed = false;

        if (onRelease)
            onRelease();

        // Clearing pressed can change the look, and no mouseUp need follow to bring a repaint.
        repaint();
    }
}

//==============================================================================
void TwPad::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto active = held || pressed;
    const auto e = (float) juce::jmax (0, w - 2), c = (float) juce::jmax (0, h - 2);
    // An active pad is drawn 3 pixels higher. The texts below add dy, while the body's top edge
    // moves from 1 to -2 directly.
    const auto dy = active ? -3 : 0;
    const auto n = getNumberValue();

    if (active)
    {
        g.setColour (colour.withAlpha (0.22f));
        // Reaches 3 pixels beyond the lifted body on each side.
        g.fillRect (-2.0f, -5.0f, juce::jmax (0.0f, e + 6.0f), juce::jmax (0.0f, c + 6.0f));
        g.setColour (colour.withAlpha (0.14f));
        g.fillRect (1.0f, -2.0f, e, c);
        g.setColour (colour);
        // The body's outline uses the seed n + 300 in both states, and the shadow n + 301: pad 3
        // takes 303 and 304.
        strokeRoughRect (g, { 1.0f, -2.0f, e, c }, n + 300, 1.2f, 1.4f);
    }
    else
    {
        g.setColour (Palette::pink.withAlpha (0.45f));
        // The shadow outline is offset by 3 pixels to the right and down, and drawn before the
        // body so that it lies beneath.
        strokeRoughRect (g, { 4.0f, 4.0f, e, c }, n + 301, 1.3f, 1.6f);
        g.setGradientFill (juce::ColourGradient (Palette::panelRaised, 1.0f, 1.0f, Palette::panelTop, 1.0f, c + 1.0f, false));
        g.fillRect (1.0f, 1.0f, e, c);
        g.setColour (Palette::cream.withAlpha (0.22f));
        strokeRoughRect (g, { 1.0f, 1.0f, e, c }, n + 300, 1.2f, 1.0f);
    }

    g.setColour (colour);
    g.setFont (getMonoFont (10.0f, true));
    g.drawText (numberText, 10, dy + 8, 30, 12, juce::Justification::centredLeft, true);

    if (editable)
    {
        g.setColour (Palette::cream.withAlpha (0.1f));
        g.drawRoundedRectangle ((float) (w - 40), (float) (dy + 8), 34.0f, 14.0f, 5.0f, 1.0f);
        g.setColour (Palette::textDim);
        g.setFont (getMonoFont (8.5f, false).withExtraKerningFactor (0.08f));
        g.drawText ("EDIT", w - 44, dy + 4, 42, 22, juce::Justification::centred, true);
    }

    g.setColour (Palette::cream);
    g.setFont (getDisplayFont (21.0f));
    // The text rows are placed so as not to overlap: at h = 100 and dy = 0 the name takes 30 to
    // 56, the numeral 57 to 71 and the notes 82 to 94.
    g.drawText (chordName, 4, h / 2 + dy - 20, w - 8, 26, juce::Justification::centred, true);

    g.setColour (Palette::gold);
    g.setFont (getMonoFont (12.0f, false));
    g.drawText (numeral, 4, h / 2 + dy + 7, w - 8, 14, juce::Justification::centred, true);

    g.setColour (Palette::textMuted);
    g.setFont (getMonoFont (8.5f, false).withExtraKerningFactor (0.04f));
    g.drawText (noteText, 4, h + dy - 18, w - 8, 12, juce::Justification::centred, true);
}

//==============================================================================
void MiniPad::setContent (const juce::String& newLabel, juce::Colour newColour)
{
    if (newLabel == label && newColour == colour)
        return;

    label = newLabel;
    colour = newColour;
    repaint();
}

void MiniPad::setHeld (bool shouldBeHeld)
{
    if (shouldBeHeld == held)
        return;

    held = shouldBeHeld;
    repaint();
}

void MiniPad::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    // Unlike the large pad, this one repaints at once and shows the press without waiting for
    // setHeld.
    repaint();

    if (onPress)
        onPress();
}

void MiniPad::mouseUp (const juce::MouseEvent&)
{
    // A release without a press of its own is dropped, so onRelease follows an onPress.
    if (! pressed)
        return;

    pressed = false;
    repaint();

    if (onRelease)
        onRelease();
}

void MiniPad::paint (juce::Graphics& g)
{
    // The pad stays lit after the mouse is released for as long as the owner keeps held set.
    const auto active = held || pressed;
    const juce::Rectangle<float> frame (0.5f, 0.5f, (float) juce::jmax (0, getWidth() - 1), (float) juce::jmax (0, getHeight() - 1));

    g.setColour (active ? colour.withAlpha (0.22f) : Palette::cream.withAlpha (0.03f));
    g.fillRoundedRectangle (frame, 9.0f);

    g.setColour (active ? colour : Palette::cream.withAlpha (0.08f));
    g.drawRoundedRectangle (frame, 9.0f, active ? 1.3f : 1.0f);

    g.setColour (active ? Palette::white : Palette::textLight);
    g.setFont (getCondensedFont (12.0f, true));
    g.drawText (label, getLocalBounds(), juce::Justification::centred, true);
}

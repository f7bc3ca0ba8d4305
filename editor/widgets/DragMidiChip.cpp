/*
 * Turns a press and drag on the chip into a system drag of the file that fileProvider supplies,
 * and draws the chip. Each mouse move asks ExternalFileDrag for a file and gets an empty one until
 * a drag should start. The dragging flag blocks a second start and brightens the fill, while
 * providerAsked limits a press to one request and is cleared by the next press or release.
 */
#include "editor/widgets/DragMidiChip.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/widgets/ExternalFileDrag.h"

void drawDragChipFrame (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour c, float fillAlpha)
{
    // The one-pixel inset leaves room for the outer half of the 1.2 pixel stroke.
    const juce::Rectangle<float> frame (1.0f, 1.0f, (float) juce::jmax (0, bounds.getWidth() - 2),
                                        (float) juce::jmax (0, bounds.getHeight() - 2));

    g.setColour (c.withAlpha (fillAlpha));
    g.fillRoundedRectangle (frame, 9.0f);

    juce::Path outline, dashed;
    outline.addRoundedRectangle (frame, 9.0f);
    const float dashes[] { 4.0f, 3.0f };
    // Dashes of 4 with gaps of 3. The result is the outline of the dashes themselves, so it is
    // filled and not stroked.
    juce::PathStrokeType (1.2f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (c);
    g.fillPath (dashed);
}

void drawDragChipDiamond (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour c)
{
    const auto cy = (float) juce::jmax (0, bounds.getHeight() - 2) * 0.5f + 1.0f;

    juce::Path diamond;
    diamond.addRoundedRectangle (14.0f, cy - 4.0f, 8.0f, 8.0f, 1.5f);
    // An eighth of a turn about the square's own centre, x = 14 + 4 = 18, stands it on a corner.
    diamond.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4.0f, 18.0f, cy));
    g.setColour (c);
    g.fillPath (diamond);
}

//==============================================================================
void DragMidiChip::mouseDown (const juce::MouseEvent&)
{
    providerAsked = false;
}

void DragMidiChip::mouseDrag (const juce::MouseEvent& e)
{
    const auto file = ExternalFileDrag::fileForNewDrag (e, dragging, providerAsked, fileProvider, dragThreshold);

    if (file == juce::File())
        return;

    // Set before the drag starts, so that an end reported at any later point clears it and is not
    // overwritten.
    dragging = true;
    repaint();

    const auto endDrag = [] (DragMidiChip& chip)
    {
        chip.dragging = false;
        chip.repaint();
    };

    // A drag the system refuses never reports its end.
    if (! ExternalFileDrag::startFrom (*this, file, endDrag))
        endDrag (*this);
}

void DragMidiChip::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    providerAsked = false;
    repaint();
}

void DragMidiChip::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();

    drawDragChipFrame (g, bounds, Palette::gold, dragging ? 0.22f : 0.08f);
    drawDragChipDiamond (g, bounds, Palette::gold);

    g.setColour (Palette::gold);
    g.setFont (getMonoFont (11.0f, true).withExtraKerningFactor (0.1f));
    g.drawText ("DRAG MIDI", 30, 0, getWidth() - 36, getHeight(), juce::Justification::centredLeft, true);
}

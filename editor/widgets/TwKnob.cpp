/*
 * Turns vertical drags into a value from 0 to 1 and draws it as a pointer and a percentage.
 * mouseDown stores the starting value, mouseDrag works out each new value from it, and setValue
 * stores and repaints. Only a drag calls onChange, so the owner can call setValue without being
 * notified in return.
 */
#include "editor/widgets/TwKnob.h"

#include "editor/look/Fonts.h"

void TwKnob::mouseDown (const juce::MouseEvent&)
{
    dragStartValue = value;
}

void TwKnob::mouseDrag (const juce::MouseEvent& e)
{
    // Measured from the start of the drag, so small steps that setValue ignores are not lost.
    // Upward distances are negative: from 0.4, 30 pixels up gives 0.4 + 0.3 = 0.7.
    const auto v = juce::jlimit (0.0f, 1.0f, dragStartValue - (float) e.getDistanceFromDragStartY() / 100.0f);

    // Runs before setValue, so the member still holds the previous value during the callback. It
    // is also called when the value is unchanged, as in a drag beyond either end.
    if (onChange)
        onChange (v);

    setValue (v);
}

void TwKnob::setValue (float v)
{
    v = juce::jlimit (0.0f, 1.0f, v);

    if (std::abs (v - value) > 0.001f)
    {
        value = v;
        repaint();
    }
}

void TwKnob::setLabelAndColour (const juce::String& newLabel, juce::Colour newColour)
{
    label = newLabel;
    colour = newColour;
    repaint();
}

void TwKnob::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    // The left edge of the 64-pixel disc, which stays centred in the width.
    const auto cx = (w - 64.0f) * 0.5f;
    const auto centreX = cx + 32.0f;

    g.setColour (colour.withAlpha (0.16f));
    g.fillEllipse (cx - 5.0f, -5.0f, 74.0f, 74.0f);

    // The radial gradient is centred above the disc's middle at y = 32, so the lighter colour sits
    // in the upper part.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff20222f), centreX, 24.32f,
                                             juce::Colour (0xff111219), centreX, 64.0f, true));
    g.fillEllipse (cx, 0.0f, 64.0f, 64.0f);

    g.setColour (Palette::cream.withAlpha (0.08f));
    g.drawEllipse (cx, 0.0f, 64.0f, 64.0f, 1.0f);
    g.setColour (Palette::cream.withAlpha (0.06f));
    g.drawEllipse (cx + 6.0f, 6.0f, 52.0f, 52.0f, 1.0f);

    // A bar from the centre upwards, swept clockwise through 270 degrees.
    juce::Path pointer;
    pointer.addRoundedRectangle (-1.5f, -24.0f, 3.0f, 24.0f, 1.5f);
    // The bar's lower end lies at the origin, so it must be rotated before it is moved to the
    // disc's centre. Values 0, 0.5 and 1 give -135, 0 and 135 degrees.
    pointer.applyTransform (juce::AffineTransform::rotation (juce::degreesToRadians (value * 270.0f - 135.0f))
                                .translated (centreX, 32.0f));
    g.setColour (colour);
    g.fillPath (pointer);

    g.setColour (Palette::textKnob);
    g.setFont (getMonoFont (9.5f, false).withExtraKerningFactor (0.14f));
    g.drawText (label, juce::Rectangle<float> (0.0f, 72.0f, w, 12.0f), juce::Justification::centred, true);

    g.setColour (Palette::cream);
    g.setFont (getMonoFont (11.0f, false));
    // The text ends at y = 100, so the component needs that height to show it whole.
    g.drawText (juce::String (juce::roundToInt (value * 100.0f)) + "%",
                juce::Rectangle<float> (0.0f, 86.0f, w, 14.0f), juce::Justification::centred, true);
}

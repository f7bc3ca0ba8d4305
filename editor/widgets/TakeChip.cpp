/*
 * Turns one press into either a click or a file drag, and draws the state of the take. The chip
 * stores no recording state: it asks the owner's callbacks at each paint, so a repaint is enough
 * to bring it up to date. The flags pressed, dragging and providerAsked carry a gesture from
 * mouseDown through mouseDrag to mouseUp or endDrag.
 */
#include "editor/widgets/TakeChip.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/widgets/DragMidiChip.h"
#include "editor/widgets/ExternalFileDrag.h"

TakeChip::~TakeChip()
{
    // Ends the callbacks while the members still exist; the Timer base is destroyed after them.
    stopTimer();
}

bool TakeChip::recordingNow() const
{
    return isRecording && isRecording();
}

void TakeChip::refreshState()
{
    // The timer does not check the recording state itself, so this has to run again when a take
    // starts or ends.
    if (recordingNow())
        startTimer (250);
    else
        stopTimer();

    repaint();
}

void TakeChip::timerCallback()
{
    repaint();
}

juce::String TakeChip::textFor (bool recording, bool full, int count)
{
    // The full flag counts only while recording: (false, true, 5) gives "DRAG TAKE", (true, false,
    // 5) gives "REC 5".
    if (! recording)
        return count < 1 ? "REC TAKE" : "DRAG TAKE";

    return full ? juce::String ("TAKE FULL") : "REC " + juce::String (count);
}

//==============================================================================
void TakeChip::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    providerAsked = false;
}

void TakeChip::mouseUp (const juce::MouseEvent&)
{
    // Runs before refreshState below, so a take that the click starts or stops is already seen
    // there.
    if (pressed && ! dragging && onClick)
        onClick();

    // Whatever became of a drag, the next press starts afresh.
    pressed = false;
    dragging = false;
    providerAsked = false;
    refreshState();
}

void TakeChip::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging || providerAsked || ! fileProvider || ! ExternalFileDrag::hasMovedFar (e, dragThreshold))
        return;

    // While recording the chip only clicks: the take is not finished yet.
    if (recordingNow())
        return;

    // From here on the gesture is no click, even if no file comes back or the drag is refused.
    pressed = false;

    const auto file = ExternalFileDrag::askOnce (providerAsked, fileProvider);

    if (file == juce::File())
        return;

    dragging = true;
    repaint();

    // A drag the system refuses never reports its end.
    if (! ExternalFileDrag::startFrom (*this, file, [] (TakeChip& chip) { chip.endDrag(); }))
        endDrag();
}

void TakeChip::endDrag()
{
    dragging = false;
    repaint();
}

//==============================================================================
void TakeChip::paint (juce::Graphics& g)
{
    const auto rec = recordingNow();
    const auto n = eventCount ? eventCount() : 0;
    const auto full = isFull && isFull();

    const auto c = rec ? Palette::lavender : Palette::gold;
    const auto f = dragging ? 0.22f : (rec ? 0.16f : 0.08f);
    const auto bounds = getLocalBounds();

    drawDragChipFrame (g, bounds, c, f);

    const auto cy = (float) juce::jmax (0, getHeight() - 2) * 0.5f + 1.0f;

    // The square and the dot use the colour that g holds after drawDragChipFrame.
    if (rec)
        g.fillRect (14.0f, cy - 4.0f, 8.0f, 8.0f);
    else if (n < 1)
        g.fillEllipse (14.0f, cy - 4.0f, 8.0f, 8.0f);
    else
        drawDragChipDiamond (g, bounds, c);

    g.setColour (c);
    g.setFont (getMonoFont (11.0f, true).withExtraKerningFactor (0.1f));
    g.drawText (textFor (rec, full, n), 30, 0, getWidth() - 36, getHeight(), juce::Justification::centredLeft, true);
}

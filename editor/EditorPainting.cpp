#include "editor/MirrowenAudioProcessorEditor.h"

#include "editor/look/Look.h"

#include <array>
#include <cmath>
#include <tuple>
#include <utility>

namespace
{
    void strokeOnePixel (juce::Graphics& g, const juce::Path& path)
    {
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }

    void drawTextIn (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification j)
    {
        g.drawText (text, area, j, true);
    }

    // The LIVE panel's two lines share one row: the melody line from the left, the status
    // line against the right end.
    const juce::Rectangle<float> melodyArea { 325.0f, 477.0f, 400.0f, 14.0f };
    const juce::Rectangle<float> liveStatusArea { 571.0f, 477.0f, 400.0f, 14.0f };
    // Top right inside the orbit canvas, clear of the frozen badge; its left end keeps
    // clear of the rings. A long toast runs on in the rows below it.
    const juce::Rectangle<float> orbitStatusRow { 570.0f, 140.0f, 400.0f, 14.0f };
    constexpr int orbitStatusRowsMost = 3;

    // Left between two texts of a row, so that they never read as one.
    constexpr float textGap = 12.0f;
    // How far the melody line steps aside at most for a long status line: its start,
    // "MELODY: locked to" and the key, stays.
    constexpr float melodyShortestWidth = 200.0f;
    // How far from its centre a planet draws at most (full velocity, flashing), with the
    // pixels its edge smooths into.
    constexpr float planetReach = 7.0f + 8.0f + 8.0f + 2.0f;
    // Kept between those planets and a toast above them.
    constexpr float planetGap = 3.0f;

    juce::Font melodyFont() { return getMonoFont (10.0f, false).withExtraKerningFactor (0.18f); }
    juce::Font statusFont() { return getMonoFont (9.0f, false).withExtraKerningFactor (0.10f); }
    // A status line too long for its room is set smaller, down to this size, then elided.
    float smallestStatusHeight() { return getMonoFont (7.5f, false).getHeight(); }

    // The drop caption sits in the middle of the window; on ORBIT that is where the orbit's
    // centre disc lies, so there it moves down, clear of the disc, and centres under it.
    juce::Rectangle<float> dropCaptionArea (bool orbitShowing, const OrbitCanvas& canvas)
    {
        const juce::Rectangle<float> window { 0.0f, 0.0f, 1000.0f, 772.0f };
        if (! orbitShowing)
            return window;

        const auto disc = canvas.getPosition().toFloat() + canvas.centre();
        const float halfWidth = juce::jmin (disc.x, window.getRight() - disc.x);
        return { disc.x - halfWidth, disc.y + OrbitCanvas::sunRadius + 12.0f, 2.0f * halfWidth, 24.0f };
    }

    // The whole pixels that lie inside the area.
    juce::Rectangle<int> pixelsWithin (juce::Rectangle<float> r)
    {
        // Rounds inwards, so a pixel the child covers partly still gets the backdrop. At a scale
        // of 1.1 the readout's left and right edges, 312 and 984, become 343.2 and 1082.4, and
        // pixels 344 up to 1082 are kept.
        return juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (r.getX()), (int) std::ceil (r.getY()),
                                                         (int) std::floor (r.getRight()), (int) std::floor (r.getBottom()));
    }
}

// The frame's outlines never change; the readout and orbit animations repaint through this
// paint many times a second, so they are built once.
void MirrowenAudioProcessorEditor::buildFramePaths()
{
    // Coordinates ending in .5 centre a one-unit stroke on a pixel row or column at scale 1: y =
    // 55.5 covers 55 to 56.
    outlinePath = makeRoughRectPath ({ 0.5f, 0.5f, 999.0f, 771.0f }, 11, 1.2f, 14.0f);
    headerRulePath = makeJitterLinePath ({ 0.0f, 55.5f }, { 1000.0f, 55.5f }, 19, 0.9f, 12.0f);
    badgeOutlinePath = makeRoughRectPath ({ 916.0f, 15.5f, 72.0f, 25.0f }, 41, 0.9f, 10.0f);
    columnRulePath = makeJitterLinePath ({ 295.5f, 56.0f }, { 295.5f, 772.0f }, 29, 0.9f, 12.0f);

    juce::GlyphArrangement glyphs;
    // The huge width limit keeps the word from being curtailed. Laying it out at the origin lets
    // the transform below stretch it without shifting its start.
    glyphs.addCurtailedLineOfText (getDisplayFont (24.0f).withExtraKerningFactor (0.03f), "VELLODRIN",
                                   0.0f, 0.0f, 1.0e10f, false);
    juce::Path text;
    glyphs.createPath (text);
    // Maps x to 1.14x + 100 and y to y + 40: 14 percent wider, starting at 100, with the baseline
    // at 40.
    text.applyTransform (juce::AffineTransform (1.14f, 0.0f, 100.0f, 0.0f, 1.0f, 40.0f));

    wordmarkPath = wobblePath (text, 1.8f, 1.3f);
    // Copied after the wobble, so the shadow has exactly the same outline as the word it sits
    // behind.
    wordmarkShadowPath = wordmarkPath;
    wordmarkShadowPath.applyTransform (juce::AffineTransform::translation (2.5f, 2.5f));
}

//============================================================================== own painting
void MirrowenAudioProcessorEditor::paint (juce::Graphics& g)
{
    {
        // The animated children draw what lies under them from their own copy, so their
        // frames need nothing from here.
        juce::Graphics::ScopedSaveState saved (g);

        if (! LayerCache::isDrawingAfresh())
            for (const juce::Component* child : { (const juce::Component*) &readout, (const juce::Component*) &orbitCanvas })
                if (child->isVisible() && child->getAlpha() >= 1.0f)
                    g.excludeClipRegion (pixelsWithin (child->getBounds().toFloat().transformedBy (child->getTransform())));

        if (! g.isClipEmpty())
            paintBackdrop (g);
    }

    if (orbitTabVisible)
        return;

    g.addTransform (getCanvasTransform());
    melodyRow.draw (g);
    statusRow.draw (g);
}

void MirrowenAudioProcessorEditor::TextRow::draw (juce::Graphics& g) const
{
    if (text.isEmpty() || ! g.clipRegionIntersects (area.expanded (4.0f).getSmallestIntegerContainer()))
        return;

    g.setColour (colour);
    g.setFont (font);
    drawTextIn (g, text, area, justification);
}

// Run when a text of the row changes.
void MirrowenAudioProcessorEditor::layOutLiveTextRows()
{
    std::tie (melodyRow, statusRow) = liveTextRowsFor (getStatusText());
}

// Where the status line fits the room the melody line leaves, both stand where they always
// do; a longer one (a toast naming a long file) has the melody line step aside, down to its
// shortest, then is set smaller, then elided.
std::pair<MirrowenAudioProcessorEditor::TextRow, MirrowenAudioProcessorEditor::TextRow>
MirrowenAudioProcessorEditor::liveTextRowsFor (const juce::String& status) const
{
    const auto& p = *audioProcessor;
    const juce::String melody = "MELODY: " + (p.paramOn (p.params.snapOn)
        ? "locked to " + getKeyScaleCaption (p.paramInt (p.params.key), p.paramInt (p.params.scale))
        : juce::String ("free play"));

    const float rowWidth = liveStatusArea.getRight() - melodyArea.getX() - textGap;
    const float melodyWidth = juce::jmin (melodyFont().getStringWidthFloat (melody), melodyArea.getWidth());
    const float statusWidth = statusFont().getStringWidthFloat (status);
    const float melodyRoom = juce::jlimit (juce::jmin (melodyWidth, melodyShortestWidth), melodyWidth,
                                           rowWidth - statusWidth);

    TextRow melodyLine { melody, melodyFont(), melodyRoom < melodyWidth ? melodyArea.withWidth (melodyRoom) : melodyArea,
                         juce::Justification::centredLeft, Palette::textMid };

    // Set against the right end, the line shows the same pixels in any box that holds it whole.
    return { std::move (melodyLine), fittedStatusRow (status, liveStatusArea.withLeft (melodyArea.getX() + melodyRoom + textGap)) };
}

MirrowenAudioProcessorEditor::TextRow MirrowenAudioProcessorEditor::fittedStatusRow (const juce::String& text, juce::Rectangle<float> area) const
{
    return statusRowIn (text, fontToFitWidth (statusFont(), text, area.getWidth(), smallestStatusHeight()), area);
}

MirrowenAudioProcessorEditor::TextRow MirrowenAudioProcessorEditor::statusRowIn (const juce::String& text, const juce::Font& font,
                                                                                 juce::Rectangle<float> area) const
{
    return { text, font, area, juce::Justification::centredRight, isToastShowing() ? Palette::gold : Palette::pink };
}

void MirrowenAudioProcessorEditor::paintBackdrop (juce::Graphics& g)
{
    // The layer's content differs between the tabs, so a copy made for the other one must be
    // dropped before drawing.
    if (backdropLayerForOrbit != orbitTabVisible)
    {
        backdropLayer.invalidate();
        backdropLayerForOrbit = orbitTabVisible;
    }

    // A window not laid out yet still paints the canvas at scale 1.
    const auto area = getWidth() > 0 ? getLocalBounds() : juce::Rectangle<int> (logicalWidth, logicalHeight);
    backdropLayer.draw (g, *this, area, [this] (juce::Graphics& lg) { paintBackdropAfresh (lg); }, true);
}

// Everything of the window's own painting that changes only with the size and the tab.
void MirrowenAudioProcessorEditor::paintBackdropAfresh (juce::Graphics& g)
{
    // Fills the whole window before the clip narrows, because the window is declared opaque and
    // may have margins around the canvas.
    g.fillAll (Palette::night);
    // The clip has to come before the transform, since getCanvasBounds is in window pixels.
    g.reduceClipRegion (getCanvasBounds());   // the drips and outline stray past the canvas edge
    g.addTransform (getCanvasTransform());

    g.setGradientFill (juce::ColourGradient (Palette::backgroundTop, 0.0f, 0.0f,
                                             Palette::backgroundBottom, 0.0f, (float) logicalHeight, false));
    g.fillRect (0, 0, logicalWidth, logicalHeight);

    if (backdropImage.isNull())
        backdropImage = makeBackgroundImage();

    // The image is centred on (648, 158), the middle of the readout: 312 + 672 / 2 and 72 + 172 /
    // 2.
    g.setOpacity (0.085f);
    g.drawImageAt (backdropImage, 648 - backdropImage.getWidth() / 2, 158 - backdropImage.getHeight() / 2);
    g.setOpacity (1.0f);

    // The wordmark stands for all the frame paths, as buildFramePaths fills them together. This
    // must run before the first stroke below.
    if (wordmarkPath.isEmpty())
        buildFramePaths();

    // The cast selects the 0 to 255 alpha scale, so 41 is about 16 percent opacity.
    g.setColour (Palette::cream.withAlpha ((juce::uint8) 41));
    strokeOnePixel (g, outlinePath);

    drawSunMark (g, 34.0f, 28.0f, 11.0f, Palette::gold.withAlpha ((juce::uint8) 153));
    fillDiamondMark (g, { 66.0f, 17.0f, 22.0f, 22.0f }, Palette::lavender, Palette::gold);

    g.setColour (Palette::gold);
    g.fillPath (wordmarkShadowPath);
    g.setColour (Palette::pink);
    g.fillPath (wordmarkPath);

    // Measured from the finished outline, so the byline keeps its gap of 16 units whatever width
    // the font gives the word.
    const int wordmarkRight = juce::roundToInt (wordmarkPath.getBounds().getRight());
    g.setColour (Palette::textDim);
    g.setFont (getMonoFont (10.5f, false).withExtraKerningFactor (0.12f));
    drawTextIn (g, "BY KESTRUNE", { (float) (wordmarkRight + 16), 20.0f, 160.0f, 16.0f }, juce::Justification::centredLeft);

    g.setColour (Palette::gold.withAlpha ((juce::uint8) 153));
    strokeOnePixel (g, headerRulePath);

    drawPaintDrip (g, 298.0f, 56.0f, 34.0f, Palette::pink);
    drawPaintDrip (g, 987.0f, 56.0f, 22.0f, Palette::pink);

    g.setColour (Palette::cream.withAlpha ((juce::uint8) 56));
    strokeOnePixel (g, badgeOutlinePath);
    g.setColour (Palette::textFaint);
    g.setFont (getMonoFont (10.0f, false).withExtraKerningFactor (0.14f));
    drawTextIn (g, getFormatBadgeText(), { 916.0f, 16.0f, 72.0f, 25.0f }, juce::Justification::centred);

    g.setColour (Palette::cream.withAlpha ((juce::uint8) 26));
    strokeOnePixel (g, columnRulePath);

    // These belong to the LIVE layout: the hint ends at x = 712, 8 units before the take chip, and
    // the panel frames the keyboard and the text lines above it.
    if (! orbitTabVisible)
    {
        g.setColour (Palette::textCaption);
        g.setFont (getMonoFont (10.0f, false));
        drawTextIn (g, "drag to your DAW", { 622.0f, 257.0f, 90.0f, 34.0f }, juce::Justification::centredRight);

        drawSketchPanel (g, { 312.0f, 467.0f, 672.0f, 236.0f }, Palette::panelTop, Palette::panelBottom);
    }
}

//============================================================================== over the children
// Where the status line shows above the children: a showing toast on the ORBIT tab, and
// over the presets overlay. None where the LIVE panel's own line is the one seen, and
// where no toast shows: ORBIT has no default status line.
MirrowenAudioProcessorEditor::StatusPlace MirrowenAudioProcessorEditor::statusPlaceOverChildren() const
{
    if (! isToastShowing())
        return StatusPlace::none;

    if (presetsModal != nullptr && presetsModal->isVisible())
        return StatusPlace::presetsOverlay;

    const bool covered = chordEditor != nullptr || (onboarding != nullptr && onboarding->isVisible());
    return orbitTabVisible && ! covered ? StatusPlace::orbit : StatusPlace::none;
}

juce::Rectangle<float> MirrowenAudioProcessorEditor::statusAreaOverChildren() const
{
    return statusAreaAt (statusPlaceOverChildren());
}

juce::Rectangle<float> MirrowenAudioProcessorEditor::statusAreaAt (StatusPlace place) const
{
    switch (place)
    {
        case StatusPlace::presetsOverlay:
        {
            // In the panel's title row, left of its close button.
            const auto panel = presetsModal->panelBounds.toFloat();
            return { panel.getX() + 178.0f, panel.getY() + 27.0f, 400.0f, 14.0f };
        }
        case StatusPlace::orbit:  return orbitStatusArea();
        case StatusPlace::none:   break;
    }

    return {};
}

// All the rows an ORBIT toast may take.
juce::Rectangle<float> MirrowenAudioProcessorEditor::orbitStatusArea() const
{
    auto area = orbitStatusRowArea (0);
    for (int row = 1; row < orbitStatusRowsMost; ++row)
        area = area.getUnion (orbitStatusRowArea (row));
    return area;
}

// An ORBIT status row, each one further down, from where the outer ring's planets no longer
// pass under it.
juce::Rectangle<float> MirrowenAudioProcessorEditor::orbitStatusRowArea (int row) const
{
    const auto rowArea = orbitStatusRow.translated (0.0f, (float) row * orbitStatusRow.getHeight());
    const auto canvas = orbitCanvas.getBounds().toFloat();
    if (canvas.isEmpty())
        return rowArea;

    const auto centre = canvas.getPosition() + orbitCanvas.centre();
    const float reach = orbitCanvas.ringRadius (OrbitCanvas::numRings - 1) + planetReach + planetGap;
    const float below = juce::jmax (0.0f, centre.y - rowArea.getBottom());

    if (below >= reach)
        return rowArea;

    const float clearFrom = centre.x + std::sqrt (reach * reach - below * below);
    return rowArea.withLeft (juce::jlimit (rowArea.getX(), rowArea.getRight(), clearFrom));
}

// A toast on ORBIT is set no smaller than the LIVE panel sets the same toast: on one row
// where it fits, else running on down the rows, broken at blanks, at the largest size
// down to the LIVE panel's where that holds it; else filled to the end of every row at
// the LIVE panel's size, and elided on the last only when even that cannot hold it.
std::vector<MirrowenAudioProcessorEditor::TextRow> MirrowenAudioProcessorEditor::orbitStatusRows (const juce::String& text) const
{
    std::array<juce::Rectangle<float>, orbitStatusRowsMost> areas;
    for (int row = 0; row < orbitStatusRowsMost; ++row)
        areas[(size_t) row] = orbitStatusRowArea (row);

    // The longest start of `rest` that the font sets within `width`.
    const auto fittingLength = [] (const juce::String& rest, const juce::Font& font, float width)
    {
        int low = 0, high = rest.length();
        while (low < high)
        {
            const int mid = (low + high + 1) / 2;
            if (font.getStringWidthFloat (rest.substring (0, mid)) <= width)
                low = mid;
            else
                high = mid - 1;
        }
        return low;
    };

    // The text broken into the rows, and whether it fits them whole.
    const auto breakInto = [&] (const juce::Font& font, bool atBlanks, juce::StringArray& lines)
    {
        lines.clear();
        auto rest = text.trim();

        for (size_t row = 0; row < areas.size() && rest.isNotEmpty(); ++row)
        {
            const int fitting = fittingLength (rest, font, areas[row].getWidth());
            if (fitting >= rest.length() || row + 1 == areas.size())
            {
                lines.add (rest);
                return fitting >= rest.length();
            }

            // A word longer than the row is broken where the row ends.
            const int blank = atBlanks ? rest.substring (0, fitting + 1).lastIndexOfChar (' ') : -1;
            const int cut = juce::jmax (1, blank > 0 ? blank : fitting);
            lines.add (rest.substring (0, cut).trimEnd());
            rest = rest.substring (cut).trimStart();
        }

        return rest.isEmpty();
    };

    const float liveHeight = liveTextRowsFor (text).second.font.getHeight();
    auto font = statusFont();
    juce::StringArray lines;

    while (! breakInto (font, true, lines))
    {
        if (font.getHeight() <= liveHeight)
        {
            breakInto (font, false, lines);
            break;
        }

        font = font.withHeight (juce::jmax (liveHeight, font.getHeight() * 0.97f));
    }

    std::vector<TextRow> rows;
    for (int row = 0; row < lines.size(); ++row)
        rows.push_back (statusRowIn (lines[row], font, areas[(size_t) row]));
    return rows;
}

void MirrowenAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    g.addTransform (getCanvasTransform());

    // Drawn only while the window's state still puts it there; the next tick fits it anew.
    if (overChildrenStatus.area == statusAreaOverChildren())
        for (const auto& row : overChildrenStatus.rows)
            row.draw (g);

    if (fileDragHover)
        paintDropOverlay (g);
}

void MirrowenAudioProcessorEditor::refreshStatusOverChildren()
{
    const auto place = statusPlaceOverChildren();
    const auto area = statusAreaAt (place);
    const auto text = area.isEmpty() ? juce::String() : getStatusText();

    if (area == overChildrenStatus.area && text == overChildrenStatus.text)
        return;

    // A line laid out a pixel wider than its box may stand that pixel past it.
    if (! overChildrenStatus.area.isEmpty())
        repaint (canvasToWindow (overChildrenStatus.area.expanded (2.0f)));
    if (! area.isEmpty())
        repaint (canvasToWindow (area.expanded (2.0f)));

    overChildrenStatus = { area, text, {} };
    if (place == StatusPlace::orbit)
        overChildrenStatus.rows = orbitStatusRows (text);
    else if (! area.isEmpty())
        overChildrenStatus.rows.push_back (fittedStatusRow (text, area));
}

void MirrowenAudioProcessorEditor::paintDropOverlay (juce::Graphics& g)
{
    const juce::Rectangle<float> area (5.0f, 5.0f, 990.0f, 762.0f);

    g.setColour (Palette::night.withAlpha ((juce::uint8) 140));
    g.fillRoundedRectangle (area, 16.0f);
    g.setColour (Palette::gold);
    g.drawRoundedRectangle (area, 16.0f, 2.5f);
    g.setFont (getMonoFont (16.0f, true).withExtraKerningFactor (0.14f));
    drawTextIn (g, "DROP MIDI TO KOLVE CHORDS", dropCaptionArea (orbitTabVisible, orbitCanvas), juce::Justification::centred);
}

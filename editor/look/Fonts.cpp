/*
 * Turns the embedded font data into typefaces and hands out fonts at the editor's design sizes.
 * Each typeface getter keeps its result in a local static, so the data is parsed on first use and
 * shared from then on. The public font functions pick a typeface and multiply the requested height
 * by its scale, while fontToFitWidth works on a finished font and its real height.
 */
#include "editor/look/Fonts.h"

#include <BinaryData.h>

juce::Typeface::Ptr loadEmbeddedTypeface (const void* data, std::size_t numBytes)
{
    return juce::Typeface::createSystemTypefaceFor (data, numBytes);
}

juce::Typeface::Ptr getAntonTypeface()
{
    // The static is initialised once, even if several threads call at the same time, and its
    // reference keeps the typeface alive between uses.
    static const juce::Typeface::Ptr typeface = loadEmbeddedTypeface (BinaryData::AntonRegular_ttf,
                                                                       (std::size_t) BinaryData::AntonRegular_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getBarlowRegularTypeface()
{
    static const juce::Typeface::Ptr typeface = loadEmbeddedTypeface (BinaryData::BarlowCondensedRegular_ttf,
                                                                       (std::size_t) BinaryData::BarlowCondensedRegular_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getBarlowSemiBoldTypeface()
{
    static const juce::Typeface::Ptr typeface = loadEmbeddedTypeface (BinaryData::BarlowCondensedSemiBold_ttf,
                                                                       (std::size_t) BinaryData::BarlowCondensedSemiBold_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getSpaceMonoRegularTypeface()
{
    static const juce::Typeface::Ptr typeface = loadEmbeddedTypeface (BinaryData::SpaceMono400_ttf,
                                                                       (std::size_t) BinaryData::SpaceMono400_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getSpaceMonoBoldTypeface()
{
    static const juce::Typeface::Ptr typeface = loadEmbeddedTypeface (BinaryData::SpaceMono700_ttf,
                                                                       (std::size_t) BinaryData::SpaceMono700_ttfSize);
    return typeface;
}

namespace
{
    // The nominal design sizes are cap-height-ish; these factors give the typefaces' real heights.
    constexpr float displayAndMonoScale = 1.16f;
    // A condensed font requested at 13 gets a real height of 16.64.
    constexpr float condensedScale = 1.28f;

    juce::Font fontFor (const juce::Typeface::Ptr& typeface, float height)
    {
        return juce::Font (typeface).withHeight (height);
    }
}

juce::Font getDisplayFont (float height)
{
    return fontFor (getAntonTypeface(), height * displayAndMonoScale);
}

juce::Font getMonoFont (float height, bool bold)
{
    return fontFor (bold ? getSpaceMonoBoldTypeface() : getSpaceMonoRegularTypeface(), height * displayAndMonoScale);
}

juce::Font getCondensedFont (float height, bool semibold)
{
    return fontFor (semibold ? getBarlowSemiBoldTypeface() : getBarlowRegularTypeface(), height * condensedScale);
}

// minHeight is compared with the font's real height, after scaling. It wins over maxWidth, so very
// long text can still come out too wide and the caller has to allow for that.
juce::Font fontToFitWidth (const juce::Font& font, const juce::String& text, float maxWidth, float minHeight)
{
    auto fitted = font;

    // Widths grow with the height; a second step absorbs rounding in the glyph metrics.
    for (int step = 0; step < 2; ++step)
    {
        const auto width = fitted.getStringWidthFloat (text);

        if (width <= maxWidth || fitted.getHeight() <= minHeight)
            break;

        // The factor 0.995 aims slightly below the limit. A font of height 20 whose text is 120
        // wide, with 100 allowed, shrinks to about 16.58.
        fitted = fitted.withHeight (juce::jmax (minHeight, fitted.getHeight() * maxWidth / width * 0.995f));
    }

    return fitted;
}

#include "engine/MirrowenAudioProcessor.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// JUCE's parser recurses once per nested element and needs one "<" for each, so this
// bounds its stack use however the markup is arranged; real documents use a few dozen.
constexpr int maxMarkupCount = 1024;

// The leading decimal integer as C's atoi reads it, saturating instead of overflowing.
int readInt (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    std::int64_t v = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        v = juce::jmin<std::int64_t> (v * 10 + (c - '0'), (std::int64_t) std::numeric_limits<int>::max() + 1);

    v = negative ? -v : v;
    return (int) juce::jlimit<std::int64_t> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v);
}

int readInt (const juce::var& v, int fallback)
{
    return v.isVoid() ? fallback : readInt (v.toString());
}

bool readBool (const juce::var& v, bool fallback)
{
    if (v.isVoid())
        return fallback;

    const auto text = v.toString();
    return readInt (text) != 0 || text.trim().equalsIgnoreCase ("true") || text.trim().equalsIgnoreCase ("yes");
}

double readDouble (const juce::var& v, double fallback)
{
    if (v.isVoid())
        return fallback;

    const double d = v.toString().getDoubleValue();
    return std::isfinite (d) ? d : fallback;
}

// True when the text cannot nest deeper than the formats need and carries no DTD:
// our documents never have one, and a DTD is the only way to make the parser read
// other files or expand entities into markup.
bool isShallowXml (const juce::String& text)
{
    const char* p = text.toRawUTF8();
    int depth = 0, markup = 0;

    auto skipPast = [&p] (const char* end)
    {
        const char* found = std::strstr (p, end);
        p = found != nullptr ? found + std::strlen (end) : p + std::strlen (p);
    };

    while (*p != 0)
    {
        if (*p++ != '<')
            continue;

        if (++markup > maxMarkupCount)
            return false;

        if (std::strncmp (p, "!--", 3) == 0)
            skipPast ("-->");
        else if (std::strncmp (p, "![CDATA[", 8) == 0)
            skipPast ("]]>");
        else if (*p == '?')
            skipPast ("?>");
        else if (*p == '!')
        {
            const char* doctype = "!DOCTYPE";
            int i = 0;
            while (doctype[i] != 0 && std::toupper ((unsigned char) p[i]) == doctype[i])
                ++i;
            if (doctype[i] == 0)
                return false;
        }
        else if (*p == '/')
        {
            depth = juce::jmax (0, depth - 1);
            skipPast (">");
        }
        else
        {
            if (++depth > MirrowenAudioProcessor::maxXmlDepth)
                return false;

            char quote = 0, previous = 0;
            for (; *p != 0; ++p)
            {
                if (quote != 0)
                {
                    if (*p == quote)
                        quote = 0;
                }
                else if (*p == '"' || *p == '\'')
                    quote = *p;
                else if (*p == '>')
                    break;

                previous = *p;
            }

            if (*p == '>')
            {
                ++p;
                if (previous == '/')
                    --depth;
            }
        }
    }

    return true;
}

// True when every "&#" starts a character reference XML allows: digits, ';' and a value
// that is a character. JUCE 7 reads past the end of the text after "&#x" without digits,
// takes any character as a decimal digit and writes values beyond Unicode as broken text.
bool hasWellFormedCharacterReferences (const char* text)
{
    for (const char* p = std::strstr (text, "&#"); p != nullptr; p = std::strstr (p + 2, "&#"))
    {
        const bool hex = p[2] == 'x' || p[2] == 'X';
        const char* digits = p + (hex ? 3 : 2);
        const int maxDigits = hex ? 8 : 12;
        std::int64_t value = 0;
        const char* q = digits;

        for (; q - digits < maxDigits && (hex ? std::isxdigit ((unsigned char) *q) : std::isdigit ((unsigned char) *q)); ++q)
            value = juce::jmin<std::int64_t> (value * (hex ? 16 : 10) + juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *q), 0x110000);

        if (q == digits || *q != ';' || value < 1 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;
    }

    return true;
}

// Looked for in the raw text, because a malformed tag can make JUCE 7's parser read as
// content what looks quoted: a processing instruction after text inside an element makes
// it loop forever. The formats have none but the declaration at the start.
bool avoidsParserFaults (const juce::String& text)
{
    const char* start = text.toRawUTF8();
    while (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n')
        ++start;

    const char* pi = std::strstr (start, "<?");
    if (pi == start)
        pi = std::strstr (start + 2, "<?");

    return pi == nullptr && hasWellFormedCharacterReferences (start);
}

juce::ValueTree findChild (const juce::ValueTree& tree, const char* type)
{
    return tree.getChildWithName (type);
}

// The tree's child of this type, appended when missing, emptied for rewriting.
juce::ValueTree emptiedChild (juce::ValueTree& tree, const char* type)
{
    auto child = findChild (tree, type);
    if (! child.isValid())
    {
        child = juce::ValueTree (type);
        tree.appendChild (child, nullptr);
    }

    child.removeAllChildren (nullptr);
    return child;
}

// Parameter values from outside are brought into their ranges here: the tree's
// listeners would otherwise pass NaN or infinity straight to the audio thread.
void sanitiseParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts)
{
    for (auto child : tree)
    {
        if (! child.hasType ("PARAM"))
            continue;

        auto* param = apvts.getParameter (child.getProperty ("id").toString());
        const auto* value = child.getPropertyPointer ("value");
        if (param == nullptr || value == nullptr)
            continue;

        const auto& range = param->getNormalisableRange();
        const float f = (float) *value;
        const bool usable = std::isfinite (f) && f >= range.start && f <= range.end;
        const float safe = usable ? f : range.convertFrom0to1 (param->getDefaultValue());
        if (! usable)
            child.setProperty ("value", safe, nullptr);
    }
}

Orbital::Planet readPlanet (const juce::ValueTree& t)
{
    const Orbital::Planet d;
    Orbital::Planet p;
    p.active = readBool (t.getProperty ("active"), d.active);
    p.degree = readInt (t.getProperty ("degree"), d.degree);

    const int ring = readInt (t.getProperty ("ring"), d.ring);
    p.ring = (ring >= 0 && ring <= 5) ? ring : d.ring;

    const double phase = readDouble (t.getProperty ("phase"), d.phase);
    p.phase = (phase >= 0.0 && phase <= 1.0) ? (float) phase : d.phase;

    const double vel = readDouble (t.getProperty ("vel"), d.velocity);
    p.velocity = (vel >= 0.05 && vel <= 1.0) ? (float) vel : d.velocity;

    const int oct = readInt (t.getProperty ("oct"), d.octave);
    p.octave = (oct >= -1 && oct <= 1) ? oct : d.octave;
    return p;
}
} // namespace

//==============================================================================
std::vector<int> MirrowenAudioProcessor::parseStoredNotes (const juce::String& text)
{
    // A pad holds at most maxPadNotes, so reading stops there however long the text is.
    std::vector<int> notes;
    auto isSeparator = [] (juce::juce_wchar c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    auto p = text.getCharPointer();

    while (! p.isEmpty() && notes.size() < (size_t) maxPadNotes)
    {
        if (isSeparator (*p))
        {
            ++p;
            continue;
        }

        const auto start = p;
        while (! p.isEmpty() && ! isSeparator (*p))
            ++p;

        const int n = readInt (juce::String (start, p));
        if (n >= 1 && n <= 127)
            notes.push_back (n);
    }

    return notes;
}

juce::String MirrowenAudioProcessor::formatStoredNotes (const std::vector<int>& notes)
{
    juce::String text;
    for (int n : notes)
        text << n << ' ';
    return text.trim();
}

std::unique_ptr<juce::XmlElement> MirrowenAudioProcessor::parseXmlSafely (const juce::String& text)
{
    if (! isShallowXml (text) || ! avoidsParserFaults (text))
        return {};

    juce::XmlDocument doc (text);
    return doc.getDocumentElement();
}

void MirrowenAudioProcessor::carryOutPendingReload()
{
    // A restore that has not been applied yet must win over whatever the caller is
    // about to write into the tree.
    if (! reloadingFromState && reloadPending.load())
        handleUpdateNowIfNeeded();
}

//==============================================================================
void MirrowenAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state;
    {
        const juce::ScopedLock sl (stateLock);
        state = apvts.copyState();
    }

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void MirrowenAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxStateBytes)
        return;

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
        return;

    const int length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return;

    // The text ends at its zero byte; JUCE's parser walks past the end of malformed UTF-8.
    const auto* chars = reinterpret_cast<const char*> (bytes + 8);
    const int textBytes = (int) strnlen (chars, (size_t) juce::jmin (length, sizeInBytes - 8));
    if (! juce::CharPointer_UTF8::isValidString (chars, textBytes))
        return;

    const auto text = juce::String::fromUTF8 (chars, textBytes);
    const auto xml = parseXmlSafely (text);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("Vellodrin"))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    sanitiseParameterValues (tree, apvts);

    {
        // The flag goes up together with the new tree, so a message-thread writer that
        // takes the lock next already sees that the restore must win.
        const juce::ScopedLock sl (stateLock);
        apvts.replaceState (tree);
        reloadPending.exchange (true);
    }

    onboardingSeen.store (true);
    triggerAsyncUpdate();
}

//==============================================================================
void MirrowenAudioProcessor::saveSlotsToState()
{
    carryOutPendingReload();

    const juce::ScopedLock sl (stateLock);

    // A restore that arrived meanwhile is reloaded next; its pads must not be overwritten.
    if (reloadPending.load())
        return;

    auto& state = apvts.state;
    state.setProperty ("bankIndex", bankIndex.load(), nullptr);
    state.setProperty ("presetIndex", presetIndex.load(), nullptr);
    state.setProperty ("slotsCustom", slotsCustom, nullptr);
    state.setProperty ("customLabel", customLabel, nullptr);

    auto slotsTree = emptiedChild (state, "SLOTS");

    for (const auto& slot : slots)
    {
        juce::ValueTree s ("SLOT");
        s.setProperty ("name", juce::String::fromUTF8 (slot.name.c_str()), nullptr);
        s.setProperty ("notes", formatStoredNotes (slot.notes), nullptr);
        slotsTree.appendChild (s, nullptr);
    }
}

void MirrowenAudioProcessor::loadSlotsFromState()
{
    const juce::ScopedValueSetter<bool> reloading (reloadingFromState, true);

    juce::ValueTree state;
    {
        const juce::ScopedLock sl (stateLock);
        state = apvts.state.createCopy();
    }

    const bool custom = readBool (state.getProperty ("slotsCustom"), false);
    const int bank = readInt (state.getProperty ("bankIndex"), 0);
    const int preset = readInt (state.getProperty ("presetIndex"), 0);
    const auto slotsTree = findChild (state, "SLOTS");
    const bool hasSlots = slotsTree.getNumChildren() > 0;

    auto applyStoredSlots = [&] (bool customFlag)
    {
        const int k = juce::jmin (slotsTree.getNumChildren(), numPads);
        ChordSlot read[numPads];

        for (int j = 0; j < k; ++j)
        {
            const auto child = slotsTree.getChild (j);
            read[j].name = child.getProperty ("name").toString().toStdString();
            read[j].notes = parseStoredNotes (child.getProperty ("notes").toString());
        }

        const auto* label = state.getPropertyPointer ("customLabel");
        applySlots (read, k, label != nullptr ? label->toString() : juce::String ("Custom"), customFlag);
        bankIndex.exchange (bank);
        presetIndex.exchange (preset);
    };

    if (custom && hasSlots)
    {
        applyStoredSlots (true);
        return;
    }

    const int bankCount = (int) getFactoryBanks().size();
    if (bank < bankCount)
    {
        loadFactoryPreset (bank, preset);
        return;
    }

    refreshPresetList();
    if (tryLoadUserPreset (preset))
        return;

    // The named user preset is gone or unreadable: the pads saved with the project are
    // the best account of it, shown under their own label.
    if (hasSlots)
    {
        applyStoredSlots (true);
        saveSlotsToState();
    }
    else
    {
        loadFactoryPreset (0, 0);
    }
}

void MirrowenAudioProcessor::savePlanetsToState()
{
    carryOutPendingReload();

    const juce::ScopedLock sl (stateLock);
    if (reloadPending.load())
        return;

    auto& state = apvts.state;
    auto planetsTree = emptiedChild (state, "PLANETS");

    for (const auto& p : planets)
    {
        juce::ValueTree t ("PLANET");
        t.setProperty ("active", p.active, nullptr);
        t.setProperty ("degree", p.degree, nullptr);
        t.setProperty ("ring", p.ring, nullptr);
        t.setProperty ("phase", (double) p.phase, nullptr);
        t.setProperty ("vel", (double) p.velocity, nullptr);
        t.setProperty ("oct", p.octave, nullptr);
        planetsTree.appendChild (t, nullptr);
    }
}

void MirrowenAudioProcessor::loadPlanetsFromState()
{
    const juce::ScopedValueSetter<bool> reloading (reloadingFromState, true);

    juce::ValueTree planetsTree;
    {
        const juce::ScopedLock sl (stateLock);
        planetsTree = findChild (apvts.state, "PLANETS").createCopy();
    }

    if (planetsTree.getNumChildren() == 0)
        return;

    Orbital::Planet read[numPlanets];
    const int k = juce::jmin (planetsTree.getNumChildren(), numPlanets);
    for (int j = 0; j < k; ++j)
        read[j] = readPlanet (planetsTree.getChild (j));

    setPlanets (read);
}

int MirrowenAudioProcessor::getEditorWidth() const
{
    const juce::ScopedLock sl (stateLock);
    return readInt (apvts.state.getProperty ("editorWidth"), 0);
}

void MirrowenAudioProcessor::setEditorWidth (int width)
{
    carryOutPendingReload();

    const juce::ScopedLock sl (stateLock);
    if (reloadPending.load())
        return;

    apvts.state.setProperty ("editorWidth", width, nullptr);
}

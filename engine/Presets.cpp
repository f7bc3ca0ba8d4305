#include "engine/MirrowenAudioProcessor.h"

#include "engine/RegularFile.h"

#include <algorithm>

namespace
{
struct PresetFolder
{
    const char* vendor;
    const char* product;
    const char* extensions[3];
};

// Every file of these folders whose extension matches is listed; the earlier and the
// sibling product keep their files in folders of their own.
constexpr PresetFolder presetFolders[] = {
    { "Kestrune", "Vellodrin", { ".vldpreset", ".twpreset", ".mwpreset" } },
    { "KTMZ", "Mirrowen", { ".mwpreset", nullptr, nullptr } },
    { "Kestrune", "Tarnwick", { ".twpreset", nullptr, nullptr } },
};

// Patterns match ignoring letter case on every platform, as they do where the
// format began.
bool matchesExtension (const juce::String& fileName, const PresetFolder& folder)
{
    for (const char* ext : folder.extensions)
        if (ext != nullptr && fileName.endsWithIgnoreCase (ext))
            return true;
    return false;
}

// The file name after the last separator, cut before its last "." when there is one.
juce::String displayNameOf (const juce::String& path)
{
    const auto name = path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    const int dot = name.lastIndexOfChar ('.');
    return dot >= 0 ? name.substring (0, dot) : name;
}

// What follows a name's last dot counts as an extension only when it reads as one: a
// short run of letters and digits that starts with a letter ("txt", "mid", "vldpreset").
bool isTypedExtension (const juce::String& tail)
{
    constexpr int longest = 9;   // as long as the preset extension itself
    static const juce::String letters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    static const juce::String lettersAndDigits (letters + "0123456789");

    return tail.isNotEmpty() && tail.length() <= longest && letters.containsChar (tail[0])
        && tail.containsOnly (lettersAndDigits);
}

bool isPresetRoot (const juce::XmlElement& root)
{
    return root.getTagName().equalsIgnoreCase ("VELLODRIN_PRESET")
        || root.getTagName().equalsIgnoreCase ("TARNWICK_PRESET")
        || root.getTagName().equalsIgnoreCase ("MIRROWEN_PRESET");
}

// A listed name may be a FIFO, a device or a huge file; only a sane regular file is read.
bool readPresetText (const juce::String& path, juce::String& text)
{
    juce::MemoryBlock data;
    if (! readRegularFile (path, MirrowenAudioProcessor::maxPresetFileBytes, data))
        return false;

    text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
    return true;
}
} // namespace

juce::File MirrowenAudioProcessor::getPresetsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Kestrune").getChildFile ("Vellodrin").getChildFile ("Presets");
}

juce::File MirrowenAudioProcessor::getPresetFileForChoice (const juce::File& chosen)
{
    static const juce::String extension (".vldpreset");
    static const juce::String refused ("\"<>:*?|/\\");

    // Only characters every file system accepts in a name are kept.
    juce::String legal;
    const auto name = chosen.getFileName();
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (const auto c = *p; c >= 32 && c != 127 && ! refused.containsChar (c))
            legal += c;

    // The typed extension, if any, is replaced; a dot inside the name ("Vol. 2") is the name's.
    legal = legal.trim();
    if (const int dot = legal.lastIndexOfChar ('.'); dot >= 0 && isTypedExtension (legal.substring (dot + 1)))
        legal = legal.substring (0, dot);

    // Leading dots would hide the file or leave it nameless (".", ".."); trailing dots
    // and blanks are dropped by Windows itself.
    legal = legal.trimCharactersAtStart (". ").substring (0, 120).trimCharactersAtEnd (". ");

    if (legal.isEmpty())
        return {};

    // Joined as text: getChildFile would read a leading "~" as the home folder.
    const auto folder = chosen.getParentDirectory();
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + legal + extension);
    return file.getParentDirectory() == folder ? file : juce::File();
}

void MirrowenAudioProcessor::refreshPresetList()
{
    userPresetFiles.clear();
    userPresetNames.clear();

    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    juce::StringArray found;

    for (const auto& folder : presetFolders)
    {
        const auto dir = appData.getChildFile (folder.vendor).getChildFile (folder.product).getChildFile ("Presets");
        if (! dir.isDirectory())
            continue;

        for (const auto& f : dir.findChildFiles (juce::File::findFiles, false, "*"))
            if (matchesExtension (f.getFileName(), folder))
                found.add (f.getFullPathName());
    }

    // Paths that differ only in letter case fall back to a plain comparison, so the
    // order never depends on the directory's own order.
    std::sort (found.begin(), found.end(), [] (const juce::String& a, const juce::String& b)
    {
        const int c = a.compareIgnoreCase (b);
        return c != 0 ? c < 0 : a.compare (b) < 0;
    });

    for (const auto& path : found)
    {
        userPresetFiles.add (path);
        userPresetNames.add (displayNameOf (path));
    }
}

void MirrowenAudioProcessor::loadFactoryPreset (int bank, int preset)
{
    const auto& banks = getFactoryBanks();
    if (banks.empty())
        return;

    carryOutPendingReload();

    const int b = juce::jlimit (0, (int) banks.size() - 1, bank);
    const auto& presets = banks[(size_t) b].presets;
    if (presets.empty())
        return;

    const int p = juce::jlimit (0, (int) presets.size() - 1, preset);
    const auto& chosen = presets[(size_t) p];

    applySlots (chosen.slots, numPads, juce::String::fromUTF8 (chosen.name.c_str()), false);
    bankIndex.exchange (b);
    presetIndex.exchange (p);
    saveSlotsToState();
}

void MirrowenAudioProcessor::loadUserPreset (int index)
{
    tryLoadUserPreset (index);
}

bool MirrowenAudioProcessor::tryLoadUserPreset (int index)
{
    carryOutPendingReload();

    if (index < 0 || index >= userPresetFiles.size())
        return false;

    juce::String text;
    if (! readPresetText (userPresetFiles[index], text))
        return false;

    const auto root = parseXmlSafely (text);
    if (root == nullptr || ! isPresetRoot (*root))
        return false;

    ChordSlot read[numPads];
    int k = 0;

    for (auto* child : root->getChildIterator())
    {
        if (k >= numPads)
            break;
        if (! child->getTagName().equalsIgnoreCase ("SLOT"))
            continue;

        read[k].name = child->getStringAttribute ("name").toStdString();
        read[k].notes = parseStoredNotes (child->getStringAttribute ("notes"));
        ++k;
    }

    const auto label = root->hasAttribute ("name") ? root->getStringAttribute ("name")
                                                   : displayNameOf (userPresetFiles[index]);

    applySlots (read, numPads, label, false);
    bankIndex.exchange ((int) getFactoryBanks().size());
    presetIndex.exchange (index);
    saveSlotsToState();
    return true;
}

void MirrowenAudioProcessor::stepPreset (int delta)
{
    carryOutPendingReload();

    const auto& banks = getFactoryBanks();
    const int bank = bankIndex.load();

    if (bank >= 0 && bank < (int) banks.size())
    {
        const int n = (int) banks[(size_t) bank].presets.size();
        if (n > 0)
            loadFactoryPreset (bank, wrapIndex ((std::int64_t) presetIndex.load() + delta, n));
        return;
    }

    const int n = userPresetFiles.size();
    if (n == 0)
        return;

    // A file that no longer loads is stepped over, so "next" never sticks on it;
    // a list without one loadable file is tried once round and left alone.
    const int direction = delta < 0 ? -1 : 1;
    int index = wrapIndex ((std::int64_t) presetIndex.load() + delta, n);

    for (int tries = 0; tries < n; ++tries)
    {
        if (tryLoadUserPreset (index))
            return;
        index = wrapIndex (index + direction, n);
    }
}

bool MirrowenAudioProcessor::savePresetToFile (const juce::File& file)
{
    juce::XmlElement root ("VELLODRIN_PRESET");
    root.setAttribute ("name", displayNameOf (file.getFullPathName()));

    for (const auto& slot : slots)
    {
        auto* e = root.createNewChildElement ("SLOT");
        e->setAttribute ("name", juce::String::fromUTF8 (slot.name.c_str()));
        e->setAttribute ("notes", formatStoredNotes (slot.notes));
    }

    bool ok = file.getParentDirectory().createDirectory().wasOk();

    if (ok)
    {
        // The writer goes through a temporary file beside the target and only then
        // replaces it, so a failed write leaves any previous preset intact.
        juce::XmlElement::TextFormat format;
        format.newLineChars = "\r\n";
        format.lineWrapLength = 60;
        ok = root.writeTo (file, format);
    }

    refreshPresetList();
    return ok;
}

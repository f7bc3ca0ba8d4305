// Writes each input as a user preset file, lists and loads it, then saves the pads
// it produced as a preset and checks they read back unchanged.
#include "tests/fuzz/FuzzSupport.h"

namespace
{
vfuzz::Session* session = nullptr;

// A fresh instance's preset as the writer makes it, and a short one of the older form.
void writeSeeds (const juce::File& dir)
{
    dir.createDirectory();
    MirrowenAudioProcessor p;
    const auto saved = dir.getChildFile ("fresh.vldpreset");
    p.savePresetToFile (saved);

    dir.getChildFile ("older.vldpreset")
        .replaceWithText ("<?xml version=\"1.0\"?>\n<TARNWICK_PRESET name=\"Old\">\n"
                          "  <SLOT name=\"Cm7\" notes=\"48 51 55 58\"/>\n  <slot notes=\" 50\t53 57 \"/>\n"
                          "  <!-- kept --><OTHER/><SLOT name=\"&#233;&amp;\" notes=\"200 -3 0 60x 62\"/>\n"
                          "</TARNWICK_PRESET>\n");
}

juce::String describe (const ChordSlot& slot)
{
    juce::String text = juce::String::toHexString (slot.name.data(), (int) slot.name.size()) + " [";
    for (int n : slot.notes)
        text << n << ' ';
    return text + "]";
}

bool samePads (const MirrowenAudioProcessor& a, const ChordSlot (&expected)[MirrowenAudioProcessor::numPads])
{
    bool same = true;
    for (int i = 0; i < MirrowenAudioProcessor::numPads; ++i)
    {
        if (a.slots[i].name != expected[i].name || a.slots[i].notes != expected[i].notes)
        {
            fprintf (stderr, "pad %d saved %s, read back %s\n", i, describe (expected[i]).toRawUTF8(),
                     describe (a.slots[i]).toRawUTF8());
            same = false;
        }
    }
    return same;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    session = vfuzz::Session::start (writeSeeds);
    MirrowenAudioProcessor::getPresetsFolder().createDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) MirrowenAudioProcessor::maxPresetFileBytes + 16)
        return -1;

    auto& p = *session->processor;
    const auto folder = MirrowenAudioProcessor::getPresetsFolder();
    const auto input = folder.getChildFile ("x.vldpreset");
    const auto saved = folder.getChildFile ("y.vldpreset");

    input.replaceWithData (data, size);
    p.refreshPresetList();
    p.loadUserPreset (0);
    session->processOneBlock();

    // What the writer stores must read back as the same pads.
    ChordSlot before[MirrowenAudioProcessor::numPads];
    for (int i = 0; i < MirrowenAudioProcessor::numPads; ++i)
        before[i] = p.slots[i];

    if (! p.savePresetToFile (saved))
        abort();

    p.loadFactoryPreset (0, 0);
    const int index = p.userPresetFiles.indexOf (saved.getFullPathName());
    if (index < 0)
        abort();

    p.loadUserPreset (index);
    if (! samePads (p, before))
    {
        fprintf (stderr, "saved preset read back different pads\n");
        abort();
    }

    saved.deleteFile();
    return 0;
}

// Feeds each input to setStateInformation as a host would, then applies the restore
// and runs one block with what was restored.
#include "tests/fuzz/FuzzSupport.h"

namespace
{
vfuzz::Session* session = nullptr;

void writeSeed (const juce::File& dir, const char* name, MirrowenAudioProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    dir.getChildFile (name).replaceWithData (state.getData(), state.getSize());
}

// A fresh instance's state, and one with custom pads, moved planets and a width.
void writeSeeds (const juce::File& dir)
{
    dir.createDirectory();
    MirrowenAudioProcessor p;
    writeSeed (dir, "fresh.state", p);

    p.loadFactoryPreset (1, 3);
    p.setSlotNotes (2, { 40, 47, 52, 56, 59 });
    Orbital::Planet planets[MirrowenAudioProcessor::numPlanets];
    p.getPlanets (planets);
    planets[0].active = true;
    planets[0].ring = 3;
    planets[0].phase = 0.25f;
    planets[5].active = true;
    planets[5].octave = -1;
    p.setPlanets (planets);
    p.setEditorWidth (1180);
    if (auto* arp = p.apvts.getParameter ("arpOn"))
        arp->setValueNotifyingHost (1.0f);
    writeSeed (dir, "edited.state", p);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    session = vfuzz::Session::start (writeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) MirrowenAudioProcessor::maxStateBytes + 16)
        return -1;

    auto& p = *session->processor;
    p.setStateInformation (data, (int) size);
    p.handleUpdateNowIfNeeded();
    session->processOneBlock();
    return 0;
}

#pragma once

#include <JuceHeader.h>

#include <cstdint>

// Reads a whole file into data only when it is a regular file of at most maxBytes.
// Names from outside (a dropped file, a listed preset) may be a FIFO or a device,
// which must neither block nor flood the message thread; the type is checked on the
// opened file itself, so a name swapped after a check cannot slip through.
bool readRegularFile (const juce::String& path, std::int64_t maxBytes, juce::MemoryBlock& data);

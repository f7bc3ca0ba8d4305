#pragma once

#include <cstddef>
#include <malloc.h>

namespace vtest
{
// Bytes of the C heap in use, every arena and mapped chunk together: across a call, the
// growth is what the call allocated and kept. JUCE's buffers grow through realloc, which
// a count of operator new does not see.
inline std::size_t heapBytesInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What a juce::Array grows its storage to when it must hold `count` elements.
constexpr int juceArrayGrowth (int count) { return (count + count / 2 + 8) & ~7; }
} // namespace vtest

#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vtest
{
// Standard MIDI File bytes written by hand, for files no MIDI writer would make:
// corrupt events, odd chunk layouts, sizes JUCE's writer takes long to reach.
class SmfBytes
{
public:
    using Bytes = std::vector<std::uint8_t>;

    static void appendVarLen (Bytes& out, std::uint32_t value)
    {
        std::uint8_t groups[5];
        int n = 0;
        do
        {
            groups[n++] = (std::uint8_t) (value & 0x7f);
            value >>= 7;
        } while (value != 0);

        while (n > 1)
            out.push_back ((std::uint8_t) (groups[--n] | 0x80));
        out.push_back (groups[0]);
    }

    SmfBytes& header (int format, int numTracks, int division, std::uint32_t length = 6)
    {
        Bytes body { (std::uint8_t) (format >> 8), (std::uint8_t) format,
                     (std::uint8_t) (numTracks >> 8), (std::uint8_t) numTracks,
                     (std::uint8_t) (division >> 8), (std::uint8_t) division };
        body.resize (juce::jmax<size_t> (body.size(), length), 0);
        return chunk ("MThd", body, length);
    }

    // A chunk of this type; declaredLength differs from the body's size in truncated files.
    SmfBytes& chunk (const char* type, const Bytes& body, std::int64_t declaredLength = -1)
    {
        const auto length = (std::uint32_t) (declaredLength < 0 ? (std::int64_t) body.size() : declaredLength);
        bytes.insert (bytes.end(), type, type + 4);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back ((std::uint8_t) (length >> shift));
        bytes.insert (bytes.end(), body.begin(), body.end());
        return *this;
    }

    SmfBytes& track (const Bytes& events) { return chunk ("MTrk", events); }

    SmfBytes& raw (const Bytes& extra)
    {
        bytes.insert (bytes.end(), extra.begin(), extra.end());
        return *this;
    }

    bool writeTo (const juce::File& file) const
    {
        return file.replaceWithData (bytes.data(), bytes.size());
    }

    Bytes bytes;
};

// Track events: a delta time and the event's bytes, ended by the end-of-track event.
inline SmfBytes::Bytes trackEvents (std::initializer_list<std::pair<std::uint32_t, SmfBytes::Bytes>> events)
{
    SmfBytes::Bytes out;
    for (const auto& [delta, data] : events)
    {
        SmfBytes::appendVarLen (out, delta);
        out.insert (out.end(), data.begin(), data.end());
    }
    out.insert (out.end(), { 0x00, 0xff, 0x2f, 0x00 });
    return out;
}
} // namespace vtest

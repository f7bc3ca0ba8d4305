#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Songs of a host that knows its exact tempo map, for tests that check generated notes
// against the host's grid: the true song position at any second, and the tempo the host
// writes in its tempo field at the start of a block. 48 kHz throughout.
namespace vtest
{
constexpr double hostSongRate = 48000.0;

struct HostSong
{
    const char* what;
    double seconds;                   // how long the song plays
    double (*position) (double time);  // the song's true beat
    double (*tempoField) (double time);
    double checkFrom, checkTo;        // seconds: where the notes must sit on the grid
    double exactSamples, roundedSamples;  // how far off it, behind exact and rounded positions
    int blockSize = 0;                // 0: each of the table's block sizes
    double locateAt = -1.0;           // a locate at that second: the position jumps there
};

// 100 to 160 bpm over 32 beats, from second 4.
constexpr double rampStart = 4.0, rampSeconds = 32.0 / (130.0 / 60.0), rampEnd = rampStart + rampSeconds;

inline double rampTempo (double t) { return 100.0 + 60.0 * std::clamp ((t - rampStart) / rampSeconds, 0.0, 1.0); }
inline double rampPosition (double t)
{
    const double before = std::min (t, rampStart), during = std::clamp (t - rampStart, 0.0, rampSeconds);
    return (100.0 * before + 0.5 * (100.0 + rampTempo (t)) * during + 160.0 * std::max (0.0, t - rampEnd)) / 60.0;
}

// 120 bpm, 117 from 0.3 of the way into the block that starts at 4 s (1024 samples at 48 kHz).
constexpr double tempoStepAt = 4.0 + 0.3 * 1024.0 / 48000.0;

inline const HostSong hostSongs[] = {
    { "a ramp with the tempo field following it", rampEnd + 4.0, rampPosition, rampTempo, 0.5, rampEnd + 4.0, 2.0, 3.0 },
    { "a ramp reported with its start tempo", rampEnd + 4.0, rampPosition,
      [] (double t) { return t < rampEnd ? 100.0 : 160.0; }, 0.5, rampEnd + 4.0, 4.0, 8.0 },
    { "a tempo step inside a block, reported from the next", 7.0,
      [] (double t) { return t < tempoStepAt ? 2.0 * t : 2.0 * tempoStepAt + 117.0 / 60.0 * (t - tempoStepAt); },
      [] (double t) { return t < tempoStepAt ? 120.0 : 117.0; }, 5.0, 6.0, 2.0, 3.0 },
    { "a locate to an unsnapped position", 7.0, [] (double t) { return t < 4.0 ? 2.0 * t : 20.0012345 + 2.0 * (t - 4.0); },
      [] (double) { return 120.0; }, 5.0, 6.0, 2.0, 3.0, 0, 4.0 },
    { "the start position reported again for two 64-sample blocks", 3.0,
      [] (double t) { return std::max (0.0, 2.0 * (t - 128.0 / 48000.0)); }, [] (double) { return 120.0; }, 1.0, 2.0, 2.0, 3.0, 64 },
    { "a position running 0.5 % faster than its tempo field", 3.0, [] (double t) { return 2.0 * 1.005 * t; },
      [] (double) { return 120.0; }, 1.0, 2.0, 2.0, 3.0 },
    { "a tempo field rounded to 0.01 bpm", 3.0, [] (double t) { return 123.456 / 60.0 * t; }, [] (double) { return 123.46; },
      1.0, 2.0, 2.0, 3.0 },
};

// The sample at which the song reaches the beat, between two seconds where it rises.
inline double sampleOfBeat (const HostSong& song, double beat, double from, double to)
{
    for (int i = 0; i < 200; ++i)
    {
        const double mid = 0.5 * (from + to);
        (song.position (mid) < beat ? from : to) = mid;
    }
    return 0.5 * (from + to) * hostSongRate;
}

// A note at `sample` on a grid of stepBeats: which step it plays, and how many samples
// it lies off that step's place in the song.
struct GridPlace
{
    std::int64_t step;
    double samplesOff;
};

inline GridPlace placeOnGrid (const HostSong& song, double stepBeats, std::int64_t sample)
{
    const double t = (double) sample / hostSongRate;
    const auto k = std::llround (song.position (t) / stepBeats);
    const bool afterLocate = song.locateAt >= 0.0 && t >= song.locateAt;
    const double ideal = sampleOfBeat (song, (double) k * stepBeats, afterLocate ? song.locateAt : 0.0,
                                       afterLocate || song.locateAt < 0.0 ? song.seconds : song.locateAt);
    return { k, (double) sample - ideal };
}

// Every step once, none lost or struck twice; a locate may jump ahead.
inline bool everyStepOnce (const HostSong& song, const std::int64_t* steps, size_t count, std::int64_t& before, std::int64_t& after)
{
    for (size_t i = 1; i < count; ++i)
    {
        const auto gap = steps[i] - steps[i - 1];
        if (gap != 1 && ! (song.locateAt >= 0.0 && gap > 1))
        {
            before = steps[i - 1];
            after = steps[i];
            return false;
        }
    }
    return true;
}
} // namespace vtest

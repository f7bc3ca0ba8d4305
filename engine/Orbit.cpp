#include "engine/MirrowenAudioProcessor.h"

#include "theory/Scales.h"

#include <cmath>

namespace
{
constexpr double fireTolerance = 1.0e-9;
constexpr int maxFiresPerPlanet = 8;

// The largest gap or overlap, in beats, between one block's end and the next block's
// start that is still the same run of the song rather than a locate or a loop: half the
// shortest ring period at the fastest rate.
constexpr double maxOrbitSeam = 1.0 / 16.0;

// Candidates before the first kept time come only from rounding, so a few spare
// turns are plenty; the bound also keeps a huge host position (where k + 1 == k in
// doubles) from spinning forever.
constexpr int maxFireCandidates = maxFiresPerPlanet + 8;

float wrapPhase (float phase)
{
    if (! std::isfinite (phase))
        return 0.0f;

    const float wrapped = phase - std::floor (phase);
    return (wrapped >= 0.0f && wrapped < 1.0f) ? wrapped : 0.0f;
}

// NaN takes the default planet's velocity, while infinities end at the nearer limit, 0.05 or 1.
float clampVelocity (float velocity)
{
    if (std::isnan (velocity))
        return Orbital::Planet {}.velocity;

    return velocity < 0.05f ? 0.05f : juce::jmin (velocity, 1.0f);
}

} // namespace

void MirrowenAudioProcessor::getPlanets (Orbital::Planet out[8]) const
{
    for (int i = 0; i < numPlanets; ++i)
        out[i] = planets[i];
}

void MirrowenAudioProcessor::setPlanets (const Orbital::Planet in[8])
{
    // A restore still waiting must be applied first, or this edit would be replaced by it
    // while the caller believes its own planets are in place.
    carryOutPendingReload();

    for (int i = 0; i < numPlanets; ++i)
    {
        // The caller's values are kept as given in planets, which getPlanets returns; only the
        // atomic copies are limited. The degree is stored as it is, because runOrbit wraps it to
        // the pool size.
        const auto p = in[i];
        planets[i] = p;

        auto& a = planetsAudio[i];
        a.active.store (p.active ? 1 : 0, std::memory_order_relaxed);
        a.degree.store (p.degree, std::memory_order_relaxed);
        a.ring.store (juce::jlimit (0, 5, p.ring), std::memory_order_relaxed);
        a.octave.store (juce::jlimit (-1, 1, p.octave), std::memory_order_relaxed);
        a.phase.store (wrapPhase (p.phase), std::memory_order_relaxed);
        a.velocity.store (clampVelocity (p.velocity), std::memory_order_relaxed);
    }

    savePlanetsToState();
    planetsVersion.fetch_add (1);
}

// Remembers the key and scale it used, so runOrbit rebuilds the pool only when one of them
// changes.
void MirrowenAudioProcessor::rebuildOrbitPoolFromScale (int key, int scale)
{
    const auto& row = getScaleDefinition (scale);
    const int base = 60 + keyShift (key);
    const int count = juce::jlimit (0, 8, row.count);

    for (int i = 0; i < count; ++i)
        orbitPool[i] = base + row.intervals[i];

    orbitPoolCount = count;
    orbitPoolFromChord = false;
    orbitPoolKey = key;
    orbitPoolScale = scale;
}

// Sorts the notes upward so that a rising degree climbs the chord: 67, 60, 64 becomes 60, 64, 67.
// An empty chord leaves the count at 0, which makes runOrbit fall back to the scale.
void MirrowenAudioProcessor::setOrbitPoolFromChord (const ChordNotes& chord)
{
    const int count = juce::jlimit (0, 16, chord.count);

    // Insertion sort: at most 16 notes, and nothing here may allocate.
    for (int i = 0; i < count; ++i)
    {
        const int note = chord.notes[i];
        int j = i;
        for (; j > 0 && orbitPool[j - 1] > note; --j)
            orbitPool[j] = orbitPool[j - 1];
        orbitPool[j] = note;
    }

    orbitPoolCount = count;
    orbitPoolFromChord = true;
}

void MirrowenAudioProcessor::runOrbit (int numSamples)
{
    const bool frozen = orbitFrozen.load (std::memory_order_relaxed);
    const double rate = block.orbitRateFactor;
    const double tempo = bpm.load (std::memory_order_relaxed);

    // On the host's grid the orbit clock is the song count, at the count's rate; off it,
    // the block's rate is the engine tempo's.
    const bool onGrid = ! frozen && block.playingOnGrid;
    const double samplesPerBeat = block.samplesPerBeat;
    const double delta = frozen ? 0.0 : numSamples / samplesPerBeat * rate;
    const double start = onGrid ? block.ppqPosition * rate : orbitTime;
    const double end = start + delta;

    // Where the song position moved on by a hair more or less than the last block played,
    // fires go on from where that block ended: none passed over, none struck twice.
    const double firstFire = onGrid && std::abs (start - orbitTime) <= maxOrbitSeam * rate ? orbitTime : start;

    if (! frozen)
        orbitTime = end;

    orbitPosition.store (end, std::memory_order_relaxed);

    const bool fires = block.orbitOn && ! frozen
                       && (! block.hostSynced || block.isPlaying || heldChordCount > 0);
    if (! fires || ! (firstFire < end))
        return;

    const int key = block.settings.key;
    const int scale = block.settings.scale;
    if (orbitPoolCount == 0 || (! orbitPoolFromChord && (key != orbitPoolKey || scale != orbitPoolScale)))
        rebuildOrbitPoolFromScale (key, scale);

    const int lastOffset = juce::jmax (numSamples - 1, 0);
    const int minLength = truncClamped (sampleRate * 0.03, 0, maxSampleCount);

    for (int i = 0; i < numPlanets; ++i)
    {
        const auto& planet = planetsAudio[i];
        if (planet.active.load (std::memory_order_relaxed) == 0)
            continue;

        const int ring = juce::jlimit (0, 5, planet.ring.load (std::memory_order_relaxed));
        const double period = ringPeriods[ring];
        const double phase = planet.phase.load (std::memory_order_relaxed);
        const std::int64_t degree = planet.degree.load (std::memory_order_relaxed);
        const std::int64_t octave = planet.octave.load (std::memory_order_relaxed);
        const float velocity = planet.velocity.load (std::memory_order_relaxed);

        const int length = juce::jmax (minLength,
                                       truncClamped (juce::jmin (1.0, 0.6 * period) / rate * 60.0 / tempo * sampleRate, 0,
                                                     maxSampleCount));

        double k = std::ceil (firstFire / period + phase - fireTolerance);
        int kept = 0;

        for (int candidate = 0; candidate < maxFireCandidates && kept < maxFiresPerPlanet; ++candidate, k += 1.0)
        {
            const double t = (k - phase) * period;
            if (t >= end - fireTolerance)
                break;
            if (t < firstFire - fireTolerance)
                continue;

            ++kept;

            const std::int64_t c = orbitPoolCount;
            if (c == 0)
                continue;

            const auto idx = wrapIndex (degree, (int) c);
            const std::int64_t shift = degree >= 0 ? degree / c : 0;
            const std::int64_t note = orbitPool[idx] + 12 * (shift + octave);
            if (note < 0 || note > 127)
                continue;

            if (orbitNoteOffCount >= maxOrbitNoteOffs)
                continue;

            // Rounded, as the grid steps are: a time a hair under a whole sample is that sample.
            const int offset = truncClamped (std::nearbyint ((t - start) / rate * samplesPerBeat), 0, lastOffset);
            orbitNoteOffs[orbitNoteOffCount++] = { (int) note, 1, blockStart + offset + length };

            const int v = juce::jlimit (1, 127, (int) (velocity * 127.0f));
            sendNoteOn (midiOut, 1, (int) note, humanizeVelocity ((std::uint8_t) v), offset);
            planetFireCounts[i].fetch_add (1, std::memory_order_relaxed);
        }
    }
}

void MirrowenAudioProcessor::emitOrbitNoteOffs (int target)
{
    emitScheduledNoteOffs (orbitNoteOffs, orbitNoteOffCount, target);
}

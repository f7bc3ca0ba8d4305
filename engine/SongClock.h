#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// The song position every generator reads while the host plays.
//
// The engine counts its own beats, sample by sample, and that count is locked to the
// host's position: the position is the truth, the tempo field a hint. Taking the
// host's position afresh each block moved generated notes to and fro wherever the host
// rounds it; trusting the count alone kept every difference that built up. So each
// block compares the two and steers the count's rate, never its position, so the count
// runs on without a gap and no grid step can be passed over or struck twice. A
// difference larger than a real host's rounding is a locate, a loop or a restart, and
// is taken in its block.
//
// How far off is still "the host's rounding", in beats:
// - 1/240 beat: twice the worst error of positions truncated to whole 1/480 beats (so
//   four times that of 1/960, eight times that of 1/1920). About 2 ms at 120 bpm (100
//   samples at 48 kHz): no locate a player makes is that small.
// - Positions passed through single precision lose detail as the song goes on: up to one
//   unit in the last place, 2^-23 of the position. Twice that is allowed, which passes
//   1/240 beat after some two and a half hours at 120 bpm.
// - Never more than 1/64 beat, an eighth of the shortest step, whatever the position.
// The tolerance is in beats, as the rounding is, so it holds at every sample rate.
constexpr double songPositionTickTolerance = 1.0 / 240.0;
constexpr double songPositionRelativeTolerance = 1.0 / (1 << 22);
constexpr double songPositionMaxTolerance = 1.0 / 64.0;

inline double songPositionTolerance (double ppq)
{
    return std::min (songPositionMaxTolerance, std::max (songPositionTickTolerance, songPositionRelativeTolerance * std::abs (ppq)));
}

// The coarsest grid of 2^k x {1, 3, 5, 15} steps per beat that holds the position (how
// hosts round: 480, 960 or 1920 ticks per beat, or binary fractions when a position
// went through single precision), 0 for none finer than 2^-24 of its scale, and a
// negative value for 0, which lies on every grid.
inline double coarsestGridHolding (double ppq)
{
    if (ppq == 0.0)
        return -1.0;

    const double magnitude = std::abs (ppq);
    double best = 0.0;

    for (const double factor : { 1.0, 3.0, 5.0, 15.0 })
    {
        // As many binary places as a double holds exactly for this position.
        int places = 24;
        while (places > 0 && magnitude * factor * std::ldexp (1.0, places) > 4.0e15)
            --places;

        const double ticks = ppq * factor * std::ldexp (1.0, places);
        const double whole = std::nearbyint (ticks);
        if (std::abs (ticks - whole) > 1.0e-6)
            continue;

        auto n = (std::uint64_t) std::abs (whole);
        int zeros = 0;
        while (zeros < places && (n & 1u) == 0)
        {
            n >>= 1;
            ++zeros;
        }

        best = std::max (best, std::ldexp (1.0, zeros - places) / factor);
    }

    return best;
}

class SongClock
{
public:
    struct Block
    {
        double ppq;             // the count at the block's first sample
        double samplesPerBeat;  // the count's rate through the block
    };

    // The beat for a block of numSamples starting at sample blockStart of the engine's
    // running count, the host reporting hostPpq and a tempo of hostSamplesPerBeat.
    Block follow (double hostPpq, double hostSamplesPerBeat, std::int64_t blockStart, int numSamples, double sampleRate)
    {
        const double hint = sampleRate / hostSamplesPerBeat;  // beats per second

        if (! running)
            return take (hostPpq, hostSamplesPerBeat, blockStart, hint);

        const double count = countAt (blockStart);
        const double error = hostPpq - count;
        if (! (std::abs (error) <= songPositionTolerance (count)))
            return take (hostPpq, hostSamplesPerBeat, blockStart, hint);

        noteHostGrid (hostPpq);
        remember (error);

        const double secondsPerSample = 1.0 / sampleRate;
        const double sinceLast = (double) (blockStart - lastReportSample) * secondsPerSample;
        const double ahead = (double) numSamples * secondsPerSample;
        lastReportSample = blockStart;

        const double feedForward = followHint (hint, ahead, sinceLast);
        const double grid = quantum();
        bool drifting = false;
        const double correction = grid > 0.0 ? errorBeyondRounding (grid, drifting, feedForward != 0.0)
                                  : std::abs (error) > summingNoise (count) ? error : 0.0;

        // Third order: the count follows a steady offset, a rate the tempo field does
        // not tell and a steady ramp of the rate with no lasting error. Nothing to
        // correct, the usual block behind a rounding host, leaves the gains unused.
        double steer = 0.0, pull = 0.0;
        if (drifting)
            driftHold = driftHoldSeconds;
        else if (correction == 0.0 && driftHold > 0.0)
            driftHold -= sinceLast;

        if (correction != 0.0)
        {
            const double w = bandwidth (sinceLast, grid > 0.0, grid > 0.0 && driftHold > 0.0);
            acceleration += w * w * w * correction * sinceLast;
            pull = 3.0 * w * w * correction * sinceLast;
            steer = 3.0 * w * correction;
            steered += steer * ahead;
        }
        rateOffset += acceleration * sinceLast + pull;

        double rate = hintRate + feedForward + rateOffset + acceleration * ahead * 0.5 + steer;
        rate = std::clamp (rate, hintRate * 0.25, hintRate * 4.0);

        const double samplesPerBeat = sampleRate / rate;
        if (samplesPerBeat != anchorSamplesPerBeat)
            anchor (count, blockStart, samplesPerBeat);

        return { count, samplesPerBeat };
    }

    // The host stopped: its next position starts the count afresh.
    void stop() { running = false; }

private:
    // Bandwidth of the lock, in radians per second (all three poles there). 12 for a
    // host that reports its position exactly: a ramp reported with its start tempo stays
    // within a few samples of the host's grid, and a step of the tempo inside a block is
    // made up within half a second. Behind a host's rounding each position is worth
    // less, so the lock listens over as many samples as it would in 1024-sample blocks
    // at 6 rad/s (about 1 Hz), averaging the rounding out; until the host's positions
    // disagree among themselves by more than their rounding, which only a count running
    // at the wrong rate shows (a ramp the tempo field does not tell). Then the lock
    // listens wider than to an exact host, at 14: the rounding hid the drift until it
    // was already some samples off, and the lag still grows. It stays that wide until
    // the count has sat inside the host's rounding for 50 ms, so it does not fall back
    // between two corrections of the same ramp. Never so wide for the block length that
    // the loop could overshoot.
    static constexpr double exactBandwidth = 12.0;
    static constexpr double driftingBandwidth = 14.0;
    static constexpr double driftHoldSeconds = 0.05;
    static constexpr double roundedBandwidthSeconds = 6.0 * 1024.0 / 48000.0;
    static constexpr double maxBandwidthTimesInterval = 0.3;

    static double bandwidth (double interval, bool behindRounding, bool drifting)
    {
        const double t = std::max (interval, 1.0e-6);
        const double w = drifting ? driftingBandwidth
                         : behindRounding ? std::min (exactBandwidth, roundedBandwidthSeconds / t)
                                          : exactBandwidth;
        return std::min (w, maxBandwidthTimesInterval / t);
    }

    // A host that sums its position in doubles is off by a few units in the last place;
    // steering by that would move a step that falls on a half sample to the other one.
    static double summingNoise (double ppq) { return 1.0e-9 + 1.0e-12 * std::abs (ppq); }

    // No host rounds coarser than this; positions that have all sat on a coarser grid so
    // far (a few blocks after a start, or a host whose blocks are whole fractions of a
    // beat) count as rounded this far, so a run of them cannot hide a real difference.
    static constexpr double maxHostGrid = 1.0 / 480.0;

    double quantum() const
    {
        const double cap = std::min (songPositionMaxTolerance, std::max (maxHostGrid, songPositionRelativeTolerance * std::abs (anchorPpq)));
        return hostGrid > 0.0 ? std::min (hostGrid, cap) : 0.0;
    }

    void noteHostGrid (double ppq)
    {
        // Nothing to learn from an exact host, nor from a position on the grid already
        // known: the search runs only when a position shows a finer grid.
        if (hostGrid == 0.0)
            return;
        if (hostGrid > 0.0)
        {
            const double ticks = ppq / hostGrid;
            if (std::abs (ticks - std::nearbyint (ticks)) < 1.0e-6)
                return;
        }

        const double grid = coarsestGridHolding (ppq);
        if (grid >= 0.0)
            hostGrid = hostGrid < 0.0 ? grid : std::min (hostGrid, grid);
    }

    // The tempo field moved. Where it had held still while the position showed the new
    // tempo (a host that reports a ramp's start tempo, then the end tempo once it is
    // over), the count keeps its rate; otherwise the rate moves with the field. A field
    // that moves the same way block after block is a ramp reported at each block's start:
    // the block plays at the tempo of its middle, and the field tells the ramp, so the
    // lock need not learn it.
    double followHint (double hint, double ahead, double sinceLast)
    {
        double feedForward = 0.0;

        if (hint != hintRate)
        {
            const double change = hint - hintRate;
            if (lastHintChange == 0.0 && std::abs (rateOffset - change) < 0.5 * std::abs (rateOffset))
            {
                rateOffset -= change;
                acceleration = 0.0;
            }

            if (change * lastHintChange > 0.0 && std::abs (change - lastHintChange) < 0.5 * std::abs (lastHintChange) && sinceLast > 0.0)
            {
                feedForward = 0.5 * change * ahead / sinceLast;
                acceleration = 0.0;
            }

            lastHintChange = change;
            hintRate = hint;
        }
        else
        {
            lastHintChange = 0.0;
        }

        return feedForward;
    }

    // Behind a host that rounds, each of its last positions stands for the interval its
    // rounding leaves. While the count lies inside all of them nothing is corrected, so
    // at a steady tempo a rounded position plays the very samples an exact one does;
    // otherwise the count is steered to the middle of its offsets from them. Four
    // positions: enough to pin a rounded offset down, few enough that a count drifting
    // off shows within a few blocks. Where the tempo field tells a ramp, the count has no
    // rate of its own to drift by, and eight pin the offset down closer. Their offsets
    // spreading by a tenth more than the rounding is a drift, not rounding.
    static constexpr int recentReports = 8;
    static constexpr int driftReports = 4;
    static_assert ((recentReports & (recentReports - 1)) == 0, "the ring is indexed by mask");
    static constexpr double driftingSpread = 1.1;

    // drifting: set where the offsets spread wider than the rounding.
    double errorBeyondRounding (double grid, bool& drifting, bool rampTold) const
    {
        double highest = -1.0e300, lowest = 1.0e300;
        const int count = std::min (recentCount, rampTold ? recentReports : driftReports);
        for (int k = 1; k <= count; ++k)  // newest first
        {
            const double e = recentErrors[(nextRecent - k) & (recentReports - 1)];
            highest = std::max (highest, e);
            lowest = std::min (lowest, e);
        }
        highest -= steered;
        lowest -= steered;

        const double half = 0.5 * grid;
        if (highest - half <= 0.0 && lowest + half >= 0.0)
            return 0.0;

        drifting = highest - lowest > 2.0 * half * driftingSpread;
        return 0.5 * (highest + lowest);
    }

    // Errors are kept against the steering since, so that older ones still tell where
    // the count stands now.
    void remember (double error)
    {
        recentErrors[nextRecent] = error + steered;
        nextRecent = (nextRecent + 1) & (recentReports - 1);
        recentCount = std::min (recentCount + 1, recentReports);
    }

    Block take (double hostPpq, double hostSamplesPerBeat, std::int64_t blockStart, double hint)
    {
        running = true;
        anchor (hostPpq, blockStart, hostSamplesPerBeat);
        lastReportSample = blockStart;
        hintRate = hint;
        lastHintChange = 0.0;
        rateOffset = acceleration = steered = driftHold = 0.0;
        recentCount = nextRecent = 0;
        hostGrid = -1.0;
        noteHostGrid (hostPpq);
        remember (0.0);
        return { hostPpq, hostSamplesPerBeat };
    }

    // Counted from one anchor while the rate holds, so no rounding builds up over a
    // long song.
    void anchor (double ppq, std::int64_t sample, double samplesPerBeat)
    {
        anchorPpq = ppq;
        anchorSample = sample;
        anchorSamplesPerBeat = samplesPerBeat;
    }

    double countAt (std::int64_t sample) const { return anchorPpq + (double) (sample - anchorSample) / anchorSamplesPerBeat; }

    bool running = false;
    double anchorPpq = 0.0;
    std::int64_t anchorSample = 0;
    double anchorSamplesPerBeat = 1.0;

    std::int64_t lastReportSample = 0;
    double hintRate = 0.0;        // the tempo field, beats per second
    double lastHintChange = 0.0;  // its change at the last block
    double rateOffset = 0.0;      // what the position moves faster than the field, beats per second
    double acceleration = 0.0;    // beats per second squared
    double steered = 0.0;         // beats the count has been steered by since the last jump
    double driftHold = 0.0;       // seconds of quiet the lock still listens wide for

    double hostGrid = -1.0;  // the finest grid the host's positions lie on, 0 for none, -1 unknown
    double recentErrors[recentReports] {};
    int recentCount = 0;
    int nextRecent = 0;
};

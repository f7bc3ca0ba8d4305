#include "bench/BenchRig.h"

#include "editor/MirrowenAudioProcessorEditor.h"

#include "editor/look/LayerCache.h"

// The editor painted as a screen gets it: the whole window with its children, and the
// animation frames of the readout (30 per second) and the orbit canvas (50 per second),
// each painting only what the frame asked to repaint. Run under a display (xvfb-run).
namespace
{
using namespace vbench;

// Collects what the window is asked to repaint, as a window's repaint list would.
struct RepaintList : public juce::CachedComponentImage
{
    explicit RepaintList (juce::Component& c) : owner (c) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { region.add (owner.getLocalBounds()); return false; }
    bool invalidate (const juce::Rectangle<int>& area) override { region.add (area); return false; }
    void releaseResources() override {}

    juce::Component& owner;
    juce::RectangleList<int> region;
};

struct EditorRig
{
    EditorRig (int width, bool orbit)
    {
        processor->onboardingSeen.store (true);
        editor = std::make_unique<MirrowenAudioProcessorEditor> (*processor);
        editor->setSize (width, juce::roundToInt (width * 0.772));
        editor->setVisible (true);
        editor->tabs.onChange (orbit ? 2 : 0);
        editor->timerCallback();

        image = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        repaints = new RepaintList (*editor);
        editor->setCachedComponentImage (repaints);   // the editor owns it
        paintWhole();
    }

    ~EditorRig() { editor.reset(); }

    void paintWhole()
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        repaints->region.clear();
    }

    // What a window does with its repaint list: clear those pixels and paint them again.
    void paintRepaints()
    {
        if (repaints->region.isEmpty())
            return;

        for (const auto& r : repaints->region)
            image.clear (r);

        juce::Graphics g (image);
        g.reduceClipRegion (repaints->region);
        editor->paintEntireComponent (g, true);
        repaints->region.clear();
    }

    std::unique_ptr<MirrowenAudioProcessor> processor = std::make_unique<MirrowenAudioProcessor>();
    std::unique_ptr<MirrowenAudioProcessorEditor> editor;
    juce::Image image;
    RepaintList* repaints = nullptr;
};

// Milliseconds per frame, and the share of one core at `framesPerSecond`.
class FrameClock
{
public:
    explicit FrameClock (double framesPerSecond) : fps (framesPerSecond) {}

    void report (benchmark::State& state) const
    {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        const double perFrame = elapsed.count() / (double) juce::jmax<benchmark::IterationCount> (1, state.iterations());
        state.counters["ms_per_frame"] = perFrame * 1.0e3;
        state.counters["core%"] = 100.0 * perFrame * fps;
    }

private:
    double fps;
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// range(0): window width; range(1): 0 LIVE, 1 ORBIT. The whole window, with warm caches.
void BM_WholeWindow (benchmark::State& state)
{
    EditorRig rig ((int) state.range (0), state.range (1) == 1);
    const FrameClock clock (30.0);
    for (auto _ : state)
        rig.paintWhole();
    clock.report (state);
}

// The same with every layer drawn again in place, as before anything was cached.
void BM_WholeWindowAfresh (benchmark::State& state)
{
    EditorRig rig ((int) state.range (0), state.range (1) == 1);
    LayerCache::setDrawingAfresh (true);
    const FrameClock clock (30.0);
    for (auto _ : state)
        rig.paintWhole();
    clock.report (state);
    LayerCache::setDrawingAfresh (false);
}

// One readout frame on LIVE, nothing played: its tick, then what it asked to repaint.
void BM_ReadoutFrame (benchmark::State& state)
{
    EditorRig rig ((int) state.range (0), false);
    auto& timer = static_cast<juce::Timer&> (rig.editor->readout);
    const FrameClock clock (30.0);
    for (auto _ : state)
    {
        timer.timerCallback();
        rig.paintRepaints();
    }
    clock.report (state);
}

// One canvas frame on ORBIT: range(0) window width; range(1) 1 with the default planets
// moving at 120 bpm (0.04 beats a frame), 0 with the clock standing still and nothing flashing.
void BM_OrbitFrame (benchmark::State& state)
{
    EditorRig rig ((int) state.range (0), true);
    auto& canvas = rig.editor->orbitCanvas;
    const double step = state.range (1) == 1 ? 0.04 : 0.0;
    double clock = 1.0;
    const FrameClock frames (50.0);
    for (auto _ : state)
    {
        clock += step;
        rig.processor->orbitPosition.store (clock);
        canvas.timerCallback();
        rig.paintRepaints();
    }
    frames.report (state);
}

// The editor's own 33 ms refresh with nothing changing, and what it repaints.
void BM_EditorTick (benchmark::State& state)
{
    EditorRig rig ((int) state.range (0), state.range (1) == 1);
    const FrameClock clock (30.0);
    for (auto _ : state)
    {
        rig.editor->timerCallback();
        rig.paintRepaints();
    }
    clock.report (state);
}
} // namespace

BENCHMARK (BM_WholeWindow)->Args ({ 1000, 0 })->Args ({ 1000, 1 })->Args ({ 2000, 0 })->Args ({ 2000, 1 })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WholeWindowAfresh)->Args ({ 1000, 0 })->Args ({ 1000, 1 })->Args ({ 2000, 0 })->Args ({ 2000, 1 })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReadoutFrame)->Arg (1000)->Arg (2000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OrbitFrame)->Args ({ 1000, 1 })->Args ({ 2000, 1 })->Args ({ 1000, 0 })->Args ({ 2000, 0 })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorTick)->Args ({ 1000, 0 })->Args ({ 1000, 1 })->Unit (benchmark::kMillisecond);

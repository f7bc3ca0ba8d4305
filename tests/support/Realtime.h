#pragma once

// In the RealtimeSanitizer build, code passed to runRealtime runs in a real-time
// context: any allocation, lock or blocking call inside it aborts the test run.
#if VELLODRIN_RTSAN
extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();
#endif

namespace vtest
{
template <typename Fn>
void runRealtime (Fn&& fn)
{
#if VELLODRIN_RTSAN
    __rtsan_realtime_enter();
#endif
    fn();
#if VELLODRIN_RTSAN
    __rtsan_realtime_exit();
#endif
}
} // namespace vtest

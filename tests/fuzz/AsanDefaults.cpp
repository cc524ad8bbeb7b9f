// Allocation and free stacks of two frames in the fuzz targets. ASan records a stack at every
// allocation and free by walking frame pointers, and the system's Qt keeps none: a walk that
// starts in Qt's allocator goes on through whatever its stack slots hold, so the depot of
// recorded stacks gains a new "stack" at nearly every allocation of a QString or QByteArray and
// a run of a few minutes spends more time in that depot than in the code under test. Beyond the
// caller, the frames of such an allocation were never real. Detection is unchanged; for a report
// with deeper stacks run the reproducer with ASAN_OPTIONS=malloc_context_size=30.
extern "C" const char* __asan_default_options()
{
    return "malloc_context_size=2";
}

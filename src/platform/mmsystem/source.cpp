// What every source of the mixer answers unless it knows better.  Defined
// here, not inline, so the class's code lives in the core once and the
// program and the modules that link it export none of it.
#include "platform/mmsystem/mm_internal.h"

namespace mmsys
{

std::uint64_t Source::LengthFrames() const
{
    return 0;
}

bool Source::RendersBestInLongRuns() const
{
    return false;
}

} // namespace mmsys

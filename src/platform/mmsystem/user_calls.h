// The program's side of the layer hands the core what it needs of USER
// (mm_internal.h's WindowCalls) before it first calls into it.
#pragma once

namespace mmsys
{

// Cheap after the first call.
void ConnectWindows();

} // namespace mmsys

// What the viewer's tests need besides its own interface.
#pragma once

namespace help
{

// How long a connection to the viewer may stay silent before it is closed;
// a negative value restores the normal few seconds.
void SetViewerIdleTimeoutForTest(int ms);

} // namespace help

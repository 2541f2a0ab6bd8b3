// What the viewer's tests need besides its own interface.
#pragma once

namespace help
{

// How long a connection to the viewer has in all for its request before it
// is closed; a negative value restores the normal few seconds.
void SetViewerRequestTimeoutForTest(int ms);

} // namespace help

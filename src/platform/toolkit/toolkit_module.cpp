// sonabar_toolkit.so: the toolkit-bound pieces of the layer, handing the
// player their calls.
#include "platform/toolkit/toolkit_calls.h"

namespace
{

const toolkit::ToolkitTable kTable{toolkit::kToolkitTableVersion,
#define SONABAR_TOOLKIT_ENTRY(scope, name) &scope::name,
                                   SONABAR_TOOLKIT_CALLS(SONABAR_TOOLKIT_ENTRY)
#undef SONABAR_TOOLKIT_ENTRY
};

} // namespace

extern "C" __attribute__((visibility("default"))) const toolkit::ToolkitTable *
sonabar_toolkit_table()
{
    return &kTable;
}

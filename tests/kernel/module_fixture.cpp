// A module for the loader's tests: its table is its version and a mark.
#include "kernel/module_fixture.h"

namespace
{
const ModuleFixtureTable kTable{kModuleFixtureVersion, kModuleFixtureMark};
} // namespace

extern "C" __attribute__((visibility("default"))) const void *module_fixture_table()
{
    return &kTable;
}

// What the loader's fixture module hands over.
#pragma once

struct ModuleFixtureTable {
    unsigned version;
    int mark;
};

inline constexpr unsigned kModuleFixtureVersion = 4;
inline constexpr int kModuleFixtureMark = 1234;
inline constexpr const char *kModuleFixtureEntry = "module_fixture_table";

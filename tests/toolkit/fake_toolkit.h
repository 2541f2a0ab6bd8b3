// What the stand-in toolkit module notes, for the front's tests.
#pragma once

#include "platform/toolkit/toolkit_calls.h"

#include <cstddef>
#include <vector>

struct FakeToolkitLog {
    std::vector<std::size_t> calls; // each call's slot: offsetof(ToolkitTable, name)
    int *deferredArgc = nullptr;
    char **deferredArgv = nullptr;
    std::vector<const ResourceTable *> resources;
    std::vector<HACCEL> translatedWith;
};

// The one accelerator table the stand-in has, and the handle it gives it.
constexpr const char *kFakeAcceleratorName = "KEYS";
constexpr HACCEL kFakeAcceleratorHandle = 42;
// FinishWindowSystem answers its code plus this, to tell it from the front's.
constexpr int kFakeFinishOffset = 100;

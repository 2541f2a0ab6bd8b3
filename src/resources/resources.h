// The program's resources: dialog templates, the menu, the accelerator table,
// the icons and the string table.
#pragma once

#include "platform/user/user.h"

// All of them, to be handed to RegisterResources at start.
const ResourceTable &ProgramResources();
// The string table alone (strings.cpp), which ProgramResources holds.
const std::vector<StringResource> &ProgramStrings();

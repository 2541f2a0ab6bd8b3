// The program's resources: dialog templates, the menu, the accelerator table
// and the icons.
#pragma once

#include "platform/user/user.h"

// All of them, to be handed to RegisterResources at start.
const ResourceTable &ProgramResources();

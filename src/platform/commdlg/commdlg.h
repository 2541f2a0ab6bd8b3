// COMMDLG: the common Open and Save As dialogs.
#pragma once

#include "platform/wintypes.h"

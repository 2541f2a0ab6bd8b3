#include "platform/help/winhelp.h"

#include "platform/commdlg/commdlg.h"

// The main list's audio types.
#pragma once

// The current audio type, from FileFilter.
bool IsWaveType();
bool IsMidiType();
bool IsCdType();

// The .LST play list file: one entry per line, nothing else.
#pragma once

#include "platform/wintypes.h"

#include <functional>
#include <string>
#include <vector>

// True when the name is not empty and names a regular file that can be
// opened for reading.  Nothing is read.
bool PlayListExists(const char *fileName);

// True when PlayListFile names a play list.  Otherwise play-list mode is
// left, PlayListFile emptied and the user told so in a box owned by owner.
bool FindPlayList(HWND owner);

// Reads the play list, handing each entry to add in file order.  A line ends
// at CR, CR LF or a lone LF; the data ends at the end of the file or at the
// first Ctrl-Z.  A line longer than the longest path keeps its first
// MAXPATHLEN bytes.  An empty file gives no entry.  A read that fails part
// way keeps the entries read before it.  False when the file cannot be opened.
bool ReadPlayListFile(const char *fileName, const std::function<void(const char *)> &add);

// True when the entry comes back from a play list file as it went in: the
// reader ends a line at CR or LF and the data at Ctrl-Z.
bool PlayListCanHold(const char *entry);

// The file's bytes for these entries: each followed by CR LF; no entries
// give zero bytes.
std::string PlayListBytes(const std::vector<std::string> &entries);

// Replaces the file with these entries, through a temporary file and a
// rename.  False on failure, with errno telling why; the old file stays whole.
bool WritePlayListFile(const char *fileName, const std::vector<std::string> &entries);

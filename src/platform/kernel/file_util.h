// File helpers of the KERNEL layer.
#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace kernel
{

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string DirName(const std::string &path);

// A folder of the program's own files: `beside` in the program's folder (the
// build folder) when it is there, else `installed` in the prefix the
// program's folder lies in ("lib/sonabar", "share/locale").
std::string ProgramFilesFolder(const std::string &beside, const std::string &installed);

// Creates the folder and any missing parents with the given mode; true when
// it exists as a folder afterwards.
bool MakeDirectories(const std::string &dir, mode_t mode);

// A file with no write bit at all is read-only, whoever asks (root too).
bool IsReadOnlyMode(mode_t mode);

// Writes bytes to a temporary file beside path (".NAME.sonabar-XXXXXX", six
// random letters or digits in place of the X's), flushes it and renames it over
// path.  With old, the file keeps old's permission bits (and owner where we
// may); a new file gets 0666 less the umask.  Temporary files of path that an
// earlier save left behind (a save killed part way) are removed first: only
// one that is ours by every sign (a regular file of this user with one link,
// whose letters are those its inode gives, as only our saves name them) and
// that no running save holds.  On any failure path is untouched, no
// temporary file stays and errno tells the first step that failed.
bool ReplaceFile(const std::string &path, std::string_view bytes, const struct stat *old);

enum class FileRead { Ok, Absent, NotRegular, TooLarge, Failed };

// Reads a whole regular file of at most maxBytes.  Opened without blocking
// and checked with fstat, so a FIFO, a device or a folder in its place is
// refused at once (NotRegular) and a file beyond the bound is never loaded
// (TooLarge, also when it grows while being read).  With info, the file's
// status on success.
FileRead ReadRegularFile(const std::string &path, std::size_t maxBytes, std::string &bytes,
                         struct stat *info = nullptr);

} // namespace kernel

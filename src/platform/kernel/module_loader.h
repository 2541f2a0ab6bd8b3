// The layer's modules (the device back ends, the window side) and the one
// way they are loaded: from the one folder they lie in, checked before
// anything of them is mapped, their table's version compared, and a module
// that cannot be used said in one line.  Only the layer loads modules.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kernel
{

// The folder the modules lie in: lib/sonabar beside the program (the build
// folder), else ../lib/sonabar (an installed prefix).
std::string ModuleDirectory();

// A module as its user asks for it.
struct ModuleWanted {
    std::string file;      // its name in ModuleDirectory: "sonabar_wave.so"
    std::string_view what; // for the message: "the wave module"
    const char *entry;     // the C function it exports, which returns its table
    unsigned version;      // what the table's first member, its version, must be
    // What else the table must hold to serve its user; may be empty.
    std::function<bool(const void *table)> fits;
};

// The module's table; null when the module cannot be used, which one line on
// standard error says, "sonabar: cannot load WHAT: PATH: REASON": the file is
// missing or no regular file (a FIFO is never waited on), it is cut short
// (a segment its headers ask to map lies past its end), the dynamic loader
// refuses it, or it hands no table of this version.  What is mapped is the
// very file checked, whatever its name holds by then.  A module once loaded
// stays until the process ends; loading it again hands the same table.
// Since a module is known to the dynamic loader by its descriptor, what it
// links by $ORIGIN must be loaded already (the binary links KERNEL and the
// sound layer's shared library, all that the modules link beside them).
const void *LoadModule(const ModuleWanted &wanted);

} // namespace kernel

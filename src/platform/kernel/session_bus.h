// The desktop's session bus as the layer sees it: where it is, and that none
// is ever started on our behalf.
#pragma once

#include <string>
#include <vector>

namespace kernel
{

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the socket "bus"
// in the runtime folder; empty when there is no bus.
std::string SessionBusAddress();

// Where there is no session bus, a D-Bus client of this process (the
// toolkit's accessibility bridge and its menu bar look up the bus) would
// start one through dbus-launch, and that bus outlives us. This points
// DBUS_SESSION_BUS_ADDRESS at an address no client takes, so each of them
// does without. Call it before the toolkit starts.
void ForbidSessionBusAutolaunch();

// The environment for a program we start: ours as we were given it, without
// what ForbidSessionBusAutolaunch added. Null-terminated; it points into
// the process's environment, so use it before the environment changes.
std::vector<char *> ChildEnvironment();

} // namespace kernel

// The device modules load in a program that links the layer: every symbol
// they call back into is there, and each hands over a table of this version.
#include "platform/mmsystem/backends.h"

#include <gtest/gtest.h>

namespace
{

using namespace mmsys;

TEST(DeviceModules, EachLoadsFromBesideTheProgram)
{
    EXPECT_NE(OutputModule(), nullptr);
    EXPECT_NE(WaveModule(), nullptr);
    EXPECT_NE(SequencerModule(), nullptr);
    EXPECT_NE(CdAudioModule(), nullptr);
    for (const char *name : {"output", "wave", "sequencer", "cdaudio"})
        EXPECT_TRUE(ModuleLoaded(name)) << name;
    EXPECT_FALSE(ModuleLoaded("no such module"));
}

} // namespace

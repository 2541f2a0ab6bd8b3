// A stand-in output module for the tests: a device for each lane, any number
// open at once (SDL's dummy driver opens one), each asking for its blocks in
// real time on a thread of its own.
#include "platform/mmsystem/backends.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

using mmsys::Mixer;
using mmsys::OutputLane;

struct Device {
    std::thread thread;
    std::atomic<bool> stop{false};
};

// Never destroyed: a device may still run while the process ends.
Device *const devices = new Device[mmsys::kOutputLanes];

const char *Open(Mixer &mixer, OutputLane lane, std::size_t blockFrames)
{
    Device &device = devices[std::size_t(lane)];
    if (device.thread.joinable())
        return "paced";
    device.stop = false;
    device.thread = std::thread([&mixer, &device, lane, blockFrames] {
        std::vector<float> block(blockFrames * mmsys::kMixChannels);
        const auto period = std::chrono::nanoseconds(blockFrames * 1000000000 / mmsys::kMixRate);
        auto next = std::chrono::steady_clock::now();
        while (!device.stop) {
            mixer.Render(lane, block.data(), blockFrames);
            next += period;
            std::this_thread::sleep_until(next);
        }
    });
    return "paced";
}

void Close(OutputLane lane)
{
    Device &device = devices[std::size_t(lane)];
    if (!device.thread.joinable())
        return;
    device.stop = true;
    device.thread.join();
}

const mmsys::OutputModuleTable kTable{mmsys::kOutputModuleVersion, &Open, &Close, nullptr};

} // namespace

extern "C" const void *sonabar_backend()
{
    return &kTable;
}

// Any bytes as a sound file: libsndfile's reading of it, then our streaming,
// channel mixing and rate conversion as the mixer pulls them, played once
// and looped, and as sndPlaySound's sound into the mixer on the test clock.
#include "platform/mmsystem/modules/devices.h"
#include "platform/mmsystem/wave_source.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// One file per fuzzing process, rewritten for every input.
const std::string &InputPath()
{
    static const std::string path = [] {
        char name[] = "/tmp/sonabar-fuzz-wave-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        close(fd);
        std::atexit([] { unlink(InputPath().c_str()); });
        return std::string(name);
    }();
    return path;
}

bool WriteInput(const std::uint8_t *data, std::size_t size)
{
    const int fd = open(InputPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    close(fd);
    return done == size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!WriteInput(data, size))
        return 0;
    constexpr std::size_t kBlock = 480;
    std::vector<float> out(kBlock * 2);
    for (bool loop : {false, true}) {
        for (bool audible : {true, false}) {
            auto sound = mmsys::SoundFile::Open(InputPath().c_str(), loop);
            if (!sound)
                return 0;
            // A bounded stretch: a looped or slow sound plays on and on.
            for (int i = 0; i < 20; ++i) {
                std::fill(out.begin(), out.end(), 0.0f);
                const mmsys::MixResult r = sound->Mix(out.data(), kBlock, audible);
                if (r.frames > kBlock || (r.ended && !r.finished))
                    __builtin_trap(); // more than asked, or an end that stays
                if (r.finished)
                    break;
            }
        }
    }
    static const bool clock = [] {
        UseTestClock(true);
        SetMixerCaptureForTest([](const float *, std::size_t, int) {});
        return true;
    }();
    (void)clock;
    if (mmsys::PlayWave(InputPath().c_str(), SND_ASYNC)) {
        AdvanceTestClock(200);
        mmsys::PlayWave(nullptr, SND_SYNC);
    }
    return 0;
}

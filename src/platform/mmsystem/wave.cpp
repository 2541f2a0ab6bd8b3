// Wave sounds: sndPlaySound's sound, a file streamed through libsndfile into
// the mixer (sound_file.cpp).
#include "platform/mmsystem/mm_internal.h"
#include "platform/mmsystem/modules/devices.h"
#include "platform/mmsystem/wave_source.h"

#include <string>

namespace mmsys
{

namespace
{

struct WaveState {
    SourceId source = 0;
    std::uint64_t play = 0; // 0 while nothing plays
    std::string name;
};

WaveState &Wave()
{
    // Never deleted, so an end callback that arrives while the process exits still finds it.
    static auto *state = new WaveState;
    return *state;
}

// Copy of WaveState::play that the waits can poll without the engine lock.
std::atomic<std::uint64_t> wavePlaying{0};
std::uint64_t nextWavePlay = 1;

// Stops the Wave sound now playing; engine lock held.
void StopWave()
{
    WaveState &w = Wave();
    if (!w.play)
        return;
    Mixer::Get().Remove(w.source);
    w.play = 0;
    // Cleared before the wake, so that a woken wait finds its condition met.
    wavePlaying.store(0);
    WakeBlockingWaits(); // a wait for it on another thread
    Observe("wave-stop", w.name.c_str());
}

} // namespace

BOOL PlayWave(LPCSTR name, UINT flags)
{
    std::unique_lock lock(EngineMutex());
    WaveState &w = Wave();
    if (!name) {
        StopWave();
        return TRUE;
    }
    if ((flags & SND_NOSTOP) && w.play)
        return FALSE;
    StopWave();
    const bool async = flags & SND_ASYNC;
    // SND_LOOP counts only with SND_ASYNC, as a blocking play of a loop would never end. The old
    // sound is already stopped, so a failed open leaves silence.
    auto sound = SoundFile::Open(name, async && (flags & SND_LOOP));
    if (!sound)
        return FALSE;
    const std::uint64_t play = nextWavePlay++;
    w.play = play;
    w.name = name;
    wavePlaying.store(play);
    Observe("wave-start", name);
    w.source = Mixer::Get().Add(std::shared_ptr<Source>(std::move(sound)), [play](bool) {
        std::lock_guard endLock(EngineMutex());
        WaveState &ws = Wave();
        // If play 2 has replaced play 1, a late end of 1 finds 2 here and must not clear it.
        if (ws.play != play)
            return;
        ws.play = 0;
        wavePlaying.store(0);
        Observe("wave-end", ws.name.c_str());
    });
    if (async)
        return TRUE;
    // The end callback takes this lock, so waiting with it held would keep the sound from ever
    // being marked as ended.
    lock.unlock();
    if (!BlockUntil([play] { return wavePlaying.load() != play; })) {
        std::lock_guard again(EngineMutex());
        // Another thread may have started a newer sound since the unlock; that one plays on.
        if (Wave().play == play)
            StopWave();
    }
    return TRUE;
}

BOOL WavePosition(DWORD *playedMs, DWORD *lengthMs)
{
    std::lock_guard lock(EngineMutex());
    std::uint64_t played = 0;
    std::uint64_t length = 0;
    if (!Wave().play || !Mixer::Get().Progress(Wave().source, played, length))
        return FALSE;
    // Either pointer may be null; part milliseconds are dropped.
    if (playedMs)
        *playedMs = DWORD(played / kFramesPerMs);
    if (lengthMs)
        *lengthMs = DWORD(length / kFramesPerMs);
    return TRUE;
}

void WaitForWave()
{
    const std::uint64_t play = wavePlaying.load();
    if (!play)
        return;
    // A newer sound ends this wait too, since only the play seen on entry counts.
    BlockUntil([play] { return wavePlaying.load() != play; }, true);
}

} // namespace mmsys

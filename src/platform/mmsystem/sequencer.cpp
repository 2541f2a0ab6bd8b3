// The "sequencer" device: MIDI songs rendered by FluidSynth in pull mode
// into the mixer.  Timing comes from the song's ticks and tempo: from
// FluidSynth's player while it renders, else (test clock) from our own
// reading of the file.
#include "platform/mmsystem/backends.h"
#include "platform/mmsystem/midi_file.h"
#include "platform/mmsystem/modules/devices.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>

namespace mmsys
{

namespace
{

// FluidSynth's own console messages never reach the user's terminal.
void QuietFluidLog(int, const char *, void *) {}

struct Synth {
    fluid_settings_t *settings = nullptr;
    fluid_synth_t *synth = nullptr;
    std::string soundFont;
};

Synth *synthesizer = nullptr; // made on the first open, kept

std::string FindSoundFont()
{
    if (const char *env = std::getenv("SONABAR_SOUNDFONT"); env && *env)
        return IsMediaFile(env) ? env : "";
    for (const char *name : {"default-GM.sf2", "FluidR3_GM.sf2", "TimGM6mb.sf2"}) {
        const std::string path = std::string("/usr/share/sounds/sf2/") + name;
        if (IsMediaFile(path.c_str()))
            return path;
    }
    return "";
}

// FluidSynth loads a SoundFont's samples in an OpenMP team as wide as the
// machine, whose threads then spin on every core for more CPU than a short
// song's synthesis costs; the load is reading and allocating, no quicker in
// a team.  The OpenMP runtime FluidSynth was built with (if any) is told to
// run this thread's teams alone.  The setting is the calling thread's own.
void LoadSamplesOnThisThreadAlone()
{
    Dl_info fluid{};
    if (!dladdr(reinterpret_cast<void *>(&fluid_synth_sfload), &fluid) || !fluid.dli_fname)
        return;
    // Searched with FluidSynth's own dependencies, so it finds its runtime.
    void *library = dlopen(fluid.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return;
    using SetNumThreads = void (*)(int);
    if (auto set = reinterpret_cast<SetNumThreads>(dlsym(library, "omp_set_num_threads")))
        set(1);
    dlclose(library); // only the count this open added
}

// FluidSynth's own gain (0.2) leaves an ordinary General MIDI song some
// 20 dB below a Wave sound; five times that brings it near.  The limiter
// below catches the dense moments this would push past full scale.
constexpr double kSynthGain = 1.0;

MCIERROR EnsureSynth()
{
    if (synthesizer)
        return 0;
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, QuietFluidLog, nullptr);
    const std::string path = FindSoundFont();
    if (path.empty())
        return MCIERR_SEQ_NO_SOUNDFONT;
    auto s = std::make_unique<Synth>();
    s->settings = new_fluid_settings();
    if (!s->settings)
        return MCIERR_SEQ_NOMIDIPRESENT;
    fluid_settings_setnum(s->settings, "synth.sample-rate", kMixRate);
    fluid_settings_setnum(s->settings, "synth.gain", kSynthGain);
    // One thread renders: the mixer's own.
    fluid_settings_setint(s->settings, "synth.cpu-cores", 1);
    s->synth = new_fluid_synth(s->settings);
    if (!s->synth) {
        delete_fluid_settings(s->settings);
        return MCIERR_SEQ_NOMIDIPRESENT;
    }
    // The output's sound library starts while the SoundFont loads, so the
    // song's first block is not held back behind it; only now, as the
    // settings made above look for SDL's audio devices once it has started.
    // The thread ends with the load, whatever came of it, and opens no
    // device, so a song that fails to open has none.
    std::jthread outputStart;
    if (!Mixer::Get().TestClock())
        outputStart = std::jthread(PrepareOutput);
    LoadSamplesOnThisThreadAlone();
    if (fluid_synth_sfload(s->synth, path.c_str(), 1) == FLUID_FAILED) {
        delete_fluid_synth(s->synth);
        delete_fluid_settings(s->settings);
        return MCIERR_SEQ_NO_SOUNDFONT;
    }
    s->soundFont = path;
    synthesizer = s.release();
    return 0;
}

// How long the synthesizer keeps sounding after a stop or the end, so
// released notes fade instead of being cut.  The fade ends sooner once it
// has nothing left to hear: no voice sounds and a whole rendered run stays
// below kInaudible (the reverberation dies away far below hearing, but
// never to zero).
constexpr std::uint64_t kTailFrames = kMixRate * 3 / 2;
// Under half the step of 16-bit sound: what never reaches it is silence on
// any device.
constexpr float kInaudible = 1.0f / 65536;

// The synthesizer renders this far ahead of the device at a time: one call
// in many blocks of the output keeps its voices warm in the caches, where a
// call per block would wake them cold each time.
constexpr std::size_t kRenderFrames = 2048;

// Sound rendered ahead but dropped (a stop, an end before the song's own)
// fades into what the synthesizer renders next over this many frames, so the
// cut makes no click.
constexpr std::size_t kCrossfadeFrames = 128;

constexpr std::size_t kChannels = kMixChannels;

// A song never peaks above this (-1 dBFS): a block that would is turned down
// before it is heard, and the gain comes back slowly (about 12 dB a second).
constexpr float kCeiling = 0.89f;
constexpr float kRecoveryPerBlock = 1.06f;
constexpr std::size_t kGainRampFrames = 64;

// Turns a block down where it would pass the ceiling; gain carries from one
// block to the next.  No sample leaves above the ceiling: the gain reaches
// the block's own before the first sample that needs it.
void LimitBlock(float *samples, std::size_t frames, float &gain)
{
    float peak = 0;
    std::size_t firstOver = frames;
    for (std::size_t i = 0; i < frames * kChannels; ++i) {
        const float a = std::fabs(samples[i]);
        peak = std::max(peak, a);
        if (firstOver == frames && a * gain > kCeiling)
            firstOver = i / kChannels;
    }
    const float wanted = peak > 0 ? std::min(1.0f, kCeiling / peak) : 1.0f;
    const float target = std::min(wanted, gain * kRecoveryPerBlock);
    const std::size_t ramp = std::min(kGainRampFrames, firstOver);
    const float from = gain;
    for (std::size_t i = 0; i < frames; ++i) {
        const float g = i < ramp ? from + (target - from) * float(i + 1) / float(ramp + 1) : target;
        for (std::size_t c = 0; c < kChannels; ++c)
            samples[i * kChannels + c] *= g;
    }
    gain = target;
}

class MidiSource : public Source
{
public:
    MidiSource(const MidiSong &song, fluid_player_t *player, std::uint32_t startTick,
               std::uint32_t endTick)
        : song_(song), player_(player), startTick_(startTick), endTick_(endTick),
          startMicros_(song.MicrosAt(startTick)),
          endFrame_(FramesFor(song.MicrosAt(endTick) - startMicros_))
    {
    }

    bool RendersBestInLongRuns() const override { return true; }

    MixResult Mix(float *out, std::size_t frames, bool) override
    {
        MixResult r;
        r.frames = frames;
        if (releasing_) {
            // What follows a fade that has died away is dropped unheard.
            if (player_)
                r.frames = Play(out, frames);
            tail_ += r.frames;
            r.finished = !player_ || fadedOut_ || tail_ >= kTailFrames;
            return r;
        }
        // The end falls on its own sample, whatever the blocks.
        const std::size_t due = std::size_t(std::min<std::uint64_t>(frames, endFrame_ - done_));
        if (player_)
            Play(out, due);
        done_ += due;
        if (done_ >= endFrame_) {
            r.frames = due;
            r.ended = true;
            Release(endTick_ < song_.totalTicks);
            if (player_)
                Play(out + due * kChannels, frames - due);
            tail_ = frames - due;
            r.finished = !player_;
        }
        return r;
    }

    // Mixer lock held: the tick reached by what has been heard.
    std::uint32_t Tick() const
    {
        if (releasing_)
            return stoppedTick_;
        const std::uint64_t micros = startMicros_ + (done_ * 1000000) / kMixRate;
        return std::min(endTick_, std::max(startTick_, song_.TickAt(micros)));
    }

    // Mixer lock held: stop the player, let the notes fade.  What was
    // rendered ahead is dropped when `cut` (a stop, or an end before the
    // song's), else it plays on as the start of the fade.
    void Release(bool cut = true)
    {
        if (releasing_)
            return;
        stoppedTick_ = Tick();
        releasing_ = true;
        if (!player_)
            return;
        fluid_player_stop(player_);
        fluid_synth_all_notes_off(synthesizer->synth, -1);
        if (cut) {
            fadeFrames_ = std::min(kCrossfadeFrames, ready_);
            std::copy_n(ring_.begin() + std::ptrdiff_t(readAt_ * kChannels),
                        fadeFrames_ * kChannels, fade_.begin());
            ready_ = 0;
        }
    }

private:
    static std::uint64_t FramesFor(std::uint64_t micros)
    {
        return (micros * kMixRate + 999999) / 1000000;
    }

    // Adds the next frames of the song, rendering ahead as the ring runs out;
    // gives how many, fewer than asked once the fade has died away.
    std::size_t Play(float *out, std::size_t frames)
    {
        std::size_t played = 0;
        while (played < frames) {
            if (ready_ == 0) {
                RenderAhead();
                if (fadedOut_)
                    break;
            }
            const std::size_t n = std::min(frames - played, ready_);
            const float *from = ring_.data() + readAt_ * kChannels;
            for (std::size_t i = 0; i < n * kChannels; ++i)
                out[i] += from[i];
            out += n * kChannels;
            played += n;
            readAt_ += n;
            ready_ -= n;
        }
        return played;
    }

    void RenderAhead()
    {
        ring_.resize(kRenderFrames * kChannels);
        fade_.resize(kCrossfadeFrames * kChannels);
        // Interleaved straight into the ring: left and right a sample apart.
        fluid_synth_write_float(synthesizer->synth, int(kRenderFrames), ring_.data(), 0, 2,
                                ring_.data(), 1, 2);
        for (std::size_t i = 0; i < fadeFrames_; ++i) {
            const float w = float(i + 1) / float(fadeFrames_ + 1);
            for (std::size_t c = 0; c < kChannels; ++c) {
                float &v = ring_[i * kChannels + c];
                v = v * w + fade_[i * kChannels + c] * (1.0f - w);
            }
        }
        fadeFrames_ = 0;
        LimitBlock(ring_.data(), kRenderFrames, gain_);
        readAt_ = 0;
        ready_ = kRenderFrames;
        // Only a fade dies away: a song's own silence is part of the song.
        if (releasing_ && fluid_synth_get_active_voice_count(synthesizer->synth) == 0)
            fadedOut_ = std::all_of(ring_.begin(), ring_.end(),
                                    [](float v) { return std::fabs(v) < kInaudible; });
        // The player also stops where it gave up on the song (one it could
        // not load): that is the end too, or nothing would ever follow it.
        if (!releasing_ && fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING &&
            std::uint32_t(std::max(0, fluid_player_get_current_tick(player_))) < endTick_)
            endFrame_ = std::min(endFrame_, done_ + ready_);
    }

    const MidiSong &song_;
    fluid_player_t *player_;
    std::uint32_t startTick_, endTick_;
    std::uint64_t startMicros_;
    std::uint64_t endFrame_; // from the start of this play
    std::uint64_t done_ = 0; // frames of the song handed to the mixer
    std::uint64_t tail_ = 0;
    bool releasing_ = false;
    bool fadedOut_ = false; // the fade has died away: nothing more to hear
    std::uint32_t stoppedTick_ = 0;
    // Rendered ahead: ready_ frames from readAt_, interleaved stereo.
    std::vector<float> ring_;
    std::size_t readAt_ = 0, ready_ = 0;
    // The first frames of sound dropped by a cut, faded out under the next.
    std::vector<float> fade_;
    std::size_t fadeFrames_ = 0;
    float gain_ = 1.0f; // the limiter's
};

class SequencerDevice : public SourceDevice<MidiSource, std::uint32_t>
{
public:
    SequencerDevice() : SourceDevice("midi-end") {}
    ~SequencerDevice() override { Close(); }

    MCIERROR Load(const std::string &path)
    {
        path_ = path;
        std::string bytes;
        if (!ReadMediaFile(path.c_str(), bytes))
            return MCIERR_FILE_NOT_FOUND;
        switch (ReadMidiSong(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size(),
                             song_)) {
        case MidiLoad::Ok:
            break;
        case MidiLoad::Unsupported:
            return MCIERR_SEQ_UNSUPPORTED_FILE;
        case MidiLoad::NotMidi:
        case MidiLoad::Damaged:
        case MidiLoad::Unplayable:
            return MCIERR_INVALID_FILE;
        }
        if (MCIERROR e = EnsureSynth())
            return e;
        // Under the test clock FluidSynth renders only when a test listens;
        // pull mode keeps it deterministic.
        if (!Mixer::Get().TestClock() || Mixer::Get().HasCapture()) {
            player_ = new_fluid_player(synthesizer->synth);
            if (!player_ ||
                fluid_player_add_mem(player_, song_.smf.data(), song_.smf.size()) != FLUID_OK)
                return MCIERR_INVALID_FILE;
            Mixer::Get().Locked([] { fluid_synth_system_reset(synthesizer->synth); });
        }
        Observe("midi-open", path_.c_str());
        return 0;
    }

    MCIERROR Play(std::optional<DWORD> from, std::optional<DWORD> to, std::uint64_t play) override
    {
        const std::uint32_t total = song_.totalTicks;
        std::uint32_t start = CurrentPosition();
        if (start >= total)
            start = 0; // played to its end: play again from the start
        std::uint32_t end = total;
        const std::uint64_t length = song_.LengthMicros() / 1000;
        if (from) {
            if (*from > length)
                return MCIERR_OUTOFRANGE;
            start = song_.TickAt(std::uint64_t(*from) * 1000);
        }
        if (to) {
            if (*to > length)
                return MCIERR_OUTOFRANGE;
            end = song_.TickAt(std::uint64_t(*to) * 1000);
        }
        if (end < start)
            return MCIERR_OUTOFRANGE;
        StopSource();
        if (player_) {
            Mixer::Get().Locked([&] {
                fluid_synth_all_sounds_off(synthesizer->synth, -1);
                fluid_player_seek(player_, int(start));
                fluid_player_play(player_);
            });
        }
        position_ = start;
        StartSource(std::make_shared<MidiSource>(song_, player_, start, end), play);
        Observe("midi-play", path_.c_str());
        return 0;
    }

    MCIERROR Stop(bool) override
    {
        if (source_) {
            position_ = CurrentPosition();
            Mixer::Get().Locked([&] { source_->Release(); });
            Observe("midi-stop", path_.c_str());
        }
        currentPlay = 0;
        return 0;
    }

    MCIERROR Seek(SeekEnd where, DWORD to) override
    {
        std::uint32_t at = where == SeekEnd::End ? song_.totalTicks : 0;
        if (where == SeekEnd::None) {
            if (to > song_.LengthMicros() / 1000)
                return MCIERR_OUTOFRANGE;
            at = song_.TickAt(std::uint64_t(to) * 1000);
        }
        // A play stops as by "stop"; a paused song's fade plays out.
        if (currentPlay)
            Stop(false);
        position_ = at;
        return 0;
    }

    MCIERROR Status(const MciRequest &r, std::string &reply) override
    {
        switch (r.item) {
        case StatusItem::Length:
            reply = std::to_string(song_.LengthMicros() / 1000);
            return 0;
        case StatusItem::Position:
            reply = std::to_string(song_.MicrosAt(CurrentPosition()) / 1000);
            return 0;
        case StatusItem::Mode:
            reply = currentPlay ? "playing" : "stopped";
            return 0;
        case StatusItem::Ready:
        case StatusItem::MediaPresent:
            reply = "true";
            return 0;
        case StatusItem::TimeFormat:
            reply = "milliseconds";
            return 0;
        case StatusItem::NumberOfTracks:
            reply = "1";
            return 0;
        default:
            return MCIERR_UNSUPPORTED_FUNCTION;
        }
    }

    MCIERROR SetTimeFormat(DWORD format) override
    {
        return format == MCI_FORMAT_MILLISECONDS ? 0 : MCIERR_BAD_TIME_FORMAT;
    }
    DWORD TimeFormat() const override { return MCI_FORMAT_MILLISECONDS; }

private:
    void ReleaseResources() override
    {
        if (player_) {
            Mixer::Get().Locked([&] {
                fluid_player_stop(player_);
                fluid_synth_all_sounds_off(synthesizer->synth, -1);
                delete_fluid_player(player_);
            });
            player_ = nullptr;
        }
        if (!path_.empty())
            Observe("midi-close", path_.c_str());
    }

    std::uint32_t SourcePosition(const MidiSource &source) const override { return source.Tick(); }
    const std::string &ObservedName() const override { return path_; }

    std::string path_;
    MidiSong song_;
    fluid_player_t *player_ = nullptr;
};

} // namespace

MCIERROR OpenSequencer(const std::string &path, std::shared_ptr<MciDevice> &device)
{
    auto dev = std::make_shared<SequencerDevice>();
    if (MCIERROR e = dev->Load(path))
        return e;
    device = dev;
    return 0;
}

void ForgetSoundFont()
{
    std::lock_guard lock(EngineMutex());
    if (!synthesizer)
        return;
    delete_fluid_synth(synthesizer->synth);
    delete_fluid_settings(synthesizer->settings);
    delete synthesizer;
    synthesizer = nullptr;
}

} // namespace mmsys

// The "waveaudio" device: a song of sampled sound (FLAC, Ogg Vorbis, Opus,
// MP3, or any other file libsndfile reads) streamed into the mixer a block at
// a time, played, stopped and moved about in as the sequencer's songs are.
#include "platform/mmsystem/modules/devices.h"
#include "platform/mmsystem/wave_source.h"

namespace mmsys
{

namespace
{

// Where a song has got to: the file's frame, and whether it has been played
// out (the next play then starts again from the start).
struct SongPlace {
    std::uint64_t frame = 0;
    bool playedOut = false;
};

// MCI's positions are 32-bit milliseconds: a song must end within them.
constexpr std::uint64_t kLongestMs = 0xFFFFFFFFu;
constexpr std::uint64_t kMsfFramesPerSecond = 75;

class WaveAudioDevice : public SourceDevice<SoundFile, SongPlace>
{
public:
    WaveAudioDevice() : SourceDevice("music-end") {}
    ~WaveAudioDevice() override { Close(); }

    MCIERROR Load(const std::string &path)
    {
        // Never waits on a FIFO; a folder or a device is no file to play.
        const int fd = OpenMediaFile(path.c_str());
        if (fd < 0)
            return MCIERR_FILE_NOT_FOUND;
        song_ = SoundFile::Open(fd, false);
        if (!song_)
            return MCIERR_WAVE_UNPLAYABLE_FILE;
        rate_ = std::uint64_t(song_->FileRate());
        frames_ = song_->FileFrames();
        // A length it cannot tell (an Ogg stream cut short) is as long as
        // any: no position could be given in it.
        if (__int128(frames_) * 1000 / rate_ > kLongestMs || !song_->DecodesSound()) {
            song_.reset();
            return MCIERR_WAVE_UNPLAYABLE_FILE;
        }
        song_->PreferLongRuns();
        path_ = path;
        Observe("music-open", path_.c_str());
        return 0;
    }

    MCIERROR Play(std::optional<DWORD> from, std::optional<DWORD> to, std::uint64_t play) override
    {
        const SongPlace at = CurrentPosition();
        // Played to its end: play again from the start.
        std::uint64_t start = at.playedOut || at.frame >= frames_ ? 0 : at.frame;
        std::uint64_t end = frames_;
        if (from) {
            if (MCIERROR e = ToFrame(*from, start))
                return e;
        }
        if (to) {
            if (MCIERROR e = ToFrame(*to, end))
                return e;
        }
        if (end < start)
            return MCIERR_OUTOFRANGE;
        StopSource();
        song_->PlaySpan(start, end);
        position_ = {start, false};
        StartSource(song_, play);
        Observe("music-play", path_.c_str());
        return 0;
    }

    MCIERROR Stop(bool pause) override
    {
        return CutSource(pause, pause ? "music-pause" : "music-stop");
    }

    MCIERROR Seek(SeekEnd where, DWORD to) override
    {
        std::uint64_t frame = where == SeekEnd::End ? frames_ : 0;
        if (where == SeekEnd::None) {
            if (MCIERROR e = ToFrame(to, frame))
                return e;
        }
        // A play stops as by "stop"; a paused song stays paused.
        if (currentPlay)
            Stop(false);
        position_ = {frame, false};
        return 0;
    }

    MCIERROR Status(const MciRequest &r, std::string &reply) override
    {
        // One song is one track.
        if (r.track) {
            DWORD track = 0;
            if (MCIERROR e = ParseMciPosition(*r.track, MCI_FORMAT_MILLISECONDS, track))
                return e;
            if (track != 1)
                return MCIERR_OUTOFRANGE;
        }
        switch (r.item) {
        case StatusItem::Length:
            reply = Format(frames_);
            return 0;
        case StatusItem::Position:
            reply = Format(r.track ? 0 : CurrentPosition().frame);
            return 0;
        case StatusItem::Mode:
            reply = Mode();
            return 0;
        case StatusItem::Ready:
        case StatusItem::MediaPresent:
            reply = "true";
            return 0;
        case StatusItem::TimeFormat:
            reply = format_ == MCI_FORMAT_MSF ? "msf" : "milliseconds";
            return 0;
        case StatusItem::NumberOfTracks:
        case StatusItem::CurrentTrack:
            reply = "1";
            return 0;
        default:
            return MCIERR_UNSUPPORTED_FUNCTION;
        }
    }

    MCIERROR SetTimeFormat(DWORD format) override
    {
        if (format != MCI_FORMAT_MILLISECONDS && format != MCI_FORMAT_MSF)
            return MCIERR_BAD_TIME_FORMAT;
        format_ = format;
        return 0;
    }
    DWORD TimeFormat() const override { return format_; }

private:
    // A position in the time format as the file's frame; none past the end.
    MCIERROR ToFrame(DWORD value, std::uint64_t &frame) const
    {
        if (format_ == MCI_FORMAT_MSF) {
            const DWORD m = value & 0xFF, s = (value >> 8) & 0xFF, f = (value >> 16) & 0xFF;
            if (s > 59 || f >= kMsfFramesPerSecond)
                return MCIERR_OUTOFRANGE;
            frame = ((std::uint64_t(m) * 60 + s) * kMsfFramesPerSecond + f) * rate_ /
                    kMsfFramesPerSecond;
        } else {
            frame = std::uint64_t(value) * rate_ / 1000;
        }
        return frame > frames_ ? MCIERR_OUTOFRANGE : 0;
    }

    std::string Format(std::uint64_t frame) const
    {
        if (format_ == MCI_FORMAT_MSF)
            return FormatMsf(std::uint32_t(frame * kMsfFramesPerSecond / rate_));
        return std::to_string(frame * 1000 / rate_);
    }

    void ReleaseResources() override
    {
        song_.reset();
        if (!path_.empty())
            Observe("music-close", path_.c_str());
    }

    SongPlace SourcePosition(const SoundFile &song) const override
    {
        return {song.FilePosition(), song.PlayedOut()};
    }
    const std::string &ObservedName() const override { return path_; }

    std::string path_;
    std::shared_ptr<SoundFile> song_;
    std::uint64_t rate_ = 1;
    std::uint64_t frames_ = 0;
    DWORD format_ = MCI_FORMAT_MILLISECONDS;
};

} // namespace

MCIERROR OpenWaveAudio(const std::string &path, std::shared_ptr<MciDevice> &device)
{
    auto dev = std::make_shared<WaveAudioDevice>();
    if (MCIERROR e = dev->Load(path))
        return e;
    device = dev;
    return 0;
}

} // namespace mmsys

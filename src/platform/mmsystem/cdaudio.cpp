// The "cdaudio" device over libcdio: a drive, or a disc image named by
// SONABAR_CDROM.  Audio is read digitally and played through the mixer.
#include "platform/mmsystem/modules/devices.h"
#include "platform/mmsystem/resampler.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace mmsys
{

namespace
{

// Opens a CD drive or disc image through libcdio, reads its track table into a Disc, and from that
// answers MCI status requests and plays ranges of audio sectors. CdDevice turns MCI positions into
// sector numbers and starts a CdSource for a play. In real time a detached CdReader thread fills a
// buffer that the source drains; on the test clock the source reads the sectors itself. Device,
// source and reader share the Disc, so the drive handle stays open until the last of them lets go.
// OpenDisc must succeed before the track table is used.
constexpr std::uint32_t kFramesPerSector = 588;    // 44.1 kHz stereo
// 588 * 48000 / 44100 is exactly 640, so a sector is a whole number of mixer frames and positions
// counted in them never drift.
constexpr std::uint64_t kMixFramesPerSector = 640; // the same at 48 kHz
constexpr std::uint32_t kSectorsPerSecond = 75;

// libcdio's own handler prints to stdout and ends the process on errors.
void QuietCdioLog(cdio_log_level_t, const char *) {}

void InstallCdioLog()
{
    static bool installed = false;
    if (!installed) {
        cdio_log_set_handler(QuietCdioLog);
        installed = true;
    }
}

bool EndsWith(const std::string &s, const char *ext)
{
    // The size check comes first because s.size() - n would wrap around for a text shorter than
    // the extension.
    const std::size_t n = std::strlen(ext);
    if (s.size() < n)
        return false;
    return kernel::EqualsNoCase(std::string_view(s).substr(s.size() - n), ext);
}

// One track as a half-open range of sectors: it covers start up to, but not including, start +
// sectors.
struct Track {
    lsn_t start = 0;
    std::uint32_t sectors = 0;
    bool audio = false;
};

// An opened disc and its track table. It owns the libcdio handle and therefore cannot be copied:
// two copies would destroy the same handle.
struct Disc {
    CdIo_t *cdio = nullptr;
    std::string source;
    int first = 1;
    std::vector<Track> tracks; // tracks[0] is track `first`
    Disc() = default;
    Disc(const Disc &) = delete;
    Disc &operator=(const Disc &) = delete;
    ~Disc()
    {
        if (cdio)
            cdio_destroy(cdio);
    }
    // Track numbers need not begin at 1: with first 3 and four tracks, Last is 6 and Get(5) is
    // tracks[2].
    int Last() const { return first + int(tracks.size()) - 1; }
    // Null for a number outside first to Last, which is how callers tell that the disc has no such
    // track.
    const Track *Get(int t) const
    {
        return (t >= first && t <= Last()) ? &tracks[std::size_t(t - first)] : nullptr;
    }
    // One past the last sector of the last track. It needs at least one track, which a successful
    // OpenDisc ensures.
    lsn_t End() const { return tracks.back().start + lsn_t(tracks.back().sectors); }
};

// A file an image's sectors are read from: a regular file holding one
// sector at least.  (libcdio takes a folder for an empty disc and waits on a
// FIFO for good.)
bool HoldsSectors(const std::string &path)
{
    struct stat st {
    };
    return IsMediaFile(path.c_str()) && stat(path.c_str(), &st) == 0 &&
           st.st_size >= CDIO_CD_FRAMESIZE_RAW;
}

// Whether the files a disc image is read from are there and are files,
// checked before libcdio is given the image.
bool ImageDataReadable(const std::string &image)
{
    if (EndsWith(image, ".cue")) {
        // libcdio reads NAME.bin beside NAME.cue (ext in the same case),
        // whatever the sheet's FILE line says.
        const std::string ext = image.substr(image.size() - 3);
        // EndsWith ignores case but the name built below does not, so a mixed-case ending such as
        // ".Cue" is refused. "disc.cue" leads to "disc.bin", "DISC.CUE" to "DISC.BIN".
        if (ext != "cue" && ext != "CUE")
            return false;
        return HoldsSectors(image.substr(0, image.size() - 3) + (ext == "cue" ? "bin" : "BIN"));
    }
    if (EndsWith(image, ".toc")) {
        // Every file the sheet names, taken as given and beside the sheet.
        std::string text;
        if (!ReadMediaFile(image.c_str(), text))
            return false;
        const std::size_t slash = image.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : image.substr(0, slash + 1);
        std::size_t at = 0;
        // Walks the quoted strings of the sheet one pair of quotes at a time; a quote that is
        // never closed ends the walk.
        while ((at = text.find('"', at)) != std::string::npos) {
            const std::size_t end = text.find('"', at + 1);
            if (end == std::string::npos)
                break;
            // The text between the start of the line and the opening quote tells what the string
            // is. With no newline before it, the string is on the first line, which starts at 0.
            const std::size_t line = text.rfind('\n', at);
            const std::string before = text.substr(line == std::string::npos ? 0 : line + 1,
                                                   at - (line == std::string::npos ? 0 : line + 1));
            const std::string name = text.substr(at + 1, end - at - 1);
            // Moved past the closing quote before any continue, or that quote would be taken for
            // the next opening one.
            at = end + 1;
            // Matches FILE anywhere before the quote, so AUDIOFILE and DATAFILE lines count too.
            // An empty name is skipped here, which also makes name[0] valid below.
            if (before.find("FILE") == std::string::npos || name.empty())
                continue;
            for (const std::string &path : {name, name[0] == '/' ? name : folder + name}) {
                struct stat st {
                };
                // Only a path that exists and cannot supply sectors refuses the image. A missing
                // one is passed over, since the name is tried in two places and may be found in
                // just one.
                if (stat(path.c_str(), &st) == 0 && !HoldsSectors(path))
                    return false;
            }
        }
    }
    return true;
}

// Fills d from SONABAR_CDROM, or from the default drive when that is unset or empty. The handle is
// stored in d at once, so every later error return leaves it to Disc's destructor. After an error
// d may hold part of a track table and must not be used.
MCIERROR OpenDisc(Disc &d)
{
    // Has to come before the first libcdio open, or an error there would reach the library's own
    // handler.
    InstallCdioLog();
    const char *env = std::getenv("SONABAR_CDROM");
    if (env && *env) {
        d.source = env;
        struct stat st {
        };
        // Nothing at that path: a name ending like an image means a missing disc, and any other
        // name is taken for a missing drive.
        if (stat(env, &st) != 0)
            return EndsWith(d.source, ".cue") || EndsWith(d.source, ".toc") ? MCIERR_CDA_NO_DISC
                                                                            : MCIERR_HARDWARE;
        // The kind of file decides before the name does: a device node is opened as a drive
        // whatever it is called, and the extension picks the driver just for regular files.
        if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode))
            d.cdio = cdio_open(env, DRIVER_DEVICE);
        else if (!S_ISREG(st.st_mode) || !ImageDataReadable(d.source))
            return MCIERR_CDA_NO_DISC; // a folder, a FIFO, an image without its data
        else if (EndsWith(d.source, ".cue"))
            d.cdio = cdio_open_cue(env);
        else if (EndsWith(d.source, ".toc"))
            d.cdio = cdio_open(env, DRIVER_CDRDAO);
        else if (EndsWith(d.source, ".nrg"))
            d.cdio = cdio_open(env, DRIVER_NRG);
        else
            return MCIERR_CDA_NO_DISC;
        if (!d.cdio)
            return S_ISREG(st.st_mode) ? MCIERR_CDA_NO_DISC : MCIERR_HARDWARE;
    } else {
        char *dev = cdio_get_default_device(nullptr);
        if (!dev)
            return MCIERR_HARDWARE;
        d.source = dev;
        // The name was allocated by libcdio and must go back through cdio_free, after it has been
        // copied into source.
        cdio_free(dev);
        d.cdio = cdio_open(d.source.c_str(), DRIVER_DEVICE);
        if (!d.cdio)
            return MCIERR_HARDWARE;
    }
    const track_t first = cdio_get_first_track_num(d.cdio);
    const track_t count = cdio_get_num_tracks(d.cdio);
    // Also refuses a table whose last number passes 99: first 1 with 99 tracks is accepted, first
    // 2 with 99 tracks would reach 100. A count of zero is refused because End and tracks.front()
    // need a track.
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0 ||
        int(first) + int(count) - 1 > 99)
        return MCIERR_CDA_NO_DISC;
    d.first = first;
    for (int t = first; t < int(first) + int(count); ++t) {
        Track tr;
        tr.start = cdio_get_track_lsn(d.cdio, track_t(t));
        const lsn_t last = cdio_get_track_last_lsn(d.cdio, track_t(t));
        if (tr.start == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN || last < tr.start)
            return MCIERR_CDA_NO_DISC;
        // The last sector is inclusive, hence the + 1: a track from 0 to 14999 has 15000 sectors,
        // 200 seconds.
        tr.sectors = std::uint32_t(last - tr.start + 1);
        tr.audio = cdio_get_track_format(d.cdio, track_t(t)) == TRACK_FORMAT_AUDIO;
        d.tracks.push_back(tr);
    }
    return 0;
}

std::string FormatLength(std::uint32_t sectors, DWORD format)
{
    // The product is taken in 64 bits, since sectors * 1000 passes 32 bits beyond about 4.29
    // million sectors. TMSF has no form of its own for a length and gets the MSF text.
    if (format == MCI_FORMAT_MILLISECONDS)
        return std::to_string(std::uint64_t(sectors) * 1000 / kSectorsPerSecond);
    return FormatMsf(sectors);
}

// The track of "length track N" or "position track N": its number, or
// MCIERR_OUTOFRANGE when the disc has none of that number.
MCIERROR AskedTrack(const Disc &d, const std::string &text, int &track)
{
    DWORD t = 0;
    // Parsed in the milliseconds format whatever the device is set to, because a track is asked
    // for by a plain number and not by a position.
    if (MCIERROR e = ParseMciPosition(text, MCI_FORMAT_MILLISECONDS, t))
        return e;
    // Compared as a DWORD before the narrowing to int, so a huge number cannot turn negative on
    // the way to Get.
    if (t > DWORD(d.Last()) || !d.Get(int(t)))
        return MCIERR_OUTOFRANGE;
    track = int(t);
    return 0;
}

// Answers one status item for both the open device and the closed one, which pass in their own
// format, position and mode. The reply is written only on success.
MCIERROR DiscStatus(const Disc &d, const MciRequest &r, DWORD format, lsn_t position,
                    const char *mode, std::string &reply)
{
    switch (r.item) {
    case StatusItem::NumberOfTracks:
        reply = std::to_string(d.tracks.size());
        return 0;
    case StatusItem::Length: {
        if (!r.track) {
            // The span from the first track's start to the disc's end, so sectors lying between
            // tracks are counted as well.
            reply = FormatLength(std::uint32_t(d.End() - d.tracks.front().start), format);
            return 0;
        }
        int track = 0;
        if (MCIERROR e = AskedTrack(d, *r.track, track))
            return e;
        reply = FormatLength(d.Get(track)->sectors, format);
        return 0;
    }
    case StatusItem::Position: {
        int track = d.first;
        if (r.track) {
            // "position track N": where that track starts.
            if (MCIERROR e = AskedTrack(d, *r.track, track))
                return e;
            position = d.Get(track)->start;
        } else {
            // Picks the last track starting at or before the position. A position at the very end
            // of the disc therefore still belongs to the last track.
            for (int t = d.first; t <= d.Last(); ++t)
                if (d.Get(t)->start <= position)
                    track = t;
        }
        if (format == MCI_FORMAT_TMSF) {
            char text[32];
            // TMSF counts from the start of the track: position 15750 in a track starting at 15000
            // is 750 sectors in, or ten seconds.
            const std::uint32_t in = std::uint32_t(position - d.Get(track)->start);
            std::snprintf(text, sizeof text, "%02d:%s", track, FormatMsf(in).c_str());
            reply = text;
        } else if (format == MCI_FORMAT_MSF) {
            // MSF addresses run 150 sectors, two seconds, ahead of sector numbers: sector 0 is
            // minute 0, second 2. ToLsn takes the same 150 off again.
            reply = FormatMsf(std::uint32_t(position + 150));
        } else {
            reply = std::to_string(std::uint64_t(position) * 1000 / kSectorsPerSecond);
        }
        return 0;
    }
    case StatusItem::CurrentTrack: {
        int track = d.first;
        for (int t = d.first; t <= d.Last(); ++t)
            if (d.Get(t)->start <= position)
                track = t;
        reply = std::to_string(track);
        return 0;
    }
    case StatusItem::Mode:
        reply = mode;
        return 0;
    case StatusItem::Ready:
    case StatusItem::MediaPresent:
        reply = "true";
        return 0;
    case StatusItem::TimeFormat:
        reply = format == MCI_FORMAT_TMSF  ? "tmsf"
                : format == MCI_FORMAT_MSF ? "msf"
                                           : "milliseconds";
        return 0;
    default:
        return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

// Reads a play's sectors ahead on a thread of its own, so a drive that
// spins up or retries never stalls the audio thread.  Detached: it owns a
// share of the disc and ends at the next sector batch after a stop.
struct CdReader {
    // disc, next and end are set before the thread starts, and from then on next belongs to the
    // thread alone. The buffer and the three flags are shared with the source and are touched
    // under the mutex.
    std::shared_ptr<Disc> disc;
    lsn_t next = 0, end = 0;
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<float> buffered; // 44.1 kHz stereo
    bool stop = false, done = false, failed = false;

    // Counted in floats, two to a frame, so it comes to 176400. It is a threshold and not a hard
    // limit: a batch of 8 sectors, 9408 floats, may still be added just below it.
    static constexpr std::size_t kAhead = 2 * 44100 * 2; // two seconds

    static void Run(const std::shared_ptr<CdReader> &self)
    {
        std::vector<std::uint8_t> raw;
        for (;;) {
            {
                std::unique_lock lock(self->mutex);
                // Sleeps while the buffer is full. FromReader wakes it after taking samples, and
                // the source's destructor after setting stop.
                self->cv.wait(lock, [&] { return self->stop || self->buffered.size() < kAhead; });
                if (self->stop)
                    return;
                if (self->next >= self->end) {
                    self->done = true;
                    return;
                }
            }
            // At most 8 sectors at a time, so a stop is noticed soon: a range of 10 is read as 8
            // and then 2. The read runs without the lock, leaving the audio thread free to drain
            // the buffer meanwhile.
            const lsn_t count = std::min<lsn_t>(8, self->end - self->next);
            raw.resize(std::size_t(count) * CDIO_CD_FRAMESIZE_RAW);
            const bool ok = ReadSectors(*self->disc, self->next, count, raw);
            std::lock_guard lock(self->mutex);
            if (!ok) {
                // Samples already buffered stay there; the source plays them before it reports the
                // failure.
                self->failed = true;
                return;
            }
            AppendSamples(raw, self->buffered);
            self->next += count;
        }
    }

    // Reads past a track's end can report success: callers never ask for
    // more than the play covers.
    static bool ReadSectors(const Disc &disc, lsn_t at, lsn_t count, std::vector<std::uint8_t> &raw)
    {
        return cdio_read_audio_sectors(disc.cdio, raw.data(), at, std::uint32_t(count)) ==
               DRIVER_OP_SUCCESS;
    }

    template <typename Out>
    static void AppendSamples(const std::vector<std::uint8_t> &raw, Out &out)
    {
        // Joins two bytes, low one first, into a signed 16-bit sample and scales it to -1 up to
        // just below 1: bytes 00 40 give 16384 and so 0.5, bytes 00 80 give -1. A lone last byte
        // would be ignored.
        for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
            const auto v = std::int16_t(std::uint16_t(raw[i]) | std::uint16_t(raw[i + 1]) << 8);
            out.push_back(float(v) / 32768.0f);
        }
    }
};

class CdSource : public Source
{
public:
    // threaded: read ahead in real time; else read in Mix (the test clock).
    CdSource(std::shared_ptr<Disc> disc, lsn_t start, lsn_t end, bool threaded)
        : disc_(std::move(disc)), start_(start), end_(end), next_(start),
          resampler_(44100, kMixRate)
    {
        if (!threaded)
            return;
        reader_ = std::make_shared<CdReader>();
        reader_->disc = disc_;
        reader_->next = start;
        reader_->end = end;
        // The thread holds its own share of the reader, and through it of the disc, so both
        // outlive this source if a read is still under way.
        std::thread([reader = reader_] { CdReader::Run(reader); }).detach();
    }

    // Asks the reader to stop but does not wait for it, as a drive may take long to return from a
    // read.
    ~CdSource() override
    {
        if (!reader_)
            return;
        std::lock_guard lock(reader_->mutex);
        reader_->stop = true;
        reader_->cv.notify_one();
    }

    MixResult Mix(float *out, std::size_t frames, bool audible) override
    {
        MixResult r;
        const std::uint64_t total = std::uint64_t(end_ - start_) * kMixFramesPerSector;
        // Cut to what the play has left. For one sector, 640 frames, asked for in blocks of 512,
        // the first call gives 512 and the second 128, which ends it.
        std::size_t n = std::size_t(std::min<std::uint64_t>(frames, total - done_));
        // When not audible, nothing is read and just the count of played frames moves on.
        if (audible) {
            bool failed = false;
            n = reader_ ? FromReader(out, n, failed) : Fill(out, n, failed);
            if (failed) {
                // A failed read finishes the source without marking it ended, so it can be told
                // from a play that reached its end.
                r.failed = r.finished = true;
                r.frames = 0;
                return r;
            }
        }
        done_ += n;
        r.frames = n;
        if (done_ >= total)
            r.ended = r.finished = true;
        return r;
    }

    // Mixer lock held.
    lsn_t Position() const { return start_ + lsn_t(done_ / kMixFramesPerSector); }

private:
    // Reads batches on the calling thread until the resampler can give all the frames. At the end
    // of the range Finish releases what it still holds back.
    std::size_t Fill(float *out, std::size_t frames, bool &failed)
    {
        while (resampler_.Available() < frames) {
            if (next_ >= end_) {
                resampler_.Finish();
                break;
            }
            const lsn_t count = std::min<lsn_t>(8, end_ - next_);
            raw_.resize(std::size_t(count) * CDIO_CD_FRAMESIZE_RAW);
            if (!CdReader::ReadSectors(*disc_, next_, count, raw_)) {
                failed = true;
                return 0;
            }
            next_ += count;
            stereo_.clear();
            CdReader::AppendSamples(raw_, stereo_);
            resampler_.Put(stereo_.data(), stereo_.size() / 2);
        }
        Take(out, frames);
        return frames; // the exact length: the resampler ends on it
    }

    // Takes what the reader has; an empty buffer is a gap that does not count
    // as played time.
    std::size_t FromReader(float *out, std::size_t frames, bool &failed)
    {
        bool done = false;
        {
            std::lock_guard lock(reader_->mutex);
            auto &b = reader_->buffered;
            // At most 8192 floats, 4096 stereo frames, are moved in one call, which bounds the
            // time the lock is held. The number is even, so left and right stay paired.
            const std::size_t take = std::min(b.size(), std::size_t(8 * 1024));
            stereo_.assign(b.begin(), b.begin() + std::ptrdiff_t(take));
            b.erase(b.begin(), b.begin() + std::ptrdiff_t(take));
            // Done and failed count only once the buffer is empty, or the samples left in it would
            // be lost.
            done = reader_->done && b.empty();
            failed = reader_->failed && b.empty();
            reader_->cv.notify_one();
        }
        if (!stereo_.empty())
            resampler_.Put(stereo_.data(), stereo_.size() / 2);
        if (done)
            resampler_.Finish();
        if (failed)
            return 0;
        // The whole range has been handed over, so the full count is reported, as in Fill. Before
        // that only what the resampler has ready counts, and a shortfall is a gap.
        if (done) {
            Take(out, frames);
            return frames;
        }
        return Take(out, std::min(frames, resampler_.Available()));
    }

    std::size_t Take(float *out, std::size_t frames)
    {
        mixed_.resize(frames * 2);
        const std::size_t got = resampler_.Get(mixed_.data(), frames);
        AddToStereo(out, mixed_.data(), got, 2);
        return got;
    }

    std::shared_ptr<Disc> disc_;
    std::shared_ptr<CdReader> reader_;
    lsn_t start_, end_, next_;
    std::uint64_t done_ = 0;
    Resampler resampler_;
    std::vector<std::uint8_t> raw_;
    std::vector<float> stereo_, mixed_;
};

// The MCI device for one disc. Positions are held as sector numbers and converted to or from the
// time format at the edges, so a change of format moves nothing.
class CdDevice : public SourceDevice<CdSource, lsn_t>
{
public:
    CdDevice() : SourceDevice("cd-end") {}
    // Closed here, while CdDevice's overrides and disc are still there; in a base destructor a
    // virtual call would no longer reach them.
    ~CdDevice() override { Close(); }

    MCIERROR Open()
    {
        if (MCIERROR e = OpenDisc(disc_))
            return e;
        position_ = disc_.tracks.front().start;
        Observe("cd-open", disc_.source.c_str());
        return 0;
    }

    MCIERROR Play(std::optional<DWORD> from, std::optional<DWORD> to, std::uint64_t play) override
    {
        // Without "from" a play goes on from where the device stands, and without "to" it runs to
        // the end of the disc. Both are checked before the running play is touched, so a refused
        // command leaves it playing.
        lsn_t start = CurrentPosition();
        lsn_t end = disc_.End();
        if (from) {
            if (MCIERROR e = ToLsn(*from, start))
                return e;
        }
        if (to) {
            if (MCIERROR e = ToLsn(*to, end))
                return e;
        }
        // Standing at the end with no "from" starts the disc over. An explicit "from" at the end
        // is not moved and fails the range check below.
        if (start >= disc_.End() && !from)
            start = disc_.tracks.front().start;
        if (end <= start)
            return MCIERR_OUTOFRANGE;
        const int track = TrackAt(start);
        if (!disc_.Get(track)->audio)
            return MCIERR_CDA_DATA_TRACK;
        // A play runs over audio tracks only: it ends where data begins.
        for (int t = track + 1; t <= disc_.Last(); ++t)
            if (!disc_.Get(t)->audio && disc_.Get(t)->start < end)
                end = disc_.Get(t)->start;
        StopSource();
        position_ = start;
        StartSource(std::make_shared<CdSource>(discOwner_, start, end, !Mixer::Get().TestClock()),
                    play);
        const std::string what = "track " + std::to_string(track);
        Observe("cd-play", what.c_str());
        return 0;
    }

    MCIERROR Stop(bool pause) override { return CutSource(pause, pause ? "cd-pause" : "cd-stop"); }

    MCIERROR Seek(SeekEnd where, DWORD to) override
    {
        // Starts from the named end of the disc and is replaced when a position was given. A bad
        // position returns before the play is stopped.
        lsn_t at = where == SeekEnd::End ? disc_.End() : disc_.tracks.front().start;
        if (where == SeekEnd::None) {
            if (MCIERROR e = ToLsn(to, at))
                return e;
        }
        if (currentPlay)
            Stop(false);
        // Set after the stop, so the target is the position that remains.
        position_ = at;
        return 0;
    }

    MCIERROR Status(const MciRequest &r, std::string &reply) override
    {
        return DiscStatus(disc_, r, format_, CurrentPosition(), Mode(), reply);
    }

    MCIERROR SetTimeFormat(DWORD format) override
    {
        if (format != MCI_FORMAT_TMSF && format != MCI_FORMAT_MSF &&
            format != MCI_FORMAT_MILLISECONDS)
            return MCIERR_BAD_TIME_FORMAT;
        format_ = format;
        return 0;
    }
    DWORD TimeFormat() const override { return format_; }

private:
    void ReleaseResources() override
    {
        // A device whose disc gave no handle reports no close. The handle itself is left to Disc's
        // destructor, since a reader thread may still be using it.
        if (disc_.cdio)
            Observe("cd-close", disc_.source.c_str());
    }

    // Turns a position in the current format into a sector number, writing lsn only when it lies
    // on the disc. The end of the disc itself is accepted.
    MCIERROR ToLsn(DWORD value, lsn_t &lsn) const
    {
        if (format_ == MCI_FORMAT_TMSF) {
            const Track *tr = disc_.Get(MCI_TMSF_TRACK(value));
            // The position after the last track is refused, so a caller can
            // retry without an end and play the last track to the disc's end.
            if (!tr)
                return MCIERR_OUTOFRANGE;
            const std::uint32_t offset =
                (std::uint32_t(MCI_TMSF_MINUTE(value)) * 60 + MCI_TMSF_SECOND(value)) * 75 +
                MCI_TMSF_FRAME(value);
            // An offset equal to the track's length is allowed and means the track's end. Track 2
            // at 0:10:00 is 750 sectors past that track's start.
            if (MCI_TMSF_SECOND(value) > 59 || MCI_TMSF_FRAME(value) > 74 || offset > tr->sectors)
                return MCIERR_OUTOFRANGE;
            lsn = tr->start + lsn_t(offset);
            return 0;
        }
        std::int64_t at;
        if (format_ == MCI_FORMAT_MSF) {
            // MSF is packed with the minute in the lowest byte, then the second, then the frame.
            const DWORD m = value & 0xFF, s = (value >> 8) & 0xFF, f = (value >> 16) & 0xFF;
            if (s > 59 || f > 74)
                return MCIERR_OUTOFRANGE;
            // Widened before the subtraction, so an address under two seconds becomes negative and
            // is refused below instead of wrapping. 0:02:00 is 150 - 150, sector 0.
            at = std::int64_t((m * 60 + s) * 75 + f) - 150;
        } else {
            // Milliseconds count from sector 0 without the 150, matching DiscStatus, and round
            // down: 1000 gives sector 75. A DWORD times 75 needs the 64 bits.
            at = std::int64_t(value) * kSectorsPerSecond / 1000;
        }
        if (at < disc_.tracks.front().start || at > disc_.End())
            return MCIERR_OUTOFRANGE;
        lsn = lsn_t(at);
        return 0;
    }

    int TrackAt(lsn_t lsn) const
    {
        int track = disc_.first;
        for (int t = disc_.first; t <= disc_.Last(); ++t)
            if (disc_.Get(t)->start <= lsn)
                track = t;
        return track;
    }

    lsn_t SourcePosition(const CdSource &source) const override { return source.Position(); }
    const std::string &ObservedName() const override { return disc_.source; }

    // Must stay declared before disc_, which is bound to the object it holds. Sources take a share
    // of this pointer to keep the disc open.
    std::shared_ptr<Disc> discOwner_ = std::make_shared<Disc>();
    Disc &disc_ = *discOwner_;
    DWORD format_ = MCI_FORMAT_MSF;
};

} // namespace

// The caller's pointer is set only once the disc has opened; on an error the device made here is
// dropped.
MCIERROR OpenCdAudio(std::shared_ptr<MciDevice> &device)
{
    auto dev = std::make_shared<CdDevice>();
    if (MCIERROR e = dev->Open())
        return e;
    device = dev;
    return 0;
}

// Opens the disc just for this answer and lets it go on return. With no device to ask, it reports
// MSF, the first track's start and "stopped".
MCIERROR CdStatusClosed(const MciRequest &request, std::string &reply)
{
    Disc disc;
    if (MCIERROR e = OpenDisc(disc))
        return e;
    return DiscStatus(disc, request, MCI_FORMAT_MSF, disc.tracks.front().start, "stopped", reply);
}

} // namespace mmsys

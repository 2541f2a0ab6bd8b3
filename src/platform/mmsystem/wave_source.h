// A sound file streamed through libsndfile and converted to the mixer's
// rate and channels; shared by sndPlaySound, MessageBeep and the waveaudio
// device (sound_file.cpp, built into the modules that use it).
#pragma once

#include "platform/mmsystem/mm_internal.h"
#include "platform/mmsystem/resampler.h"

#include <sndfile.h>

#include <memory>
#include <string>
#include <vector>

namespace mmsys
{

// The sample rates a sound file may have: what the mixer's converter is
// asked to take.  A header beyond them is damage, not a sound.
constexpr int kMinSoundRate = 1;
constexpr int kMaxSoundRate = 768000;

class SoundFile : public Source
{
public:
    // Null when the file is missing, unreadable, not a regular file, not a
    // sound, empty, or of a rate outside the range above.
    static std::unique_ptr<SoundFile> Open(const char *path, bool loop);
    // The same on a file opened by OpenMediaFile, which it then owns (and
    // closes when it is no sound).
    static std::unique_ptr<SoundFile> Open(int fd, bool loop);
    ~SoundFile() override;
    MixResult Mix(float *out, std::size_t frames, bool audible) override;
    // One pass of the part it plays, at the mixer's rate.
    std::uint64_t LengthFrames() const override { return outFrames_; }
    bool RendersBestInLongRuns() const override { return longRuns_; }

    // The file's own length and rate, as its header says.
    std::uint64_t FileFrames() const { return std::uint64_t(info_.frames); }
    int FileRate() const { return info_.samplerate; }
    // Whether its first frames decode: a header alone is no sound.  Leaves
    // it at its start.
    bool DecodesSound();
    // A text of the file's tags (SF_STR_TITLE, ...); empty where it has none.
    // Before it plays: the decoder is the mixer's then.
    std::string Tag(int which) const;
    // A song renders in long runs where the output allows (a decoder
    // works best a block at a time).
    void PreferLongRuns() { longRuns_ = true; }

    // Plays the file's frames from..to (its own frames) from the next Mix
    // on; off the mixer or under its lock.  The file is read from there only
    // when sound is wanted.
    void PlaySpan(std::uint64_t from, std::uint64_t to);
    // Mixer lock held: the file's frame reached by what has been mixed, and
    // whether the span has been played out (or the file ended before it).
    std::uint64_t FilePosition() const;
    bool PlayedOut() const { return playedOut_; }

private:
    SoundFile() = default;
    std::size_t ReadFile(float *buffer, std::size_t frames);
    // Puts the reader at the frame the mixed sound has reached.
    bool SeekToPosition();
    // Opens the file anew (on the same descriptor) in a fresh decoder.
    bool Reopen();

    int fd_ = -1; // ours: libsndfile reads it but leaves it open
    SNDFILE *file_ = nullptr;
    SF_INFO info_{};
    std::unique_ptr<Resampler> resampler_; // only when the rate differs
    bool loop_ = false;
    bool longRuns_ = false;
    // The part played, in the file's frames; the end moves in to where the
    // file ends when it holds less than its header says.
    std::uint64_t spanStart_ = 0, spanEnd_ = 0;
    std::uint64_t readAt_ = 0;      // the reader's next frame
    std::uint64_t roundFrames_ = 0; // read in this pass (a loop's round)
    bool readerBehind_ = false;     // time was kept without reading
    bool eof_ = false;              // no more input for this play
    bool playedOut_ = false;
    std::uint64_t outFrames_ = 0;  // one pass, at the mixer's rate
    std::uint64_t doneFrames_ = 0; // mixed, all rounds
    std::vector<float> buffer_;
    std::vector<float> stereo_;    // input of other than two channels, made stereo
    std::vector<float> resampled_; // at the mixer's rate
};

} // namespace mmsys

// MessageBeep: the desktop sound theme's event for a message box style,
// mixed over whatever Wave sound plays; a short tone of our own where no
// theme is installed.
#include "platform/mmsystem/backends.h"
#include "platform/mmsystem/mm_internal.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

namespace mmsys
{

namespace
{

// Turns a message box style into one sound on the mixer. The style picks an event name, the theme
// folders are searched for a file of that name and then for the bell, and a synthesized tone
// stands in when neither yields a playable source. The search, the replacement of the previous
// beep and the start of the new one run under the engine lock.
const char *EventName(UINT style)
{
    // Only bits 4 to 7 count, so 0x34 gives the same event as 0x30.
    switch (style & 0x00F0) {
    case 0x10:
        return "dialog-error";
    case 0x20:
        return "dialog-question";
    case 0x30:
        return "dialog-warning";
    case 0x40:
        return "dialog-information";
    default:
        return "bell";
    }
}

std::vector<std::string> SoundDirs()
{
    std::vector<std::string> dirs;
    const char *dataHome = std::getenv("XDG_DATA_HOME");
    const char *home = std::getenv("HOME");
    if (dataHome && *dataHome)
        dirs.push_back(std::string(dataHome) + "/sounds");
    else if (home && *home)
        dirs.push_back(std::string(home) + "/.local/share/sounds");
    const char *dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= list.size()) {
        // Without a further colon the entry runs to the end of the list, and start then passes the
        // size and ends the loop; empty entries, as in "/a::/b", are skipped.
        const std::size_t colon = std::min(list.find(':', start), list.size());
        if (colon > start)
            dirs.push_back(list.substr(start, colon - start) + "/sounds");
        start = colon + 1;
    }
    return dirs;
}

// The freedesktop theme is the one every other theme falls back to.
std::string FindThemeSound(const char *name)
{
    static const char *const kExtensions[] = {".oga", ".ogg", ".wav"};
    // Folder order outranks file type: a .wav in the user's folder wins over an .oga in a system
    // one.
    for (const auto &dir : SoundDirs())
        for (const char *sub : {"/freedesktop/stereo/", "/freedesktop/"})
            for (const char *ext : kExtensions) {
                const std::string path = dir + sub + name + ext;
                if (IsMediaFile(path.c_str()))
                    return path;
            }
    return "";
}

// Two short notes, lower for the graver styles.
class Tone : public Source
{
public:
    explicit Tone(UINT style)
    {
        switch (style & 0x00F0) {
        case 0x10:
            hz_ = 440.0;
            break;
        case 0x30:
            hz_ = 587.3;
            break;
        default:
            hz_ = 880.0;
            break;
        }
    }
    MixResult Mix(float *out, std::size_t frames, bool audible) override
    {
        MixResult r;
        const std::uint64_t total = kMixRate * 180 / 1000;
        const std::size_t n = std::size_t(std::min<std::uint64_t>(frames, total - done_));
        // An inaudible mix skips the samples, but done_ still advances, so the tone ends on time.
        for (std::size_t i = 0; audible && i < n; ++i) {
            const double t = double(done_ + i) / kMixRate;
            const double hz = t < 0.08 ? hz_ : hz_ * 1.5;
            // The level rises over 5 ms and falls over the last 20 ms, to avoid clicks: at t =
            // 0.17 it is 0.5.
            const double env = std::min({1.0, t / 0.005, (0.18 - t) / 0.02});
            const float v = float(0.2 * env * std::sin(2 * std::numbers::pi * hz * t));
            out[2 * i] += v;
            out[2 * i + 1] += v;
        }
        done_ += n;
        r.frames = n;
        r.ended = r.finished = done_ >= total;
        return r;
    }

private:
    double hz_ = 880.0;
    std::uint64_t done_ = 0;
};

// The mixer's id of the latest beep, 0 before the first; used under the engine lock.
SourceId lastBeep = 0;

} // namespace

} // namespace mmsys

using namespace mmsys;

void MessageBeep(UINT style)
{
    std::lock_guard lock(EngineMutex());
    std::shared_ptr<Source> sound;
    std::string found = FindThemeSound(EventName(style));
    if (found.empty())
        found = FindThemeSound("bell");
    if (!found.empty())
        sound = OpenSoundFile(found.c_str(), false);
    // Reached with no file found, and also when the file or the Wave module could not be opened.
    if (!sound) {
        found = "tone";
        sound = std::make_shared<Tone>(style);
    }
    // A new beep replaces the last one; the Wave sound plays on under it.
    if (lastBeep)
        Mixer::Get().Remove(lastBeep);
    Observe("beep", found.c_str());
    lastBeep = Mixer::Get().Add(std::move(sound), nullptr);
}

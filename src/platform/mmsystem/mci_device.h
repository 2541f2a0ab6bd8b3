// An open MCI device: the base the device modules build on, in the layer's
// core.  The table of devices, their names and the rules of notification
// live in mci.cpp; the devices know how to play.
#pragma once

#include "platform/mmsystem/mci_parse.h"
#include "platform/mmsystem/mm_internal.h"

#include <memory>
#include <optional>
#include <string>

namespace mmsys
{

class MciDevice : public std::enable_shared_from_this<MciDevice>
{
public:
    virtual ~MciDevice() = default;

    MCIDEVICEID id = 0;
    std::string name; // alias, else the type or the element
    std::string type; // the type its module serves

    // Pending notification of the current play.
    bool notifyPending = false;
    HWND notifyWindow = 0;
    std::uint64_t notifyPlay = 0;

    // The play now running (0 when none).  Set by the device.
    std::uint64_t currentPlay = 0;

    // Starts a play from/to positions in the device's time format.  Checks
    // everything first: on an error nothing changes.
    virtual MCIERROR Play(std::optional<DWORD> from, std::optional<DWORD> to,
                          std::uint64_t play) = 0;
    // Stops (or pauses) keeping the position; currentPlay becomes 0.
    virtual MCIERROR Stop(bool pause) = 0;
    // Stops a play and moves the position to the start, the end or `to` (in
    // the device's time format); a paused device stays paused.  Checks
    // first: on an error nothing changes.
    virtual MCIERROR Seek(SeekEnd where, DWORD to) = 0;
    virtual MCIERROR Status(const MciRequest &request, std::string &reply) = 0;
    virtual MCIERROR SetTimeFormat(DWORD format) = 0;
    virtual DWORD TimeFormat() const = 0;
    virtual void Close() = 0;

    // The pending notification, if any, ends with this flag.
    void EndNotify(WORD flag);

protected:
    // Called by a device when its play ended (engine lock not held).
    void PlayEnded(std::uint64_t play, bool failed);
};

// A device that plays through one mixer source at a time (the song, the
// disc): putting the source on the mixer, taking it off, the position it
// reached, and its end, which reports the play as over.
template <class SourceType, class PositionType> class SourceDevice : public MciDevice
{
public:
    // Once only (a device is closed by the table and again when destroyed):
    // takes the source off the mixer, then lets the device free the rest.
    void Close() final
    {
        if (closed_)
            return;
        closed_ = true;
        StopSource();
        ReleaseResources();
    }

protected:
    explicit SourceDevice(const char *endEvent) : endEvent_(endEvent) {}

    // What else the device holds, freed on Close (the source is off already).
    virtual void ReleaseResources() = 0;

    // Where a source has got to; called under the mixer's lock.
    virtual PositionType SourcePosition(const SourceType &source) const = 0;
    // The name the play observer is told.
    virtual const std::string &ObservedName() const = 0;

    // Puts the source on the mixer as play `play` (position_ is the start).
    void StartSource(std::shared_ptr<SourceType> source, std::uint64_t play)
    {
        StopSource();
        source_ = std::move(source);
        currentPlay = play;
        paused_ = false;
        std::weak_ptr<MciDevice> self = shared_from_this();
        sourceId_ = Mixer::Get().Add(source_, [self, play](bool failed) {
            if (auto dev = self.lock())
                static_cast<SourceDevice &>(*dev).SourceEnded(play, failed);
        });
    }

    // A stop or a pause that cuts the sound: the source comes off the mixer,
    // its position kept; the observer hears `event`.
    MCIERROR CutSource(bool pause, const char *event)
    {
        if (source_) {
            position_ = CurrentPosition();
            StopSource();
            Observe(event, ObservedName().c_str());
        }
        paused_ = pause;
        currentPlay = 0;
        return 0;
    }

    // "status ... mode" of a device that pauses by CutSource.
    const char *Mode() const { return currentPlay ? "playing" : paused_ ? "paused" : "stopped"; }

    void StopSource()
    {
        if (sourceId_)
            Mixer::Get().Remove(sourceId_);
        sourceId_ = 0;
        source_.reset();
    }

    // The position of the running play, else the one kept.
    PositionType CurrentPosition() const
    {
        if (source_ && currentPlay) {
            PositionType at{};
            Mixer::Get().Locked([&] { at = SourcePosition(*source_); });
            return at;
        }
        return position_;
    }

    std::shared_ptr<SourceType> source_;
    SourceId sourceId_ = 0;
    PositionType position_{};
    bool paused_ = false;

private:
    void SourceEnded(std::uint64_t play, bool failed)
    {
        {
            std::lock_guard lock(EngineMutex());
            if (currentPlay != play)
                return;
            Mixer::Get().Locked([&] {
                if (source_)
                    position_ = SourcePosition(*source_);
            });
            Observe(endEvent_, ObservedName().c_str());
        }
        PlayEnded(play, failed);
    }

    const char *endEvent_;
    bool closed_ = false;
};

std::string FormatMsf(std::uint32_t frames75); // "mm:ss:ff"

} // namespace mmsys

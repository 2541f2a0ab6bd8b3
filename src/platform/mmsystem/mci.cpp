// MCI: the table of open devices, command strings and messages, and the one
// notification each "notify" command gets.
#include "platform/mmsystem/mci_device.h"

#include "platform/kernel/handle_table.h"

#include <cstring>
#include <map>

// The user layer's thread-safe queue.
BOOL PostMessage(HWND, UINT, WPARAM, LPARAM);

namespace mmsys
{

namespace
{

struct DeviceTable {
    std::map<MCIDEVICEID, std::shared_ptr<MciDevice>> devices;
    std::uint64_t nextPlay = 1;
};

DeviceTable &Table()
{
    static auto *table = new DeviceTable;
    return *table;
}

std::shared_ptr<MciDevice> FindByName(const std::string &name)
{
    for (auto &[id, dev] : Table().devices)
        if (EqualNoCase(dev->name, name))
            return dev;
    return nullptr;
}

bool TypeOpen(const char *type)
{
    for (auto &[id, dev] : Table().devices)
        if (dev->type == type)
            return true;
    return false;
}

MCIDEVICEID NewId()
{
    // Ids are not reused soon, so a late notification of a closed device is
    // never taken for a newer one's; and no id is ever a window handle.
    static kernel::HandleRange ids(kernel::kMciDeviceIdFirst, kernel::kMciDeviceIdLast);
    return ids.Issue([](WORD id) { return Table().devices.count(id) != 0; });
}

// The pending notification of the device ends with this flag.
void EndPending(MciDevice &dev, WORD flag)
{
    if (!dev.notifyPending)
        return;
    dev.notifyPending = false;
    PostNotify(dev.notifyWindow, flag, dev.id);
}

void Reply(LPSTR buffer, UINT length, const std::string &text)
{
    if (!buffer || length == 0)
        return;
    const std::size_t n = std::min<std::size_t>(text.size(), length - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

MCIERROR Open(const MciRequest &r, HWND callback, MCIDEVICEID &newId)
{
    std::string type = r.type;
    std::string element = r.element;
    if (type.empty()) {
        if (!r.hasElement &&
            (EqualNoCase(r.device, "cdaudio") || EqualNoCase(r.device, "sequencer")))
            type = r.device;
        else {
            // A file named without a type: the sequencer takes .mid and .rmi.
            element = r.hasElement ? r.element : r.device;
            const std::size_t dot = element.rfind('.');
            const std::string ext = dot == std::string::npos ? "" : element.substr(dot);
            if (!EqualNoCase(ext, ".mid") && !EqualNoCase(ext, ".rmi"))
                return MCIERR_INVALID_DEVICE_NAME;
            type = "sequencer";
        }
    }
    const bool sequencer = EqualNoCase(type, "sequencer");
    const bool cd = EqualNoCase(type, "cdaudio");
    if (!sequencer && !cd)
        return MCIERR_CANNOT_LOAD_DRIVER;
    std::string name = r.alias;
    if (name.empty())
        name = (cd || !r.hasElement) ? (cd ? "cdaudio" : "sequencer") : element;
    if (FindByName(name))
        return r.alias.empty() ? MCIERR_DEVICE_OPEN : MCIERR_DUPLICATE_ALIAS;
    std::shared_ptr<MciDevice> dev;
    if (cd) {
        if (r.hasElement && !element.empty())
            return MCIERR_UNRECOGNIZED_KEYWORD;
        // One drive, not shareable.
        if (TypeOpen("cdaudio"))
            return MCIERR_DEVICE_OPEN;
        if (MCIERROR e = OpenCdAudio(dev))
            return e;
    } else {
        if (!r.hasElement || element.empty())
            return MCIERR_FILENAME_REQUIRED;
        // One song at a time on the one synthesizer.
        if (TypeOpen("sequencer"))
            return MCIERR_DEVICE_OPEN;
        if (MCIERROR e = OpenSequencer(element, dev))
            return e;
    }
    dev->id = NewId();
    dev->name = name;
    Table().devices[dev->id] = dev;
    newId = dev->id;
    if (r.notify)
        PostNotify(callback, MCI_NOTIFY_SUCCESSFUL, dev->id);
    return 0;
}

void CloseDevice(const std::shared_ptr<MciDevice> &dev)
{
    dev->Close();
    dev->currentPlay = 0;
    EndPending(*dev, MCI_NOTIFY_ABORTED);
    Table().devices.erase(dev->id);
}

// Runs a play and, with wait, blocks until it ends.  Takes the engine lock
// as `lock` and gives it up while waiting.
MCIERROR Play(std::unique_lock<std::recursive_mutex> &lock, const std::shared_ptr<MciDevice> &dev,
              std::optional<DWORD> from, std::optional<DWORD> to, bool notify, bool wait,
              HWND callback)
{
    const std::uint64_t play = Table().nextPlay++;
    if (MCIERROR e = dev->Play(from, to, play))
        return e;
    // A newer command with notify supersedes the pending one; one without
    // it still keeps the old notification from ever coming true.
    EndPending(*dev, notify ? MCI_NOTIFY_SUPERSEDED : MCI_NOTIFY_ABORTED);
    if (notify) {
        dev->notifyPending = true;
        dev->notifyWindow = callback;
        dev->notifyPlay = play;
    }
    if (!wait)
        return 0;
    lock.unlock();
    const bool ended = BlockUntil([&] {
        std::lock_guard check(EngineMutex());
        return dev->currentPlay != play;
    });
    lock.lock();
    if (!ended && dev->currentPlay == play && Table().devices.count(dev->id)) {
        // Broken off (Ctrl+Break): the play stops as it would by "stop".
        dev->Stop(false);
        EndPending(*dev, MCI_NOTIFY_ABORTED);
    }
    return 0;
}

MCIERROR Position(const std::shared_ptr<MciDevice> &dev, const std::optional<std::string> &text,
                  std::optional<DWORD> &value)
{
    if (!text)
        return 0;
    DWORD v = 0;
    if (MCIERROR e = ParseMciPosition(*text, dev->TimeFormat(), v))
        return e;
    value = v;
    return 0;
}

MCIERROR RunString(const MciRequest &r, std::string &reply, HWND callback,
                   std::unique_lock<std::recursive_mutex> &lock)
{
    if (r.verb == MciVerb::Open) {
        MCIDEVICEID id = 0;
        const MCIERROR e = Open(r, callback, id);
        if (!e)
            reply = std::to_string(id);
        return e;
    }
    if (EqualNoCase(r.device, "all")) {
        if (r.verb != MciVerb::Close)
            return MCIERR_CANNOT_USE_ALL;
        std::vector<std::shared_ptr<MciDevice>> all;
        for (auto &[id, dev] : Table().devices)
            all.push_back(dev);
        for (auto &dev : all)
            CloseDevice(dev);
        return 0;
    }
    std::shared_ptr<MciDevice> dev = FindByName(r.device);
    if (!dev) {
        if (r.verb == MciVerb::Status && EqualNoCase(r.device, "cdaudio"))
            return CdStatusClosed(r, reply);
        return MCIERR_INVALID_DEVICE_NAME;
    }
    MCIERROR e = 0;
    switch (r.verb) {
    case MciVerb::Play: {
        std::optional<DWORD> from, to;
        if ((e = Position(dev, r.from, from)) || (e = Position(dev, r.to, to)))
            return e;
        return Play(lock, dev, from, to, r.notify, r.wait, callback);
    }
    case MciVerb::Resume:
        if (dev->currentPlay)
            break;
        return Play(lock, dev, std::nullopt, std::nullopt, r.notify, r.wait, callback);
    case MciVerb::Stop:
    case MciVerb::Pause:
        if ((e = dev->Stop(r.verb == MciVerb::Pause)))
            return e;
        dev->currentPlay = 0;
        EndPending(*dev, MCI_NOTIFY_ABORTED);
        break;
    case MciVerb::Close: {
        const MCIDEVICEID id = dev->id;
        CloseDevice(dev);
        if (r.notify)
            PostNotify(callback, MCI_NOTIFY_SUCCESSFUL, id);
        return 0;
    }
    case MciVerb::Status:
        if ((e = dev->Status(r, reply)))
            return e;
        break;
    case MciVerb::Set:
        if ((e = dev->SetTimeFormat(*r.timeFormat)))
            return e;
        break;
    case MciVerb::Open:
        break;
    }
    if (r.notify) {
        EndPending(*dev, MCI_NOTIFY_SUPERSEDED);
        PostNotify(callback, MCI_NOTIFY_SUCCESSFUL, dev->id);
    }
    return 0;
}

} // namespace

void MciDevice::PlayEnded(std::uint64_t play, bool failed)
{
    std::lock_guard lock(EngineMutex());
    if (currentPlay != play)
        return;
    currentPlay = 0;
    if (notifyPending && notifyPlay == play)
        EndPending(*this, failed ? MCI_NOTIFY_FAILURE : MCI_NOTIFY_SUCCESSFUL);
}

void PostNotify(HWND callback, WORD flag, MCIDEVICEID id)
{
    if (callback)
        PostMessage(callback, MM_MCINOTIFY, flag, MAKELPARAM(WORD(id), 0));
}

std::string FormatMsf(std::uint32_t frames75)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames75 / (75 * 60), (frames75 / 75) % 60,
                  frames75 % 75);
    return text;
}

} // namespace mmsys

using namespace mmsys;

MCIERROR mciSendString(LPCSTR command, LPSTR returnString, UINT returnLength, HWND callback)
{
    Reply(returnString, returnLength, "");
    if (!command)
        return MCIERR_MISSING_COMMAND_STRING;
    MciRequest request;
    if (MCIERROR e = ParseMciCommand(command, request))
        return e;
    std::unique_lock lock(EngineMutex());
    std::string reply;
    const MCIERROR e = RunString(request, reply, callback, lock);
    if (!e)
        Reply(returnString, returnLength, reply);
    return e;
}

MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, DWORD flags, void *params)
{
    std::unique_lock lock(EngineMutex());
    const HWND callback = params && (flags & MCI_NOTIFY)
                              ? HWND(LOWORD(static_cast<MCI_GENERIC_PARMS *>(params)->dwCallback))
                              : 0;
    const bool notify = flags & MCI_NOTIFY;
    const bool wait = flags & MCI_WAIT;
    if (message == MCI_OPEN) {
        auto *p = static_cast<MCI_OPEN_PARMS *>(params);
        if (!p)
            return MCIERR_NULL_PARAMETER_BLOCK;
        MciRequest r;
        r.verb = MciVerb::Open;
        if (!(flags & MCI_OPEN_TYPE) || !p->lpstrDeviceType)
            return (flags & MCI_OPEN_ELEMENT) ? MCIERR_INVALID_DEVICE_NAME
                                              : MCIERR_DEVICE_TYPE_REQUIRED;
        r.type = p->lpstrDeviceType;
        r.device = r.type;
        if ((flags & MCI_OPEN_ELEMENT) && p->lpstrElementName) {
            r.element = p->lpstrElementName;
            r.hasElement = true;
        }
        if ((flags & MCI_OPEN_ALIAS) && p->lpstrAlias)
            r.alias = p->lpstrAlias;
        r.notify = notify;
        MCIDEVICEID id = 0;
        if (MCIERROR e = Open(r, HWND(LOWORD(p->dwCallback)), id))
            return e;
        p->wDeviceID = WORD(id);
        return 0;
    }
    if (device == MCI_ALL_DEVICE_ID && message == MCI_CLOSE) {
        MciRequest r;
        r.verb = MciVerb::Close;
        r.device = "all";
        std::string reply;
        return RunString(r, reply, callback, lock);
    }
    auto it = Table().devices.find(device);
    if (it == Table().devices.end())
        return MCIERR_INVALID_DEVICE_ID;
    std::shared_ptr<MciDevice> dev = it->second;
    switch (message) {
    case MCI_PLAY: {
        auto *p = static_cast<MCI_PLAY_PARMS *>(params);
        std::optional<DWORD> from, to;
        if ((flags & (MCI_FROM | MCI_TO)) && !p)
            return MCIERR_NULL_PARAMETER_BLOCK;
        if (flags & MCI_FROM)
            from = p->dwFrom;
        if (flags & MCI_TO)
            to = p->dwTo;
        return Play(lock, dev, from, to, notify, wait, callback);
    }
    case MCI_SET: {
        auto *p = static_cast<MCI_SET_PARMS *>(params);
        if (!p)
            return MCIERR_NULL_PARAMETER_BLOCK;
        if (!(flags & MCI_SET_TIME_FORMAT))
            return MCIERR_MISSING_PARAMETER;
        if (MCIERROR e = dev->SetTimeFormat(p->dwTimeFormat))
            return e;
        break;
    }
    case MCI_STOP:
    case MCI_PAUSE:
        if (MCIERROR e = dev->Stop(message == MCI_PAUSE))
            return e;
        dev->currentPlay = 0;
        EndPending(*dev, MCI_NOTIFY_ABORTED);
        break;
    case MCI_RESUME:
        if (!dev->currentPlay)
            return Play(lock, dev, std::nullopt, std::nullopt, notify, wait, callback);
        break;
    case MCI_CLOSE:
        CloseDevice(dev);
        if (notify)
            PostNotify(callback, MCI_NOTIFY_SUCCESSFUL, device);
        return 0;
    default:
        return MCIERR_UNSUPPORTED_FUNCTION;
    }
    if (notify) {
        EndPending(*dev, MCI_NOTIFY_SUPERSEDED);
        PostNotify(callback, MCI_NOTIFY_SUCCESSFUL, dev->id);
    }
    return 0;
}

// MCI: the table of open devices, command messages, and command strings,
// which are turned into the messages they stand for and run the same way; and
// the one notification each "notify" command gets.
#include "platform/mmsystem/backends.h"

#include "platform/kernel/handle_table.h"

#include <cstring>
#include <map>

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
        if (kernel::EqualsNoCase(dev->name, name))
            return dev;
    return nullptr;
}

bool TypeOpen(const std::string &type)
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

void Reply(LPSTR buffer, UINT length, const std::string &text)
{
    if (!buffer || length == 0)
        return;
    const std::size_t n = std::min<std::size_t>(text.size(), length - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// A file named without a type: the device whose module plays its extension.
MCIERROR TypeOfFile(const std::string &file, std::string &type)
{
    const Module *module = FindDeviceModuleForFile(file);
    if (!module)
        return MCIERR_INVALID_DEVICE_NAME;
    type = DeviceType(*module);
    return 0;
}

// MCI_OPEN: a type, an element and an alias as the flags give them.
MCIERROR Open(DWORD flags, const MCI_OPEN_PARMS &p, MCIDEVICEID &newId)
{
    if (!(flags & MCI_OPEN_TYPE) || !p.lpstrDeviceType)
        return (flags & MCI_OPEN_ELEMENT) ? MCIERR_INVALID_DEVICE_NAME
                                          : MCIERR_DEVICE_TYPE_REQUIRED;
    const bool hasElement = (flags & MCI_OPEN_ELEMENT) && p.lpstrElementName;
    const std::string element = hasElement ? p.lpstrElementName : "";
    const std::string alias = (flags & MCI_OPEN_ALIAS) && p.lpstrAlias ? p.lpstrAlias : "";
    std::string type = p.lpstrDeviceType;
    if (type.empty()) {
        if (MCIERROR e = TypeOfFile(element, type))
            return e;
    }
    const Module *module = FindDeviceModule(type);
    if (!module)
        return MCIERR_CANNOT_LOAD_DRIVER;
    type = DeviceType(*module);
    const bool playsFiles = PlaysFiles(*module);
    std::string name = alias;
    if (name.empty())
        name = (!playsFiles || !hasElement) ? type : element;
    if (FindByName(name))
        return alias.empty() ? MCIERR_DEVICE_OPEN : MCIERR_DUPLICATE_ALIAS;
    // A device that plays files is opened on one; one that plays none (the
    // drive) on nothing.
    if (playsFiles && (!hasElement || element.empty()))
        return MCIERR_FILENAME_REQUIRED;
    if (!playsFiles && hasElement && !element.empty())
        return MCIERR_UNRECOGNIZED_KEYWORD;
    // One device of a type at a time: one drive, one synthesizer.
    if (TypeOpen(type))
        return MCIERR_DEVICE_OPEN;
    const DeviceModuleTable *table = LoadDeviceModule(*module);
    if (!table)
        return MCIERR_DEVICE_NOT_INSTALLED;
    std::shared_ptr<MciDevice> dev;
    if (MCIERROR e = table->open(element, dev))
        return e;
    dev->type = type;
    dev->id = NewId();
    dev->name = name;
    Table().devices[dev->id] = dev;
    newId = dev->id;
    if (flags & MCI_NOTIFY)
        PostNotify(HWND(LOWORD(p.dwCallback)), MCI_NOTIFY_SUCCESSFUL, dev->id);
    return 0;
}

void CloseDevice(const std::shared_ptr<MciDevice> &dev)
{
    dev->Close();
    dev->currentPlay = 0;
    dev->EndNotify(MCI_NOTIFY_ABORTED);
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
    dev->EndNotify(notify ? MCI_NOTIFY_SUPERSEDED : MCI_NOTIFY_ABORTED);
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
        dev->EndNotify(MCI_NOTIFY_ABORTED);
    }
    return 0;
}

// MCI_STATUS as a command string asks it: the item as parsed.  The device
// answers in text, which the command form turns into its number.
struct StatusParms {
    DWORD dwCallback = 0;
    const MciRequest *request = nullptr;
};

// MCI_STATUS in the command form: the device's answer, asked as the string
// form asks it, as the number the item stands for.
MCIERROR StatusNumber(MciDevice &dev, DWORD flags, MCI_STATUS_PARMS &p)
{
    static const struct {
        DWORD item;
        StatusItem asked;
    } items[] = {
        {MCI_STATUS_LENGTH, StatusItem::Length},
        {MCI_STATUS_POSITION, StatusItem::Position},
        {MCI_STATUS_NUMBER_OF_TRACKS, StatusItem::NumberOfTracks},
        {MCI_STATUS_MODE, StatusItem::Mode},
        {MCI_STATUS_MEDIA_PRESENT, StatusItem::MediaPresent},
        {MCI_STATUS_TIME_FORMAT, StatusItem::TimeFormat},
        {MCI_STATUS_READY, StatusItem::Ready},
        {MCI_STATUS_CURRENT_TRACK, StatusItem::CurrentTrack},
    };
    if (!(flags & MCI_STATUS_ITEM))
        return MCIERR_MISSING_PARAMETER;
    MciRequest request;
    request.verb = MciVerb::Status;
    for (const auto &i : items)
        if (i.item == p.dwItem)
            request.item = i.asked;
    if (request.item == StatusItem::None)
        return MCIERR_BAD_CONSTANT;
    if (flags & MCI_TRACK)
        request.track = std::to_string(p.dwTrack);
    if (request.item == StatusItem::TimeFormat) {
        p.dwReturn = dev.TimeFormat();
        return 0;
    }
    std::string reply;
    if (MCIERROR e = dev.Status(request, reply))
        return e;
    switch (request.item) {
    case StatusItem::Mode:
        p.dwReturn = reply == "playing"  ? MCI_MODE_PLAY
                     : reply == "paused" ? MCI_MODE_PAUSE
                                         : MCI_MODE_STOP;
        return 0;
    case StatusItem::Ready:
    case StatusItem::MediaPresent:
        p.dwReturn = reply == "true" ? TRUE : FALSE;
        return 0;
    case StatusItem::Length:
    case StatusItem::Position: {
        // A length counts in MSF while positions count in TMSF.
        const DWORD format =
            request.item == StatusItem::Length && dev.TimeFormat() == MCI_FORMAT_TMSF
                ? MCI_FORMAT_MSF
                : dev.TimeFormat();
        return ParseMciPosition(reply, format, p.dwReturn) ? MCIERR_INTERNAL : 0;
    }
    default: // counts
        return ParseMciPosition(reply, MCI_FORMAT_MILLISECONDS, p.dwReturn) ? MCIERR_INTERNAL : 0;
    }
}

// One command in the command form: what mciSendCommand is given, and what a
// command string is turned into.  Run carries both out.
struct MciCommand {
    MCIDEVICEID device = 0;
    UINT message = 0;
    DWORD flags = 0;
    void *params = nullptr;
};

void CloseAll()
{
    std::vector<std::shared_ptr<MciDevice>> all;
    for (auto &[id, dev] : Table().devices)
        all.push_back(dev);
    for (auto &dev : all)
        CloseDevice(dev);
}

// The MCI_INFO flag of each item the string form names.
const struct {
    DWORD flag;
    InfoItem item;
} kInfoItems[] = {{MCI_INFO_FILE, InfoItem::File},
                  {MCI_INFO_TITLE, InfoItem::Title},
                  {MCI_INFO_ARTIST, InfoItem::Artist},
                  {MCI_INFO_ALBUM, InfoItem::Album}};

// Carries out a command of either form.  statusReply receives the text of
// MCI_STATUS and MCI_INFO; without it (the command form) a status answers in
// its number and an info in the block's buffer.
MCIERROR Run(std::unique_lock<std::recursive_mutex> &lock, const MciCommand &c,
             std::string *statusReply)
{
    const bool notify = c.flags & MCI_NOTIFY;
    const bool wait = c.flags & MCI_WAIT;
    const HWND callback = c.params && notify
                              ? HWND(LOWORD(static_cast<MCI_GENERIC_PARMS *>(c.params)->dwCallback))
                              : 0;
    if (c.message == MCI_OPEN) {
        auto *p = static_cast<MCI_OPEN_PARMS *>(c.params);
        if (!p)
            return MCIERR_NULL_PARAMETER_BLOCK;
        MCIDEVICEID id = 0;
        if (MCIERROR e = Open(c.flags, *p, id))
            return e;
        p->wDeviceID = WORD(id);
        return 0;
    }
    if (c.device == MCI_ALL_DEVICE_ID && c.message == MCI_CLOSE) {
        CloseAll();
        return 0;
    }
    auto it = Table().devices.find(c.device);
    if (it == Table().devices.end())
        return MCIERR_INVALID_DEVICE_ID;
    std::shared_ptr<MciDevice> dev = it->second;
    switch (c.message) {
    case MCI_PLAY: {
        auto *p = static_cast<MCI_PLAY_PARMS *>(c.params);
        std::optional<DWORD> from, to;
        if ((c.flags & (MCI_FROM | MCI_TO)) && !p)
            return MCIERR_NULL_PARAMETER_BLOCK;
        if (c.flags & MCI_FROM)
            from = p->dwFrom;
        if (c.flags & MCI_TO)
            to = p->dwTo;
        return Play(lock, dev, from, to, notify, wait, callback);
    }
    case MCI_SET: {
        auto *p = static_cast<MCI_SET_PARMS *>(c.params);
        if (!p)
            return MCIERR_NULL_PARAMETER_BLOCK;
        if (!(c.flags & MCI_SET_TIME_FORMAT))
            return MCIERR_MISSING_PARAMETER;
        if (MCIERROR e = dev->SetTimeFormat(p->dwTimeFormat))
            return e;
        break;
    }
    case MCI_STATUS: {
        if (!statusReply) {
            auto *p = static_cast<MCI_STATUS_PARMS *>(c.params);
            if (!p)
                return MCIERR_NULL_PARAMETER_BLOCK;
            if (MCIERROR e = StatusNumber(*dev, c.flags, *p))
                return e;
            break;
        }
        auto *p = static_cast<StatusParms *>(c.params);
        if (MCIERROR e = dev->Status(*p->request, *statusReply))
            return e;
        break;
    }
    case MCI_INFO: {
        auto *p = static_cast<MCI_INFO_PARMS *>(c.params);
        if (!p)
            return MCIERR_NULL_PARAMETER_BLOCK;
        InfoItem item = InfoItem::None;
        for (const auto &i : kInfoItems)
            if (c.flags & i.flag) {
                if (item != InfoItem::None)
                    return MCIERR_FLAGS_NOT_COMPATIBLE;
                item = i.item;
            }
        if (item == InfoItem::None)
            return MCIERR_MISSING_PARAMETER;
        std::string text;
        if (MCIERROR e = dev->Info(item, text))
            return e;
        if (statusReply)
            *statusReply = text;
        else
            Reply(p->lpstrReturn, UINT(std::min<DWORD>(p->dwRetSize, 0xFFFF)), text);
        break;
    }
    case MCI_SEEK: {
        auto *p = static_cast<MCI_SEEK_PARMS *>(c.params);
        const DWORD targets = c.flags & (MCI_TO | MCI_SEEK_TO_START | MCI_SEEK_TO_END);
        if (targets == 0)
            return MCIERR_MISSING_PARAMETER;
        if (targets != MCI_TO && targets != MCI_SEEK_TO_START && targets != MCI_SEEK_TO_END)
            return MCIERR_FLAGS_NOT_COMPATIBLE;
        if ((c.flags & MCI_TO) && !p)
            return MCIERR_NULL_PARAMETER_BLOCK;
        const SeekEnd where = (c.flags & MCI_SEEK_TO_START) ? SeekEnd::Start
                              : (c.flags & MCI_SEEK_TO_END) ? SeekEnd::End
                                                            : SeekEnd::None;
        if (MCIERROR e = dev->Seek(where, p ? p->dwTo : 0))
            return e;
        dev->currentPlay = 0;
        dev->EndNotify(MCI_NOTIFY_ABORTED);
        break;
    }
    case MCI_STOP:
    case MCI_PAUSE:
        if (MCIERROR e = dev->Stop(c.message == MCI_PAUSE))
            return e;
        dev->currentPlay = 0;
        dev->EndNotify(MCI_NOTIFY_ABORTED);
        break;
    case MCI_RESUME:
        if (!dev->currentPlay)
            return Play(lock, dev, std::nullopt, std::nullopt, notify, wait, callback);
        break;
    case MCI_CLOSE:
        CloseDevice(dev);
        if (notify)
            PostNotify(callback, MCI_NOTIFY_SUCCESSFUL, c.device);
        return 0;
    default:
        return MCIERR_UNSUPPORTED_FUNCTION;
    }
    if (notify) {
        dev->EndNotify(MCI_NOTIFY_SUPERSEDED);
        PostNotify(callback, MCI_NOTIFY_SUCCESSFUL, dev->id);
    }
    return 0;
}

// A command string in the command form: the command, the parameter block it
// points to and the texts the block points to.
struct StringCommand {
    StringCommand() = default;
    StringCommand(const StringCommand &) = delete;
    StringCommand &operator=(const StringCommand &) = delete;

    MciCommand command;
    MCI_OPEN_PARMS open;
    MCI_PLAY_PARMS play;
    MCI_SEEK_PARMS seek;
    MCI_SET_PARMS set;
    MCI_GENERIC_PARMS generic;
    MCI_INFO_PARMS info;
    StatusParms status;
    std::string type, element;
};

// "open": a device named without a type is the one its name says, or a file.
MCIERROR OpenParms(const MciRequest &r, StringCommand &out)
{
    out.type = r.type;
    out.element = r.element;
    if (out.type.empty()) {
        if (!r.hasElement && FindDeviceModule(r.device))
            out.type = r.device;
        else if (MCIERROR e = TypeOfFile(r.hasElement ? r.element : r.device, out.type))
            return e;
    }
    out.open.lpstrDeviceType = out.type.c_str();
    out.command.flags |= MCI_OPEN_TYPE;
    if (r.hasElement) {
        out.open.lpstrElementName = out.element.c_str();
        out.command.flags |= MCI_OPEN_ELEMENT;
    }
    if (!r.alias.empty()) {
        out.open.lpstrAlias = r.alias.c_str();
        out.command.flags |= MCI_OPEN_ALIAS;
    }
    if (r.shareable)
        out.command.flags |= MCI_OPEN_SHAREABLE;
    return 0;
}

// A position as written, in the device's time format.
MCIERROR Position(const MciDevice &dev, const std::optional<std::string> &text, DWORD flag,
                  DWORD &value, DWORD &flags)
{
    if (!text)
        return 0;
    if (MCIERROR e = ParseMciPosition(*text, dev.TimeFormat(), value))
        return e;
    flags |= flag;
    return 0;
}

// Turns a parsed command string into the command form, finding the device by
// its name.  A "status" of a device that is not open, where its module
// answers one (the CD), is answered here.
MCIERROR ToCommand(const MciRequest &r, HWND callback, StringCommand &out, std::string &reply,
                   bool &answered)
{
    static const struct {
        MciVerb verb;
        UINT message;
    } messages[] = {{MciVerb::Open, MCI_OPEN},     {MciVerb::Close, MCI_CLOSE},
                    {MciVerb::Play, MCI_PLAY},     {MciVerb::Seek, MCI_SEEK},
                    {MciVerb::Stop, MCI_STOP},     {MciVerb::Pause, MCI_PAUSE},
                    {MciVerb::Resume, MCI_RESUME}, {MciVerb::Status, MCI_STATUS},
                    {MciVerb::Set, MCI_SET},       {MciVerb::Info, MCI_INFO}};
    MciCommand &c = out.command;
    for (const auto &m : messages)
        if (m.verb == r.verb)
            c.message = m.message;
    c.flags = (r.notify ? MCI_NOTIFY : 0) | (r.wait ? MCI_WAIT : 0);
    answered = false;
    if (r.verb == MciVerb::Open) {
        out.open.dwCallback = callback;
        c.params = &out.open;
        return OpenParms(r, out);
    }
    std::shared_ptr<MciDevice> dev;
    if (kernel::EqualsNoCase(r.device, "all")) {
        if (r.verb != MciVerb::Close)
            return MCIERR_CANNOT_USE_ALL;
        c.device = MCI_ALL_DEVICE_ID;
    } else if ((dev = FindByName(r.device))) {
        c.device = dev->id;
    } else if (const Module *module = FindDeviceModule(r.device);
               r.verb == MciVerb::Status && module && AnswersWhileClosed(*module)) {
        answered = true;
        const DeviceModuleTable *table = LoadDeviceModule(*module);
        return table ? table->statusClosed(r, reply) : MCIERR_DEVICE_NOT_INSTALLED;
    } else {
        return MCIERR_INVALID_DEVICE_NAME;
    }
    switch (r.verb) {
    case MciVerb::Play:
        out.play.dwCallback = callback;
        c.params = &out.play;
        if (MCIERROR e = Position(*dev, r.from, MCI_FROM, out.play.dwFrom, c.flags))
            return e;
        return Position(*dev, r.to, MCI_TO, out.play.dwTo, c.flags);
    case MciVerb::Seek:
        out.seek.dwCallback = callback;
        c.params = &out.seek;
        if (r.seekEnd == SeekEnd::Start)
            c.flags |= MCI_SEEK_TO_START;
        if (r.seekEnd == SeekEnd::End)
            c.flags |= MCI_SEEK_TO_END;
        return Position(*dev, r.to, MCI_TO, out.seek.dwTo, c.flags);
    case MciVerb::Status:
        out.status.dwCallback = callback;
        out.status.request = &r;
        c.params = &out.status;
        return 0;
    case MciVerb::Info:
        out.info.dwCallback = callback;
        for (const auto &i : kInfoItems)
            if (i.item == r.info)
                c.flags |= i.flag;
        c.params = &out.info;
        return 0;
    case MciVerb::Set:
        out.set.dwCallback = callback;
        out.set.dwTimeFormat = *r.timeFormat;
        c.flags |= MCI_SET_TIME_FORMAT;
        c.params = &out.set;
        return 0;
    default:
        out.generic.dwCallback = callback;
        c.params = &out.generic;
        return 0;
    }
}

} // namespace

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
    StringCommand c;
    std::string reply;
    bool answered = false;
    MCIERROR e = ToCommand(request, callback, c, reply, answered);
    if (!e && !answered) {
        e = Run(lock, c.command, &reply);
        if (!e && c.command.message == MCI_OPEN)
            reply = std::to_string(c.open.wDeviceID);
    }
    if (!e)
        Reply(returnString, returnLength, reply);
    // A stop or a close here may end what another thread waits for.
    WakeBlockingWaits();
    return e;
}

MCIDEVICEID mciGetDeviceID(LPCSTR name)
{
    if (!name)
        return 0;
    std::lock_guard lock(EngineMutex());
    const std::shared_ptr<MciDevice> dev = FindByName(name);
    return dev ? dev->id : 0;
}

MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, DWORD flags, void *params)
{
    std::unique_lock lock(EngineMutex());
    const MCIERROR e = Run(lock, MciCommand{device, message, flags, params}, nullptr);
    WakeBlockingWaits();
    return e;
}

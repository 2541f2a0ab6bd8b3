// Any text as an MCI command string, and as a position in each time format.
#include "platform/mmsystem/mci_parse.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    mmsys::MciRequest request;
    if (mmsys::ParseMciCommand(text, request) == 0 && request.verb == mmsys::MciVerb::Open &&
        request.hasElement && request.element.find('"') != std::string::npos)
        __builtin_trap(); // a name may never carry a quote through
    for (DWORD format : {MCI_FORMAT_TMSF, MCI_FORMAT_MSF, MCI_FORMAT_MILLISECONDS}) {
        DWORD value = 0;
        mmsys::ParseMciPosition(text, format, value);
    }
    return 0;
}

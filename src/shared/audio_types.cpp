/*
 * Answers questions about the audio type table: which type FileFilter or a file's extension
 * selects, and how its entries play. The lookups return pointers to the table's own constants, or
 * null when nothing matches, so callers can compare addresses. List fields are split afresh by
 * ListItems on each call and nothing is cached, so a changed FileFilter counts from the next call.
 */
#include "shared/audio_types.h"

#include "platform/wintypes.h"
#include "shared/globals.h"

#include <cstring>

std::vector<std::string> ListItems(const char *list)
{
    std::vector<std::string> items;
    if (!list || !*list)
        return items;
    // Leaving p on the ";" lets ++p step past it, so "a;" gives "a" and then an empty item.
    for (const char *p = list;; ++p) {
        const char *end = std::strchr(p, ';');
        if (!end) {
            items.emplace_back(p);
            return items;
        }
        items.emplace_back(p, end);
        p = end;
    }
}

PlayedAs HowItPlays(const AudioType *type)
{
    if (!type)
        return PlayedAs::Nothing;
    if (!type->mciDevice)
        return PlayedAs::Sound;
    // CdType has a device but no extensions, hence Track; MidiType has both, hence Song.
    return ListItems(type->extensions).empty() ? PlayedAs::Track : PlayedAs::Song;
}

const AudioType *CurrentAudioType()
{
    for (const AudioType *type : AudioTypes)
        if (SameText(FileFilter, type->filterKey))
            return type;
    return nullptr;
}

const AudioType *AudioTypeOfFile(const char *path)
{
    char ext[PATHBUFSIZE];
    PathExtension(path, ext);
    for (const AudioType *type : AudioTypes)
        for (const std::string &played : ListItems(type->extensions))
            if (SameText(ext, played.c_str()))
                return type;
    return nullptr;
}

std::string ListedPatterns(const AudioType &type)
{
    std::string patterns = type.filterKey;
    for (const std::string &pattern : ListItems(type.morePatterns))
        patterns += ";" + pattern;
    return patterns;
}

const char *DefaultExtension(const AudioType &type)
{
    // Points into filterKey itself, so the key must begin with "*.": "*.MID" gives "MID".
    return type.filterKey + std::strlen("*.");
}

std::vector<std::string> SupportedMimeTypes()
{
    std::vector<std::string> mimeTypes;
    for (const AudioType *type : AudioTypes)
        for (std::string &mimeType : ListItems(type->mimeTypes))
            mimeTypes.push_back(std::move(mimeType));
    return mimeTypes;
}

std::string PlayedExtensionsText()
{
    std::vector<std::string> extensions;
    for (const AudioType *type : AudioTypes)
        for (std::string &extension : ListItems(type->extensions))
            extensions.push_back(std::move(extension));
    std::string text;
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        if (i > 0)
            text += i + 1 == extensions.size() ? " or " : ", ";
        text += extensions[i];
    }
    return text;
}

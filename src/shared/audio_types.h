// The audio types: each type's facts, once, for the program and for the build
// (tools/mime_types.cpp writes the desktop entry's and the metainfo's MIME
// types from this table).  A new type is a row here, its place in AudioTypes
// and in the file dialog's two orders (file_dlg.cpp), and the device it plays
// through.  The build reads this header alone: it includes standard headers
// only.
#pragma once

#include <string>
#include <vector>

// The texts the user sees are marked for the message catalogue as wintypes.h
// marks them (this header includes no header of the layer).
#ifndef N_
#define N_(text) text
#endif

// Lists are texts with ";" between their items, as the file dialog's patterns
// and the desktop entry's MIME types are written.
struct AudioType {
    const char *filterKey;    // FileFilter's value, as the settings file keeps it
    const char *morePatterns; // what the listing adds to the files of filterKey
    const char *extensions;   // of the files it plays, as SplitPath takes them
    const char *mimeTypes;    // of those files
    const char *dialogText;   // its description in the file dialog's type list
    const char *mciDevice;    // the MCI device type it plays through; null: sndPlaySound
};

inline constexpr AudioType WaveType{
    .filterKey = "*.WAV",
    .morePatterns = "",
    .extensions = ".WAV",
    .mimeTypes = "audio/x-wav;audio/wav;audio/vnd.wave",
    // Translators: the file dialog's type list; the patterns in parentheses
    // stay as they are.
    .dialogText = N_("Wave Files (*.WAV)"),
    .mciDevice = nullptr,
};

inline constexpr AudioType MidiType{
    .filterKey = "*.MID",
    .morePatterns = "*.RMI",
    .extensions = ".MID;.RMI",
    .mimeTypes = "audio/midi;audio/x-midi",
    // Translators: the file dialog's type list.
    .dialogText = N_("MIDI Files (*.MID;*.RMI)"),
    .mciDevice = "sequencer",
};

// Its listing is the disc's tracks, besides any files named "*.CD".
inline constexpr AudioType CdType{
    .filterKey = "*.CD",
    .morePatterns = "",
    .extensions = "",
    .mimeTypes = "",
    // Translators: the file dialog's type list.
    .dialogText = N_("CD Audio"),
    .mciDevice = "cdaudio",
};

// Songs of sampled sound.  Its key is one of its own patterns (FileFilter
// holds five characters: "*.MP3" fits, "*.FLAC" and "*.OPUS" would not), so
// the listing of the key alone is already music.
inline constexpr AudioType MusicType{
    .filterKey = "*.MP3",
    .morePatterns = "*.FLAC;*.OGG;*.OGA;*.OPUS",
    .extensions = ".FLAC;.OGG;.OGA;.OPUS;.MP3",
    .mimeTypes = "audio/flac;audio/x-flac;audio/ogg;audio/x-vorbis+ogg;audio/x-opus+ogg;"
                 "audio/mpeg;audio/mp3",
    // Translators: the file dialog's type list.
    .dialogText = N_("Music Files (*.FLAC;*.OGG;*.OPUS;*.MP3)"),
    .mciDevice = "waveaudio",
};

// Every type, as the Audio Type menu has them; their MIME types are offered in
// this order.
inline constexpr const AudioType *AudioTypes[] = {&WaveType, &MidiType, &CdType, &MusicType};

// How a type's entries play, as its device says: with none, as Wave sounds
// (sndPlaySound); on a device of files, as songs; on one that plays no files
// (the disc), as its tracks.  No type (a plain pattern, another file) plays.
enum class PlayedAs { Nothing, Sound, Song, Track };
PlayedAs HowItPlays(const AudioType *type);

// The items of a list, in order; none for an empty text.
std::vector<std::string> ListItems(const char *list);
// The type FileFilter names, without regard to case; null for a plain pattern.
const AudioType *CurrentAudioType();
// The type whose extensions hold the file's (without regard to case); null for
// any other file.
const AudioType *AudioTypeOfFile(const char *path);
// Every pattern the type lists: "*.MID;*.RMI".
std::string ListedPatterns(const AudioType &type);
// The file dialog's default extension for the type: its key without "*.".
const char *DefaultExtension(const AudioType &type);
// The MIME types of every type, in the table's order.
std::vector<std::string> SupportedMimeTypes();
// The extensions of every file a type plays, as the usage text names them:
// ".WAV, .MID or .RMI".
std::string PlayedExtensionsText();

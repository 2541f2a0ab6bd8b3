// The numbers the dialog templates, the menu and the accelerator table give
// their controls and commands, and the help contexts: shared by the
// templates and the code that answers them.  One list, grouped by window;
// the same number may stand in different dialogs.
#pragma once

#include "platform/wintypes.h"

enum : int {
    // Main window controls
    IdDirLabel = 100,
    IdFileList = 101,
    IdChangeDir = 102,
    IdPlay = 103,
    IdAutoPlay = 104,
    IdCountLabel = 105,
    IdDeleteFile = 106,
    IdRecorder = 107,
    IdStop = 108,
    IdHiddenList = 200,

    // Menu commands
    CmShow = 201,
    CmChooseRecorder = 202,
    CmLoop = 203,
    CmRandom = 204,
    CmAutoStart = 205,
    CmWave = 301,
    CmMidi = 302,
    CmCd = 303,
    CmMusic = 304,
    CmPlayList = 401,
    CmHelpContents = 911, // also F1
    CmAbout = 999,

    // The Help buttons of the dialogs have the Help Contents number.
    IdHelp = CmHelpContents,

    // Help contexts
    HelpChooseRecorder = 912,
    HelpBrowseRecorder = 913, // the Browse dialog of Choose Recorder
    HelpChangeDir = 914,      // the Change Directory dialogs
    HelpPlayList = 915,
    HelpOpenPlayList = 916,
    HelpSavePlayList = 917,

    // The About box
    IdModeText = 901,
    IdMemoryText = 902,
    IdResourcesText = 903,

    // The Choose Recorder dialog
    IdRecorderEdit = 101,
    IdBrowse = 102,

    // The Play List editor
    IdFilesBox = 101,
    IdListChangeDir = 102,
    IdPlayBox = 103,
    IdOpenList = 104,
    IdSaveList = 105,
    IdSaveListAs = 106,
    IdAddToList = 201,
    IdRemoveFrom = 202,
    IdClearList = 203,
    IdListPlay = 204,
    IdListStop = 205,
    IdAddAll = 206,
    IdEntryLabel = 300,
    IdFilesLabel = 301,

    // The status dialog of the play loops
    IdTitleLine = 3,
    IdFileLine = 4,
    IdCountLine = 5,
};

// The string table: the texts the program formats or sets itself, looked up
// with LoadString in the user's language (src/resources/strings.cpp).
enum : UINT {
    // The main window
    IdsStop = 1001,
    IdsResume = 1002,
    IdsFileCount = 1003,
    IdsTrackCount = 1004,
    IdsDiscLength = 1005,
    IdsDeleteQuestion = 1006,
    IdsRecorderFailed = 1007,

    // The status dialog of the play loops
    IdsAutoPlaying = 1101,
    IdsProgress = 1102,
    IdsBreakHint = 1103,

    // The About box
    IdsEnhancedMode = 1201,
    IdsStandardMode = 1202,
    IdsUnknownMode = 1203,
    IdsResourcesFree = 1204,
    IdsMemoryFree = 1205,

    // The Play List editor
    IdsPlayListCaption = 1301,
    IdsSaveFailed = 1302,
    IdsNotAdded = 1303,
    IdsMoreNotAdded = 1304,
};

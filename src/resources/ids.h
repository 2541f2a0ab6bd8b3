// The numbers the dialog templates, the menu and the accelerator table give
// their controls and commands, and the help contexts: shared by the
// templates and the code that answers them.
#pragma once

// Main window controls
constexpr int IdDirLabel = 100;
constexpr int IdFileList = 101;
constexpr int IdChangeDir = 102;
constexpr int IdPlay = 103;
constexpr int IdAutoPlay = 104;
constexpr int IdCountLabel = 105;
constexpr int IdDeleteFile = 106;
constexpr int IdRecorder = 107;
constexpr int IdStop = 108;
constexpr int IdHiddenList = 200;

// Menu commands
constexpr int CmShow = 201;
constexpr int CmChooseRecorder = 202;
constexpr int CmLoop = 203;
constexpr int CmRandom = 204;
constexpr int CmAutoStart = 205;
constexpr int CmWave = 301;
constexpr int CmMidi = 302;
constexpr int CmCd = 303;
constexpr int CmPlayList = 401;
constexpr int CmHelpContents = 911; // also F1
constexpr int CmAbout = 999;

// The Help buttons of the dialogs have the Help Contents number.
constexpr int IdHelp = CmHelpContents;

// Help contexts
constexpr int HelpChooseRecorder = 912;
constexpr int HelpBrowseRecorder = 913; // the Browse dialog of Choose Recorder
constexpr int HelpChangeDir = 914;      // the Change Directory dialogs
constexpr int HelpPlayList = 915;
constexpr int HelpOpenPlayList = 916;
constexpr int HelpSavePlayList = 917;

// The About box
constexpr int IdModeText = 901;
constexpr int IdMemoryText = 902;
constexpr int IdResourcesText = 903;

// The Choose Recorder dialog
constexpr int IdRecorderEdit = 101;
constexpr int IdBrowse = 102;

// The Play List editor
constexpr int IdFilesBox = 101;
constexpr int IdListChangeDir = 102;
constexpr int IdPlayBox = 103;
constexpr int IdOpenList = 104;
constexpr int IdSaveList = 105;
constexpr int IdSaveListAs = 106;
constexpr int IdAddToList = 201;
constexpr int IdRemoveFrom = 202;
constexpr int IdClearList = 203;
constexpr int IdListPlay = 204;
constexpr int IdListStop = 205;
constexpr int IdAddAll = 206;
constexpr int IdEntryLabel = 300;
constexpr int IdFilesLabel = 301;

// The status dialog of the play loops
constexpr int IdTitleLine = 3;
constexpr int IdFileLine = 4;
constexpr int IdCountLine = 5;

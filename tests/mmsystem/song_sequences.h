// Sequences of commands on a song of 1.5 s opened as "song", and the
// notifications each step gives: the rules every device that plays songs
// keeps (the sequencer's, and the waveaudio device's the same).
#pragma once

#include "platform/mmsystem/mmsystem.h"

#include <vector>

namespace mmtest
{

// One step: a command (sent with the test's window as callback) or, with
// command null, a move of the clock; and the notifications right after it.
struct Step {
    const char *command;
    unsigned advanceMs = 0;
    std::vector<WPARAM> flags = {};
};

struct SongSequence {
    const char *what;
    std::vector<Step> steps;
};

// Positions in them fall on whole ticks of a song of 96 ticks a beat at
// 120 beats a minute for its first second.
inline const std::vector<SongSequence> &SongSequences()
{
    constexpr WPARAM OK = MCI_NOTIFY_SUCCESSFUL, SUPERSEDED = MCI_NOTIFY_SUPERSEDED,
                     ABORTED = MCI_NOTIFY_ABORTED;
    static const std::vector<SongSequence> sequences = {
        {"plays to its end",
         {{"play song notify"}, {nullptr, 1499}, {nullptr, 1, {OK}}, {nullptr, 3000}}},
        {"stop",
         {{"play song notify"}, {nullptr, 500}, {"Stop Song", 0, {ABORTED}}, {nullptr, 3000}}},
        {"close",
         {{"play song notify"}, {nullptr, 500}, {"Close Song", 0, {ABORTED}}, {nullptr, 3000}}},
        {"newer play with notify",
         {{"play song notify"},
          {nullptr, 500},
          {"play song notify", 0, {SUPERSEDED}},
          {nullptr, 999},
          {nullptr, 1, {OK}}}},
        {"newer play without notify",
         {{"play song notify"}, {nullptr, 200}, {"play song", 0, {ABORTED}}, {nullptr, 3000}}},
        {"stop, then play on from the same place",
         {{"play song notify"},
          {nullptr, 500},
          {"Stop Song", 0, {ABORTED}},
          {nullptr, 5000},
          {"Play Song Notify"},
          {nullptr, 999},
          {nullptr, 1, {OK}}}},
        {"pause, then resume",
         {{"play song notify"},
          {nullptr, 750},
          {"pause song", 0, {ABORTED}},
          {"resume song notify"},
          {nullptr, 749},
          {nullptr, 1, {OK}}}},
        {"stop with notify of its own",
         {{"play song notify"}, {nullptr, 100}, {"stop song notify", 0, {ABORTED, OK}}}},
        {"a play without notify says nothing", {{"play song"}, {nullptr, 3000}}},
        {"status with notify supersedes the play's",
         {{"play song notify"},
          {nullptr, 100},
          {"status song mode notify", 0, {SUPERSEDED, OK}},
          {nullptr, 3000}}},
        {"a refused command changes nothing",
         {{"play song notify"},
          {nullptr, 100},
          {"play song from 99999 notify"},
          {nullptr, 1400, {OK}}}},
        {"a part of the song",
         {{"play song from 500 to 1000 notify"}, {nullptr, 499}, {nullptr, 1, {OK}}}},
        {"played out, then played again from the start",
         {{"play song notify"},
          {nullptr, 1500, {OK}},
          {"play song notify"},
          {nullptr, 1499},
          {nullptr, 1, {OK}}}},
        {"a wait", {{"play song wait notify", 0, {OK}}, {nullptr, 3000}}},
        {"seek stops the play; a play goes on from there",
         {{"play song notify"},
          {nullptr, 500},
          {"seek song to 1000", 0, {ABORTED}},
          {nullptr, 3000},
          {"play song notify"},
          {nullptr, 499},
          {nullptr, 1, {OK}}}},
        {"seek with notify of its own",
         {{"play song notify"}, {nullptr, 100}, {"seek song to start notify", 0, {ABORTED, OK}}}},
        {"seek while stopped, then play on from there",
         {{"play song notify"},
          {nullptr, 500},
          {"Stop Song", 0, {ABORTED}},
          {"seek song to 250"},
          {nullptr, 3000},
          {"Play Song Notify"},
          {nullptr, 1249},
          {nullptr, 1, {OK}}}},
        {"seek while paused, then resume from there",
         {{"play song notify"},
          {nullptr, 500},
          {"pause song", 0, {ABORTED}},
          {"seek song to 250"},
          {nullptr, 3000},
          {"resume song notify"},
          {nullptr, 1249},
          {nullptr, 1, {OK}}}},
        {"a seek past the end changes nothing",
         {{"play song notify"},
          {nullptr, 100},
          {"seek song to 1501 notify"},
          {nullptr, 1400, {OK}}}},
        {"a seek to the end, then a play from the start",
         {{"seek song to end"}, {"play song notify"}, {nullptr, 1499}, {nullptr, 1, {OK}}}},
    };
    return sequences;
}

} // namespace mmtest

/*
 * Holds the one position record that both engines share. An engine's start fills it and installs
 * its tick routine, and SetTempo recomputes the frames per tick from the bpm. The output then
 * calls PlayNextTick and stores the leftover frames of each tick through KeepTickFramesLeft.
 */
#include "music/song_position.h"

#include "music/module.h"
#include "music/song_position_state.h"
#include "music/tempo.h"

SongPosition songPosition;

void StartSongPosition(const Module* song, TickRoutine tickRoutine) {
    songPosition.speed = song->defaultSpeed;
    songPosition.globalVolume = song->initialGlobalVolume;
    songPosition.nextOrderPosition = -1;
    songPosition.nextRow = -1;
    songPosition.row = 0;
    songPosition.orderPosition = 0;
    // With no frames left, the output's first request has to run a tick before it can mix
    // anything.
    songPosition.samplesLeftInTick = 0;
    songPosition.tick = 0;
    SetTempo(song->defaultBpm);
    songPosition.tickRoutine = tickRoutine;
}

void SetTempo(int bpm) {
    songPosition.bpm = bpm;
    songPosition.samplesPerTick = TickFrames(bpm);
}

SongPlace CurrentSongPlace() { return {songPosition.orderPosition, songPosition.row}; }

int32_t TickFramesLeft() { return songPosition.samplesLeftInTick; }

void KeepTickFramesLeft(int32_t frames) { songPosition.samplesLeftInTick = frames; }

int32_t PlayNextTick(const Module* song) {
    songPosition.tickRoutine(song);
    return songPosition.samplesPerTick; // at least 1: SetTempo holds it there
}

void ResetSongPosition() { songPosition = SongPosition{}; }

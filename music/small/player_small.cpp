// The program's player in the default build: the small engine of music/small/.
#include "music/player.h"

#include "music/small/small_engine.h"
#include "music/song_position.h"

#include <cstring>

namespace {
SongStartRoutine playerStart = StartSmallPlayer;
}

SongStartRoutine PlayerStart() { return playerStart; }

void SetPlayerStart(SongStartRoutine start) { playerStart = start; }

void ResetEngines() {
    ResetSmallPlayer();
    ResetSongPosition();
    playerStart = StartSmallPlayer;
}

SongStartRoutine EngineNamed(const char* name, uint32_t length) {
    if (length == 5 && std::memcmp(name, "small", 5) == 0)
        return StartSmallPlayer;
    return nullptr;
}

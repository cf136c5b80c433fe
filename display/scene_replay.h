// The scene put back on a display that has just been built: at start-up
// the first page, after a rebuild the picture where it stood.
#pragma once

// Copies page targetPage into view (on the first run this also starts its
// reveal), then paints again the VIEWPAGE rows an interrupted wipe had
// already turned to the middle colour and clears again the ANI rows the
// closing had already eaten away. False after ErrorExit ("Could not copy
// viewpage!", "LINEONE->BACKBUF copy error!", "LINETWO->BACKBUF copy
// error!" or "ANI clear error!").
bool ReplayScene();

// Template backend: resources and bitmaps (FindResource, LoadImage, GDI).
// Nothing is linked in, so nothing is found. resource_table.h looks a name
// up in the table tools/resembed generates; bitmap_decoder.h and gdi_core.h
// turn a found RT_BITMAP into bitmaps and device contexts.
#include "platform/platform.h"

bool OsFindResource(Instance*, const char*, uint32_t, ResourceBytes* out) {
    if (out)
        *out = ResourceBytes{nullptr, 0};
    return false;
}

Bitmap* OsLoadBitmap(Instance*, const char*, int, int) { return nullptr; }

void GdiDeleteBitmap(Bitmap*) {}

DeviceContext* GdiCreateCompatibleDC() { return nullptr; }

void GdiSelectBitmap(DeviceContext*, Bitmap*) {}

void GdiDeleteDC(DeviceContext*) {}

Result SurfaceGetDC(Surface*, DeviceContext** out) {
    if (out)
        *out = nullptr;
    return RESULT_FAILED;
}

void SurfaceReleaseDC(Surface*, DeviceContext*) {}

int GdiBitBlt(DeviceContext*, int, int, int, int, DeviceContext*, int, int) { return 0; }

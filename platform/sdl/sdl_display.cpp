// DirectDraw on SDL2: the shared memory surfaces, with the primary's
// picture presented through a streaming texture. The cooperative level
// makes the renderer (vsync), the display mode the texture and the logical
// size; at each flip the new front buffer is uploaded and presented scaled
// to the window with its aspect kept, black borders. At a whole scale the
// pixels are copied sharp (nearest neighbour). At a fractional one (1024x768
// is 1.6 times 640x480) nearest neighbour alone would make a one-pixel
// stroke one screen pixel wide here and two there; so the picture is first
// enlarged sharp by the largest whole factor, then smoothly by the small
// remaining fraction: every copy of a letter keeps the same strokes, with
// one blended pixel at an edge.
// Where the renderer itself draws on the processor (SDL's software renderer,
// or GL whose GL_RENDERER is llvmpipe or softpipe), its scaled copies cost
// more than the whole scene: there the picture is enlarged the same way by
// our own scaler (picture_scaler.h) straight into a streaming texture of the
// size it takes on the output, which the renderer copies 1:1 between the
// black borders it fills. Unless SDL_RENDER_DRIVER names a renderer, GL on
// a software rasteriser is given up for SDL's software renderer, which
// copies that texture for less; its present does not wait for the
// vertical blank, so Present paces those frames itself.
// A render device reset marks the primary lost; Restore rebuilds the
// renderer and texture.
#include "platform/display_mode.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/surface_core.h"
#include "platform/window_core.h"

namespace {

struct SdlDisplayState {
    DirectDraw* presenting = nullptr; // the device that owns the renderer
};

SdlDisplayState& State() {
    static SdlDisplayState state;
    return state;
}

// Drops the textures made from the picture (enlarged, scaled) and the
// scaler's plan; the next Present makes them again.
void DropEnlarged() {
    SdlVideo& v = Video();
    if (v.enlarged)
        SDL_DestroyTexture(v.enlarged);
    v.enlarged = nullptr;
    v.enlargedFactor = 0;
    if (v.scaled)
        SDL_DestroyTexture(v.scaled);
    v.scaled = nullptr;
    v.plan = ScalePlan{};
}

// Whether the renderer draws on the processor: SDL's software renderer, or
// one of SDL's GL renderers whose GL_RENDERER names Mesa's software
// rasterisers. SDL leaves a GL renderer's context current once made.
bool DrawsOnProcessor(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0)
        return false;
    if ((info.flags & SDL_RENDERER_SOFTWARE) || SDL_strcmp(info.name, "software") == 0)
        return true;
    if (SDL_strncmp(info.name, "opengl", 6) != 0 || !SDL_GL_GetCurrentContext())
        return false;
    constexpr unsigned GL_RENDERER_NAME = 0x1F01; // GL_RENDERER
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto* name = getString ? reinterpret_cast<const char*>(getString(GL_RENDERER_NAME)) : nullptr;
    return name && (SDL_strstr(name, "llvmpipe") || SDL_strstr(name, "softpipe"));
}

// SDL's software renderer, by its index; -1 when SDL has none.
int SoftwareRendererIndex() {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcmp(info.name, "software") == 0)
            return i;
    }
    return -1;
}

// A renderer of SDL's list (-1: SDL's first choice, or the one
// SDL_RENDER_DRIVER names), accelerated with vsync if it can be.
SDL_Renderer* CreateRenderer(int index) {
    SdlVideo& v = Video();
    SDL_Renderer* r = SDL_CreateRenderer(v.window, index, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r)
        r = SDL_CreateRenderer(v.window, index, SDL_RENDERER_PRESENTVSYNC);
    if (!r)
        r = SDL_CreateRenderer(v.window, index, 0);
    return r;
}

bool MakeRenderer() {
    SdlVideo& v = Video();
    // SDL's software renderer draws into the window's surface, which SDL
    // would otherwise put on screen through a GL renderer of its own: on a
    // software rasteriser one more full-window copy on the processor. Off,
    // the surface goes to the window system as it is (X11: shared memory).
    // An SDL_FRAMEBUFFER_ACCELERATION in the environment still wins.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    v.renderer = CreateRenderer(-1);
    if (v.renderer) {
        v.cpuScaled = DrawsOnProcessor(v.renderer);
        // GL on a software rasteriser: SDL's software renderer copies the
        // scaled picture to the window for less. A renderer named in
        // SDL_RENDER_DRIVER is kept as asked.
        const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        SDL_RendererInfo info{};
        const int software = SoftwareRendererIndex();
        if (v.cpuScaled && !(asked && *asked) && software >= 0 && SDL_GetRendererInfo(v.renderer, &info) == 0 &&
            SDL_strcmp(info.name, "software") != 0) {
            SDL_DestroyRenderer(v.renderer);
            v.renderer = CreateRenderer(software);
            if (!v.renderer) // back to the GL one
                v.renderer = CreateRenderer(-1);
        }
    }
    if (!v.renderer) {
        SdlKeepReason("SDL_CreateRenderer");
        return false;
    }
    SDL_RendererInfo made{};
    v.selfPaced = SDL_GetRendererInfo(v.renderer, &made) == 0 && SDL_strcmp(made.name, "software") == 0;
    v.nextPresent = 0;
    v.deviceReset = false;
    return true;
}

bool MakeTexture(int width, int height) {
    SdlVideo& v = Video();
    DropEnlarged();
    if (v.texture)
        SDL_DestroyTexture(v.texture);
    v.texture = SDL_CreateTexture(v.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!v.texture) {
        SdlKeepReason("SDL_CreateTexture");
        return false;
    }
    // Our scaler places the picture itself; the renderer then draws in
    // output pixels.
    if (SDL_RenderSetLogicalSize(v.renderer, v.cpuScaled ? 0 : width, v.cpuScaled ? 0 : height) != 0) {
        SdlKeepReason("SDL_RenderSetLogicalSize");
        return false;
    }
    SDL_SetRenderDrawColor(v.renderer, 0, 0, 0, 255);
    SDL_RenderClear(v.renderer);
    SDL_RenderPresent(v.renderer);
    return true;
}

// The texture to stretch over the logical size: the picture itself at a
// whole screen scale, else the picture enlarged sharp by the largest whole
// factor into a texture that the final copy scales linearly. Falls back to
// the picture itself where the renderer cannot draw into a texture.
SDL_Texture* Enlarged(int width, int height) {
    SdlVideo& v = Video();
    float sx = 1.0f, sy = 1.0f;
    SDL_RenderGetScale(v.renderer, &sx, &sy);
    const float scale = sx < sy ? sx : sy;
    const int factor = scale < 1.0f ? 1 : static_cast<int>(scale + 1e-4f);
    if (scale - static_cast<float>(factor) < 1e-4f && scale >= 1.0f)
        return v.texture; // whole: sharp all the way
    if (!SDL_RenderTargetSupported(v.renderer))
        return v.texture;
    if (v.enlargedFactor != factor) {
        DropEnlarged();
        v.enlarged = SDL_CreateTexture(v.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width * factor,
                                       height * factor);
        if (!v.enlarged)
            return v.texture;
        SDL_SetTextureScaleMode(v.enlarged, SDL_ScaleModeLinear);
        v.enlargedFactor = factor;
    }
    SDL_SetTextureScaleMode(v.texture, SDL_ScaleModeNearest);
    if (SDL_SetRenderTarget(v.renderer, v.enlarged) != 0)
        return v.texture;
    const bool copied = SDL_RenderCopy(v.renderer, v.texture, nullptr, nullptr) == 0;
    SDL_SetRenderTarget(v.renderer, nullptr);
    return copied ? v.enlarged : v.texture;
}

// The picture enlarged by our scaler into a streaming texture of the size
// it takes on the output, for the renderer to copy 1:1; nullptr (reason
// kept) when a texture cannot be had. The plan and texture are made again
// only when the output's or the picture's size changes.
SDL_Texture* ScaledOnProcessor(const PixelBuffer& front, int ow, int oh) {
    SdlVideo& v = Video();
    const ScalePlan& p = v.plan;
    if (!v.scaled || p.targetWidth != ow || p.targetHeight != oh || p.sourceWidth != front.width ||
        p.sourceHeight != front.height) {
        DropEnlarged();
        if (!PlanScale(v.plan, front.width, front.height, ow, oh)) {
            v.reason = "output size out of range";
            return nullptr;
        }
        v.scaled = SDL_CreateTexture(v.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, v.plan.placeWidth,
                                     v.plan.placeHeight);
        if (!v.scaled) {
            SdlKeepReason("SDL_CreateTexture");
            return nullptr;
        }
        SDL_SetTextureScaleMode(v.scaled, SDL_ScaleModeNearest);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(v.scaled, nullptr, &pixels, &pitch) != 0) {
        SdlKeepReason("SDL_LockTexture");
        return nullptr;
    }
    ScalePlaced(v.plan, front.storage.data(), front.pitch, static_cast<uint32_t*>(pixels), pitch);
    SDL_UnlockTexture(v.scaled);
    return v.scaled;
}

// Waits for the next refresh tick where the renderer's present does not
// (selfPaced): the scene moves one step per frame, so frames must come at
// the display's rate. Ticks are counted from the first present; a late
// frame starts the count again rather than hurrying the next ones. Sleeps
// only: no spinning to the exact tick.
void PaceFrame() {
    SdlVideo& v = Video();
    if (!v.selfPaced)
        return;
    SDL_DisplayMode mode{};
    const int hz = SDL_GetWindowDisplayMode(v.window, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t period = frequency / static_cast<uint64_t>(hz);
    uint64_t now = SDL_GetPerformanceCounter();
    if (v.nextPresent > now) { // to the millisecond below; the ticks keep the rate
        SDL_Delay(static_cast<uint32_t>((v.nextPresent - now) * 1000 / frequency));
        now = SDL_GetPerformanceCounter();
    }
    v.nextPresent = (v.nextPresent + period > now ? v.nextPresent : now) + period;
}

Result Present(Surface* primary) {
    SdlVideo& v = Video();
    if (!v.renderer || !v.texture)
        return RESULT_OK; // nothing to show on
    const PixelBuffer& front = primary->pixels;
    int tw = 0, th = 0;
    SDL_QueryTexture(v.texture, nullptr, nullptr, &tw, &th);
    if (tw != front.width || th != front.height)
        return RESULT_OK;
    if (v.cpuScaled) {
        int ow = 0, oh = 0;
        if (SDL_GetRendererOutputSize(v.renderer, &ow, &oh) != 0 || ow < 1 || oh < 1) {
            PaceFrame(); // a minimised window: nothing to show on, at the same pace
            return RESULT_OK;
        }
        SDL_Texture* scaled = ScaledOnProcessor(front, ow, oh);
        if (!scaled)
            return RESULT_FAILED;
        // The borders are filled by the renderer, a plain fill even on
        // llvmpipe, where every pixel a texture covers is a shader run;
        // the picture's own area is not filled first.
        const ScalePlan& p = v.plan;
        const SDL_Rect place{p.placeX, p.placeY, p.placeWidth, p.placeHeight};
        const int right = p.placeX + p.placeWidth, bottom = p.placeY + p.placeHeight;
        const SDL_Rect borders[4] = {{0, 0, p.targetWidth, p.placeY},
                                     {0, bottom, p.targetWidth, p.targetHeight - bottom},
                                     {0, p.placeY, p.placeX, p.placeHeight},
                                     {right, p.placeY, p.targetWidth - right, p.placeHeight}};
        SDL_SetRenderDrawColor(v.renderer, 0, 0, 0, 255);
        for (const SDL_Rect& border : borders)
            if (border.w > 0 && border.h > 0)
                SDL_RenderFillRect(v.renderer, &border);
        if (SDL_RenderCopy(v.renderer, scaled, nullptr, &place) != 0) {
            SdlKeepReason("SDL_RenderCopy");
            return RESULT_FAILED;
        }
        SDL_RenderPresent(v.renderer); // waits for the vertical blank, or:
        PaceFrame();
        return RESULT_OK;
    }
    if (SDL_UpdateTexture(v.texture, nullptr, front.storage.data(), front.pitch) != 0) {
        SdlKeepReason("SDL_UpdateTexture");
        return RESULT_FAILED;
    }
    SDL_Texture* shown = Enlarged(tw, th);
    SDL_SetRenderDrawColor(v.renderer, 0, 0, 0, 255);
    SDL_RenderClear(v.renderer);
    if (SDL_RenderCopy(v.renderer, shown, nullptr, nullptr) != 0) {
        SdlKeepReason("SDL_RenderCopy");
        return RESULT_FAILED;
    }
    SDL_RenderPresent(v.renderer); // waits for the vertical blank, or:
    PaceFrame();
    return RESULT_OK;
}

} // namespace

void SdlMarkPrimaryLost() {
    for (int i = 0; i < CoreLiveSurfaceCount(); ++i) {
        Surface* s = CoreLiveSurface(i);
        if (s->primary)
            s->lost = true;
    }
}

void SdlResetDisplay() { State() = SdlDisplayState{}; }

void SdlReleaseRenderer() {
    SdlVideo& v = Video();
    DropEnlarged();
    if (v.texture)
        SDL_DestroyTexture(v.texture);
    if (v.renderer)
        SDL_DestroyRenderer(v.renderer);
    v.texture = nullptr;
    v.renderer = nullptr;
    if (v.destroyPending && v.window) {
        SDL_DestroyWindow(v.window);
        v.window = nullptr;
        v.destroyPending = false;
    }
}

Result DdCreate(DirectDraw** out) {
    if (!out)
        return RESULT_FAILED;
    *out = nullptr;
    if (!SdlEnsureVideo())
        return RESULT_NODEVICE;
    *out = CoreNewDirectDraw();
    return RESULT_OK;
}

Result DdSetCooperativeLevel(DirectDraw* dd, Window* window, uint32_t flags) {
    if (!CoreDirectDrawLive(dd))
        return RESULT_FAILED;
    SdlVideo& v = Video();
    if ((flags & DDSCL_EXCLUSIVE) && (!CoreWindowAlive(window) || !v.window)) {
        v.reason = "no window for exclusive mode";
        return RESULT_FAILED;
    }
    if (flags & DDSCL_EXCLUSIVE) {
        if (State().presenting && State().presenting != dd)
            return RESULT_FAILED; // another device holds the screen
        if (!v.renderer && !MakeRenderer())
            return RESULT_FAILED;
        State().presenting = dd;
    }
    dd->cooperativeWindow = window;
    dd->cooperativeFlags = flags;
    return RESULT_OK;
}

Result DdSetDisplayMode(DirectDraw* dd, int width, int height, int bitsPerPixel, int, uint32_t) {
    // The screen is held once SetCooperativeLevel has made the renderer.
    const char* reason = nullptr;
    if (CheckDisplayMode(dd, State().presenting == dd && Video().renderer, width, height, bitsPerPixel, &reason) !=
        RESULT_OK) {
        if (reason)
            Video().reason = reason;
        return RESULT_FAILED;
    }
    if (!MakeTexture(width, height))
        return RESULT_FAILED;
    dd->modeWidth = width;
    dd->modeHeight = height;
    return RESULT_OK;
}

Result DdCreateSurface(DirectDraw* dd, const SurfaceDesc* desc, Surface** out) {
    const Result r = CoreCreateSurface(dd, desc, 0, 0, OsScreenWidth(), OsScreenHeight(), out);
    if (r != RESULT_OK)
        Video().reason = "surface description not supported";
    return r;
}

void DdRelease(DirectDraw* dd) {
    if (!CoreDirectDrawLive(dd))
        return;
    if (State().presenting == dd) {
        SdlReleaseRenderer();
        State().presenting = nullptr;
    }
    CoreDeleteDirectDraw(dd);
}

Result SurfaceFlip(Surface* primary) {
    const Result r = CoreFlip(primary);
    if (r != RESULT_OK)
        return r;
    if (primary->owner != State().presenting)
        return RESULT_OK;
    return Present(primary);
}

Result SurfaceIsLost(Surface* surface) { return CoreIsLost(surface); }

Result SurfaceRestore(Surface* surface) {
    if (!CoreSurfaceLive(surface))
        return RESULT_FAILED;
    SdlVideo& v = Video();
    if (surface->primary && v.deviceReset && State().presenting) {
        DirectDraw* dd = State().presenting;
        DropEnlarged();
        if (v.texture)
            SDL_DestroyTexture(v.texture);
        if (v.renderer)
            SDL_DestroyRenderer(v.renderer);
        v.texture = nullptr;
        v.renderer = nullptr;
        if (!MakeRenderer())
            return RESULT_FAILED;
        if (dd->modeWidth && !MakeTexture(dd->modeWidth, dd->modeHeight))
            return RESULT_FAILED;
    }
    return CoreRestore(surface);
}

Result SurfaceGetDesc(Surface* surface, SurfaceDesc* desc) { return CoreGetDesc(surface, desc); }

void SurfaceRelease(Surface* surface) { CoreRelease(surface); }

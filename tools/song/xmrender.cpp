// xmrender IN.xm OUT.wav [--seconds N] [--report-peak] [--full | --small] [--mixer PATH]
// Renders a song exactly as the program plays it: MusicStart on the headless
// backend (the song given as the resource "MUSIC", the virtual wave device),
// then the feeder's own pass, block by block, each block written to the WAV
// as the device would play it, from the first frame on. 44100 Hz, 16-bit,
// stereo.
//
// Without --seconds it renders until the song has come back to its restart
// position once (the whole loop, ending with the block in which it turns).
// --report-peak prints the largest magnitude of the float mix before the
// conversion to 16 bits, and how many values would clip, over what was
// rendered. --full plays the song on the full engine (every effect, the
// volume column, envelopes), --small on the small player; without either
// it plays as this build's program does. --mixer mixes on the named path
// (avx512, avx2, sse2, scalar) instead of the widest this processor has;
// every path gives the same output, so this is for measuring them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/audio_output.h"
#include "music/mixer.h"
#include "music/module.h"
#include "music/music.h"
#include "music/player.h"
#include "music/full/full_engine.h"
#include "music/small/small_engine.h"
#include "platform/headless/headless.h"
#include "tools/common/tool_options.h"
#include "tools/song/song_pass.h"

namespace {

constexpr int32_t RATE = 44100;
constexpr double LONGEST_SECONDS = 20 * 60;

void Put16(std::FILE* f, uint32_t v) {
    std::fputc(static_cast<int>(v & 0xFF), f);
    std::fputc(static_cast<int>((v >> 8) & 0xFF), f);
}

void Put32(std::FILE* f, uint32_t v) {
    Put16(f, v & 0xFFFF);
    Put16(f, v >> 16);
}

void WriteWavHeader(std::FILE* f, uint32_t dataBytes) {
    std::fwrite("RIFF", 1, 4, f);
    Put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    Put32(f, 16);
    Put16(f, 1); // PCM
    Put16(f, 2); // stereo
    Put32(f, RATE);
    Put32(f, RATE * 4);
    Put16(f, 4);
    Put16(f, 16);
    std::fwrite("data", 1, 4, f);
    Put32(f, dataBytes);
}

const char USAGE[] =
    "usage: xmrender IN.xm OUT.wav [--seconds N] [--report-peak] [--full | --small] [--mixer PATH]\n"
    "Renders the song exactly as Quillon plays it, to a 44100 Hz 16-bit stereo WAV.\n"
    "  --seconds N     render N seconds (default: until the song has looped once)\n"
    "  --report-peak   print the loudest value of the mix and how many values clip\n"
    "  --full          play it on the full player (every effect, volume column, envelopes)\n"
    "  --small         play it on the small player (the default build's)\n"
    "  --mixer PATH    mix with avx512, avx2, sse2 or scalar instructions (default: the widest this\n"
    "                  processor has; the sound is the same on every path)\n"
    "Exit status: 0 written, 1 the song does not load, a file fails or the processor lacks the\n"
    "mixer path, 2 usage.\n";

int Usage() {
    std::fputs(USAGE, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (const int done = StandardOptions(argc, argv, "xmrender", USAGE, false); done >= 0)
        return done;
    if (argc < 3 || argv[1][0] == '-' || argv[2][0] == '-')
        return Usage();
    double seconds = -1.0;
    bool reportPeak = false;
    const char* pathName = nullptr;
    SetPlayerStart(QUILLON_FULL_BY_DEFAULT ? StartFullPlayer : StartSmallPlayer);
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
            if (!(seconds > 0.0) || seconds > LONGEST_SECONDS)
                return Usage();
        } else if (std::strcmp(argv[i], "--report-peak") == 0) {
            reportPeak = true;
        } else if (std::strcmp(argv[i], "--full") == 0) {
            SetPlayerStart(StartFullPlayer);
        } else if (std::strcmp(argv[i], "--small") == 0) {
            SetPlayerStart(StartSmallPlayer);
        } else if (std::strcmp(argv[i], "--mixer") == 0 && i + 1 < argc) {
            pathName = argv[++i];
        } else {
            return Usage();
        }
    }
    MixerPath path = WidestMixerPath();
    if (pathName && !MixerPathNamed(pathName, path)) {
        std::fprintf(stderr, "xmrender: no mixer path \"%s\": the paths are avx512, avx2, sse2 and scalar\n", pathName);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "xmrender: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    HeadlessReset();
    HeadlessSetResource("MUSIC", RT_RCDATA_TYPE, bytes);
    // No feeder thread: this tool runs the feeder's pass itself, so that every
    // block is refilled exactly when the device has left it.
    HeadlessSetFeederThread(false);
    // Chosen before MusicStart, whose pre-fill mixes the first ring already.
    if (!SetMixerPath(path)) {
        std::fprintf(stderr, "xmrender: this processor cannot mix on the %s path; the widest it has is %s\n",
                     MixerPathName(path), MixerPathName(WidestMixerPath()));
        return 1;
    }
    if (!MusicStart() || !PlayingSong()) {
        std::fprintf(stderr, "xmrender: %s does not load as a song\n", argv[1]);
        MusicStop();
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "xmrender: cannot write %s\n", argv[2]);
        MusicStop();
        return 1;
    }
    // A larger buffer than stdio's few KiB, which cost a system call every
    // thousand frames, a large share of a whole render; small enough to stay
    // in the processor's caches (1 MiB measured slower: the copies missed).
    static char outBuffer[1 << 16];
    std::setvbuf(out, outBuffer, _IOFBF, sizeof outBuffer);
    WriteWavHeader(out, 0);

    const int64_t framesWanted = seconds > 0.0 ? static_cast<int64_t>(std::llround(seconds * RATE)) : -1;
    float peak = 0.0f;
    int64_t clipped = 0;
    const PassResult pass =
        PlaySongPass(framesWanted, static_cast<int64_t>(LONGEST_SECONDS * RATE), [&](const PassBlock& block) {
            if (reportPeak) {
                for (int64_t i = 0; i < block.frames * 2; ++i) {
                    const float v = std::fabs(block.mix[i]);
                    if (v > peak)
                        peak = v;
                    if (v > 32767.0f)
                        ++clipped;
                }
            }
            std::fwrite(block.pcm, 4, static_cast<size_t>(block.frames), out);
            return true;
        });
    const int64_t framesWritten = pass.frames;
    std::fflush(out);
    std::fseek(out, 0, SEEK_SET);
    WriteWavHeader(out, static_cast<uint32_t>(framesWritten * 4));
    bool ok = std::fclose(out) == 0;
    if (framesWanted < 0) {
        if (pass.looped)
            std::printf("loop after %.3f s\n", pass.loopSeconds);
        else
            std::printf("no loop within %.0f s\n", LONGEST_SECONDS);
    }
    if (pathName) // the path the blocks were mixed on, read back from the mixer
        std::printf("mixed on %s\n", MixerPathName(CurrentMixerPath()));
    if (reportPeak) {
        std::printf("peak-float %.1f (%.2f dBFS)\n", peak, 20.0 * std::log10(std::max(peak, 1.0f) / 32768.0));
        std::printf("clipped-values %lld\n", static_cast<long long>(clipped));
    }
    MusicStop();
    return ok ? 0 : 1;
}

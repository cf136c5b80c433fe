#!/usr/bin/env python3
"""Render throughput of both players against libxmp, as a table, on each
mixer path.

vs_libxmp.py --build BUILD [--seconds N] [--rounds R] [--songs DIR] [--no-in-process]
             [--mixers avx512,avx2,sse2,scalar]

Whole process: each song is rendered for N seconds (default 300) by
`xmrender --small|--full` and by the xmp command line (libxmp, linear
interpolation, 44100 Hz, looping so that it too plays N seconds), both to
/dev/null, alternating one run of each R times (default 5). The figure is
the median CPU time (user + system) of the whole process, so the load of
other programs on the machine weighs on both sides alike.

The small player plays the built-in song and the songs of ../shared/xm; the
full player plays those and every song `make compare-songs` fetched (DIR,
default ~/.cache/quillon-xm/songs).

In process (unless --no-in-process): the Google Benchmark suite
music_full_bench, which times each player's MixBlock loop and libxmp's
xmp_play_buffer loop on the same songs in one run (median of 3
repetitions of CPU time): the small player on the song the program ships
and the songs of ../shared/xm, the full player on those and the fetched ones.

Each path of the mixer (--mixers, default every one this processor has)
gets its own rows: `xmrender --mixer PATH` and `music_full_bench --mixer
PATH`. libxmp's run is the same for every path and alternates with them.

Each table ends with the worst ratio of each path: libxmp's time over ours,
so 3.0 means three times libxmp's throughput.
"""
import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]


def cpu_seconds(command):
    """Runs command with output discarded; returns its user + system CPU time."""
    with open(os.devnull, "wb") as null:
        process = subprocess.Popen(command, stdout=null, stderr=null)
        _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: " + " ".join(map(str, command)))
    return usage.ru_utime + usage.ru_stime


def print_table(title, rows):
    """rows: (song, player, path, ours, libxmp)."""
    print(title)
    print(f"{'song':48} {'player':6} {'path':6} {'ours':>10} {'libxmp':>10} {'ratio':>6}")
    for song, player, path, ours, theirs in rows:
        print(f"{song:48} {player:6} {path:6} {ours:10.4f} {theirs:10.4f} {theirs / ours:6.2f}")
    for path in dict.fromkeys(r[2] for r in rows):
        worst = min((r for r in rows if r[2] == path), key=lambda r: r[4] / r[3])
        print(f"worst ratio on {path}: {worst[4] / worst[3]:.2f} ({worst[0]}, {worst[1]})")
    print()


def available_paths(build, song, wanted):
    """The paths of `wanted` this processor mixes on, as xmrender finds them."""
    xmrender = build / "tools" / "xmrender"
    paths = []
    for path in wanted:
        done = subprocess.run([xmrender, song, os.devnull, "--seconds", "0.01", "--mixer", path],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode == 0:
            paths.append(path)
        else:
            print(f"skipping {path}: {done.stderr.strip()}", file=sys.stderr)
    return paths


def whole_process(build, songs, seconds, rounds, paths):
    xmrender = build / "tools" / "xmrender"
    rows = []
    for song, players in songs:
        for player in players:
            xmp_cmd = ["xmp", "--norc", "--nocmd", "-q", "-l", "-t", str(seconds), "-f", "44100", "-i", "linear",
                       "-d", "wav", "-o", "/dev/null", song]
            ours = {path: [] for path in paths}
            theirs = []
            for _ in range(rounds):
                for path in paths:
                    ours[path].append(cpu_seconds([xmrender, song, "/dev/null", "--seconds", str(seconds),
                                                   "--" + player, "--mixer", path]))
                theirs.append(cpu_seconds(xmp_cmd))
            name = pathlib.Path(song).stem
            for path in paths:
                rows.append((name, player, path, statistics.median(ours[path]), statistics.median(theirs)))
            print(f"  {name} {player}: " + " ".join(f"{r[2]} {r[4] / r[3]:.2f}" for r in rows[-len(paths):]),
                  file=sys.stderr)
    print_table(f"Whole process, CPU seconds for {seconds} s of sound (median of {rounds}, alternating)", rows)


def in_process(build, songs_dir, paths):
    bench = build / "bench" / "music" / "music_full_bench"
    env = dict(os.environ, QUILLON_REAL_SONGS=str(songs_dir))
    medians = {}
    for path in paths:
        out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_repetitions=3",
                              "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.2",
                              "--mixer", path], env=env, check=True, capture_output=True, text=True).stdout
        for b in json.loads(out)["benchmarks"]:
            if b.get("aggregate_name") == "median":
                kind, song = b["run_name"].split("/", 1)
                medians[(kind, song, path)] = b["cpu_time"]
    players = {"SmallQuillon": "small", "FullQuillon": "full"}
    # libxmp's figure for a song: its median over the paths' runs.
    libxmp = {}
    for (kind, song, path), t in medians.items():
        if kind == "Libxmp":
            libxmp.setdefault(song, []).append(t)
    rows = [(song, players[kind], path, t, statistics.median(libxmp[song]))
            for (kind, song, path), t in sorted(medians.items(), key=lambda item: (item[0][1], item[0][0]))
            if kind in players and song in libxmp]
    print_table("In process (music_full_bench), CPU ms for 10 s of sound (median of 3)", rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--seconds", type=int, default=300)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--songs", default=os.path.expanduser("~/.cache/quillon-xm/songs"))
    parser.add_argument("--no-in-process", action="store_true")
    parser.add_argument("--mixers", default="avx512,avx2,sse2,scalar")
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    songs_dir = pathlib.Path(args.songs)

    work = tempfile.mkdtemp()
    built_in = os.path.join(work, "built-in.xm")
    subprocess.run([build / "tools" / "songc", ROOT / "resources" / "song" / "score.txt", built_in], check=True,
                   stdout=subprocess.DEVNULL)
    shared = sorted(str(p) for p in (ROOT.parent / "shared" / "xm").glob("*.xm"))
    fetched = sorted(str(p) for p in songs_dir.glob("*.xm"))
    if not fetched:
        print(f"no songs in {songs_dir}: `make compare-songs` fetches them", file=sys.stderr)
    songs = [(built_in, ["small", "full"])] + [(s, ["small", "full"]) for s in shared] + [(s, ["full"]) for s in fetched]
    paths = available_paths(build, built_in, args.mixers.split(","))
    if not paths:
        sys.exit("no mixer path to measure")
    whole_process(build, songs, args.seconds, args.rounds, paths)
    if not args.no_in_process:
        in_process(build, songs_dir, paths)
    os.remove(built_in)
    os.rmdir(work)


if __name__ == "__main__":
    main()

# Sourced by the sound tests, which set $work (recording.raw in it, parec's
# 44100 Hz 16-bit stereo), $onset (the song's first sound, in bytes),
# $end (the deadline, in now_ms's milliseconds) and $wavmatch.
recording_dir=$(dirname "${BASH_SOURCE[0]}")

# record_until SECONDS: waits until the recording holds that many seconds
# from the onset; fails the test once the deadline has passed.
record_until() {
    local want=$((onset + $1 * 176400))
    while [ "$(stat -c %s "$work/recording.raw")" -lt "$want" ]; do
        [ "$(now_ms)" -ge "$end" ] && { echo "FAIL: the recording stopped growing"; exit 1; }
        sleep 0.5
    done
}

# song_recorded REFERENCE REPORT: records 9 s of the song and tells whether
# they are REFERENCE (wavmatch over 8 s, its figures into REPORT). A starved
# Wine cuts holes in what it plays, so on a busy machine the song gets a
# second chance: 18 s more of it, where 2 s unbroken must be found. What
# kept the processors busy meanwhile goes to $work/busy.txt.
song_recorded() {
    "$recording_dir/busy.sh" >"$work/busy.txt" 2>&1 &
    local busy=$!
    record_until 9
    wait "$busy"
    "$wavmatch" "$work/recording.raw" "$1" 8 >"$2" && return 0
    echo "the first 8 s of the recording have holes; recording 18 s more"
    record_until 27
    "$wavmatch" "$work/recording.raw" "$1" 26 >>"$2"
}

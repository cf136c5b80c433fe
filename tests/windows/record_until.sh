# Sourced by the sound tests: record_until SECONDS waits until the recording
# ($work/recording.raw, parec's 44100 Hz 16-bit stereo) holds that many
# seconds from the song's first sound ($onset, in bytes), and fails the test
# once the deadline ($end, now_ms's milliseconds) has passed.
record_until() {
    local want=$((onset + $1 * 176400))
    while [ "$(stat -c %s "$work/recording.raw")" -lt "$want" ]; do
        [ "$(now_ms)" -ge "$end" ] && { echo "FAIL: the recording stopped growing"; exit 1; }
        sleep 0.5
    done
}

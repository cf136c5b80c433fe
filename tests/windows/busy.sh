#!/bin/sh
# What keeps the processors busy while a sound test records: the load
# average and the processes that took the most of them over one second. A
# starved Wine drops or repeats stretches of the song, so a recording that
# does not match is printed with this beside it, to tell a loaded machine
# from a fault of the program.
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"
top -b -c -n 2 -d 1 -w 200 -o %CPU 2>/dev/null | awk '/^top -/ { n++ } n == 2' | sed -n '7,14p'

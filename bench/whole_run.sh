#!/bin/sh
# A whole redirected run of dmsconv against /bin/true and a static C
# "hello": wall time per run, peak memory and system calls, side by side.
#
#   sh bench/whole_run.sh path/to/dmsconv [runs]
set -eu
bin=$(realpath "$1")
runs=${2:-500}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

printf '45\n30\n30\n\n' > "$tmp/input"

cat > "$tmp/hello.c" <<'C'
#include <stdio.h>
int main(void) { fputs("hello\n", stdout); return 0; }
C
cat > "$tmp/runner.c" <<'C'
/* Runs a command N times with stdin from a file and stdout to /dev/null;
   prints the mean wall time per run in microseconds and the peak RSS. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
int main(int argc, char** argv) {
    int runs = atoi(argv[1]);
    const char* input = argv[2];
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    for (int i = 0; i < runs; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            int in = open(input, O_RDONLY), out = open("/dev/null", O_WRONLY);
            dup2(in, 0); dup2(out, 1);
            execv(argv[3], argv + 3);
            _exit(127);
        }
        int status;
        waitpid(pid, &status, 0);
    }
    clock_gettime(CLOCK_MONOTONIC, &b);
    struct rusage ru;
    getrusage(RUSAGE_CHILDREN, &ru);
    double us = ((b.tv_sec - a.tv_sec) * 1e9 + (b.tv_nsec - a.tv_nsec)) / 1e3 / runs;
    printf("%.1f %ld\n", us, ru.ru_maxrss);
    return 0;
}
C
cc -O2 -static -o "$tmp/hello" "$tmp/hello.c"
cc -O2 -o "$tmp/runner" "$tmp/runner.c"

syscalls() {
    strace -f -c -o "$tmp/strace" "$@" < "$tmp/input" > /dev/null 2>&1 || true
    awk '/^100.00/ { print $4 }' "$tmp/strace"
}

printf '%-14s %12s %10s %9s %8s\n' program "us/run" ratio "peak KiB" syscalls
measure() {  # name command...
    name=$1; shift
    set -- $("$tmp/runner" "$runs" "$tmp/input" "$@") "$@"
    us=$1; rss=$2; shift 2
    [ -n "${base_us:-}" ] || base_us=$us
    printf '%-14s %12s %10s %9s %8s\n' "$name" "$us" "$(echo "$us $base_us" | awk '{ printf "%.2f", $1 / $2 }')" \
        "$rss" "$(syscalls "$@")"
}
base_us=""
"$tmp/runner" 50 "$tmp/input" "$tmp/hello" > /dev/null  # warm up
measure "static hello" "$tmp/hello"
measure "/bin/true" /bin/true
measure dmsconv "$bin"

/* Runs programs one after the other, round after round (A B A B ...), each
   with standard input from a file (or through a pipe fed by this runner)
   and standard output to /dev/null (tty: to a terminal of its own, an 80x25
   pseudo-terminal whose output this runner reads), and prints per program
   the median wall time, its ratio to the first program's, the median minor
   page faults and the peak resident size. Interleaving puts every program
   under the same machine load.

     interleave ROUNDS INPUT file|pipe|tty PROGRAM...

   A PROGRAM is a path and its arguments in one word, split at blanks
   ("dmsconv --batch"); an argument "<FILE" gives that program its own input
   instead of INPUT (a peer that reads another form of the same rows). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int compare(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double median(double* v, int n) {
    qsort(v, (size_t)n, sizeof *v, compare);
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}


/* A new pseudo-terminal of 80x25; its master, and the name of its slave. */
static int open_terminal(char* slave, size_t room) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, slave, room) != 0) exit(2);
    struct winsize size = {25, 80, 0, 0};
    ioctl(master, TIOCSWINSZ, &size);
    return master;
}

/* The words of a PROGRAM; `input` becomes its own input when it has one. */
static char** split_words(const char* program, const char** input) {
    char* copy = strdup(program);
    char** words = calloc(strlen(program) / 2 + 2, sizeof *words);
    int n = 0;
    for (char* word = strtok(copy, " "); word != NULL; word = strtok(NULL, " ")) {
        if (word[0] == '<')
            *input = word + 1;
        else
            words[n++] = word;
    }
    return words;
}

/* One run; gives the wall time in microseconds and the child's usage. */
static double run(const char* program, const char* input, int through_pipe, int on_terminal, struct rusage* usage) {
    char** words = split_words(program, &input);
    struct timespec a, b;
    int ends[2] = {-1, -1};
    char slave[64];
    int master = on_terminal ? open_terminal(slave, sizeof slave) : -1;
    if (through_pipe && pipe(ends) != 0) exit(2);
    clock_gettime(CLOCK_MONOTONIC, &a);
    pid_t pid = fork();
    if (pid == 0) {
        int in = through_pipe ? ends[0] : open(input, O_RDONLY);
        if (on_terminal) setsid(); /* the terminal becomes the controlling one */
        int out = open(on_terminal ? slave : "/dev/null", O_RDWR);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        if (through_pipe) close(ends[1]);
        execvp(words[0], words);
        _exit(127);
    }
    if (through_pipe) { /* fed in blocks, so that the runner's memory stays out of the child's peak */
        close(ends[0]);
        static char block[1 << 16];
        int in = open(input, O_RDONLY);
        ssize_t got;
        while (in >= 0 && (got = read(in, block, sizeof block)) > 0) {
            ssize_t done = 0;
            while (done < got) {
                ssize_t n = write(ends[1], block + done, (size_t)(got - done));
                if (n <= 0) break; /* the program ended before taking it all */
                done += n;
            }
            if (done < got) break;
        }
        if (in >= 0) close(in);
        close(ends[1]);
    }
    if (on_terminal) { /* what it draws, until the terminal closes with it */
        char drawn[4096];
        while (read(master, drawn, sizeof drawn) > 0) {
        }
        close(master);
    }
    int status;
    wait4(pid, &status, 0, usage);
    clock_gettime(CLOCK_MONOTONIC, &b);
    free(words[0]);
    free(words);
    return ((b.tv_sec - a.tv_sec) * 1e9 + (b.tv_nsec - a.tv_nsec)) / 1e3;
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: interleave ROUNDS INPUT file|pipe|tty PROGRAM...\n");
        return 2;
    }
    int rounds = atoi(argv[1]);
    const char* input = argv[2];
    int through_pipe = strcmp(argv[3], "pipe") == 0;
    int on_terminal = strcmp(argv[3], "tty") == 0;
    int programs = argc - 4;
    signal(SIGPIPE, SIG_IGN);
    double* times = calloc((size_t)(programs * rounds), sizeof *times);
    double* faults = calloc((size_t)(programs * rounds), sizeof *faults);
    long* peak = calloc((size_t)programs, sizeof *peak);
    for (int p = 0; p < programs; ++p) { /* warm the caches */
        struct rusage u;
        run(argv[4 + p], input, through_pipe, on_terminal, &u);
    }
    for (int r = 0; r < rounds; ++r) {
        for (int p = 0; p < programs; ++p) {
            struct rusage u;
            times[p * rounds + r] = run(argv[4 + p], input, through_pipe, on_terminal, &u);
            faults[p * rounds + r] = (double)u.ru_minflt;
            if (u.ru_maxrss > peak[p]) peak[p] = u.ru_maxrss;
        }
    }
    double base = 0;
    printf("%-40s %10s %7s %8s %9s\n", "program", "median us", "ratio", "faults", "peak KiB");
    for (int p = 0; p < programs; ++p) {
        double t = median(times + p * rounds, rounds);
        if (p == 0) base = t;
        printf("%-40s %10.0f %7.2f %8.0f %9ld\n", argv[4 + p], t, t / base, median(faults + p * rounds, rounds), peak[p]);
    }
    return 0;
}

/* Runs a program one instruction at a time (ptrace single-step) and writes
 * every distinct address it executed inside a range, one hexadecimal address
 * a line, in ascending order. tools/order-text uses it to find the code a
 * run really executes on this processor (the C library picks its string
 * functions by processor, so an emulator's answer would not do).
 *
 *   step_trace OUT LOW HIGH PROGRAM [ARG]...
 *
 * Standard input and output are the program's. Exits with the program's
 * status. */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: step_trace OUT LOW HIGH PROGRAM [ARG]...\n");
        return 2;
    }
    uint64_t low = strtoull(argv[2], NULL, 0), high = strtoull(argv[3], NULL, 0);
    if (high <= low || high - low > (1ull << 32)) {
        fprintf(stderr, "step_trace: bad range\n");
        return 2;
    }
    uint8_t* seen = calloc((size_t)((high - low + 7) / 8), 1);
    FILE* out = fopen(argv[1], "w");
    if (seen == NULL || out == NULL) {
        perror("step_trace");
        return 2;
    }
    pid_t child = fork();
    if (child < 0) {
        perror("step_trace: fork");
        return 2;
    }
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, NULL, NULL);
        execv(argv[4], argv + 4);
        perror("step_trace: exec");
        _exit(127);
    }
    int status = 0, pass_signal = 0;
    for (;;) {
        if (waitpid(child, &status, 0) < 0) {
            if (errno == EINTR) continue;
            perror("step_trace: waitpid");
            return 2;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        int stop = WSTOPSIG(status);
        pass_signal = stop == SIGTRAP ? 0 : stop;
        struct user_regs_struct regs;
        if (ptrace(PTRACE_GETREGS, child, NULL, &regs) == 0) {
            uint64_t ip = regs.rip;
            if (ip >= low && ip < high) seen[(ip - low) / 8] |= (uint8_t)(1u << ((ip - low) % 8));
        }
        if (ptrace(PTRACE_SINGLESTEP, child, NULL, (void*)(intptr_t)pass_signal) < 0) {
            perror("step_trace: single-step");
            return 2;
        }
    }
    for (uint64_t a = low; a < high; ++a)
        if (seen[(a - low) / 8] & (1u << ((a - low) % 8))) fprintf(out, "%#llx\n", (unsigned long long)a);
    if (fclose(out) != 0) {
        perror("step_trace");
        return 2;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

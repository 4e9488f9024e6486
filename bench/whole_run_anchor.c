/* The anchor of the whole-run benchmarks: a static C program that reads
   four lines and prints one number. */
#include <stdio.h>
#include <stdlib.h>
int main(void) {
    char line[256];
    double v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && fgets(line, sizeof line, stdin) != NULL; ++i) v[i] = atof(line);
    printf("%.7g\n", v[0] + v[1] / 60 + v[2] / 3600);
    return 0;
}

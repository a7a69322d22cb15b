/* Counts the frames a game shows: loaded with LD_PRELOAD, it wraps Allegro's
 * blit and counts every copy of a whole 800x600 picture to (0, 0), writing
 * "seconds frames" to $FRAME_COUNT_FILE about once a second.
 *   cc -shared -fPIC -O2 frame_counter.c -o frame_counter.so -ldl */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void (*blit_fn)(void*, void*, int, int, int, int, int, int);

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

void blit(void* source, void* dest, int sx, int sy, int dx, int dy, int w, int h) {
    static blit_fn real;
    static long frames;
    static double last;
    static FILE* out;
    if (!real) {
        real = (blit_fn)dlsym(RTLD_NEXT, "blit");
        const char* path = getenv("FRAME_COUNT_FILE");
        out = path ? fopen(path, "w") : NULL;
        last = now();
    }
    real(source, dest, sx, sy, dx, dy, w, h);
    if (w == 800 && h == 600 && dx == 0 && dy == 0) {
        ++frames;
        double t = now();
        if (out && t - last >= 1.0) {
            fprintf(out, "%.3f %ld\n", t, frames);
            fflush(out);
            last = t;
        }
    }
}

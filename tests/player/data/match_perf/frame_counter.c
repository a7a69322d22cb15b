/* Counts what a game does per second: loaded with LD_PRELOAD, it wraps
 * Allegro's blit and counts the frames shown: a match frame is one copy to
 * the screen of the whole picture or of the rectangles that changed, so a
 * frame is counted at the first copy to the screen after an update ran. It
 * wraps the timer callback installed with install_int_ex
 * (the updates that fell due) and counts the calls of keyboard_needs_poll
 * (the game asks it once per logic update when it samples the match keys).
 * For every frame it also notes how long after the latest tick the frame's
 * first copy reached the screen (the lag). Writes "seconds frames ticks updates
 * lag_sum_us lag_max_us" to $FRAME_COUNT_FILE about once a second. A game
 * that paces its updates by its own clock installs no timer (ticks stay 0),
 * and a scaled screen is written row by row, not by blit (frames stay 0):
 * the line is written from the updates too, so the updates and the time are
 * there in every case.
 *   cc -shared -fPIC -O2 frame_counter.c -o frame_counter.so -ldl */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void (*blit_fn)(void*, void*, int, int, int, int, int, int);
typedef int (*install_fn)(void (*)(void), long);
typedef void (*remove_fn)(void (*)(void));
typedef int (*needs_poll_fn)(void);

static atomic_long ticks;
static atomic_long updates;
static atomic_long last_tick_ns;
static void (*game_timer)(void);
static long frames;
static long lag_sum_us, lag_max_us;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static void counting_timer(void) {
    atomic_store(&last_tick_ns, (long)(now() * 1e9));
    atomic_fetch_add(&ticks, 1);
    game_timer();
}

int install_int_ex(void (*proc)(void), long speed) {
    static install_fn real;
    if (!real)
        real = (install_fn)dlsym(RTLD_NEXT, "install_int_ex");
    game_timer = proc;
    return real(counting_timer, speed);
}

void remove_int(void (*proc)(void)) {
    static remove_fn real;
    if (!real)
        real = (remove_fn)dlsym(RTLD_NEXT, "remove_int");
    real(proc == game_timer ? counting_timer : proc);
}

static void write_line(void) {
    static FILE* out;
    static int opened;
    static double last;
    if (!opened) {
        opened = 1;
        const char* path = getenv("FRAME_COUNT_FILE");
        out = path ? fopen(path, "w") : NULL;
        last = now();
    }
    const double t = now();
    if (out && t - last >= 1.0) {
        fprintf(out, "%.3f %ld %ld %ld %ld %ld\n", t, frames, atomic_load(&ticks),
                atomic_load(&updates), lag_sum_us, lag_max_us);
        fflush(out);
        last = t;
    }
}

int keyboard_needs_poll(void) {
    static needs_poll_fn real;
    if (!real)
        real = (needs_poll_fn)dlsym(RTLD_NEXT, "keyboard_needs_poll");
    atomic_fetch_add(&updates, 1);
    write_line();
    return real();
}

void blit(void* source, void* dest, int sx, int sy, int dx, int dy, int w, int h) {
    static blit_fn real;
    static void** screen; /* Allegro's BITMAP* screen */
    static long updates_at_frame = -1;
    if (!real) {
        real = (blit_fn)dlsym(RTLD_NEXT, "blit");
        screen = (void**)dlsym(RTLD_DEFAULT, "screen");
    }
    real(source, dest, sx, sy, dx, dy, w, h);
    const long u = atomic_load(&updates);
    if (screen && dest == *screen && u != updates_at_frame) {
        updates_at_frame = u;
        ++frames;
        double t = now();
        long tick = atomic_load(&last_tick_ns);
        if (tick > 0) {
            long lag = (long)(t * 1e9 - tick) / 1000;
            lag_sum_us += lag;
            if (lag > lag_max_us)
                lag_max_us = lag;
        }
        write_line();
    }
}

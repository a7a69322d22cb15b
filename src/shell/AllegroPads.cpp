/*
 * Turns the joysticks Allegro knows into plain snapshots for the match. installPads has to run
 * first, as it brings the driver up and yields the count samplePads is given. Each sampling polls
 * the library once, skips a pad whose device node is gone, and copies sticks and buttons with
 * every axis brought to one signed range.
 */
#include "shell/AllegroPads.h"

#include <allegro.h>

#include <cstdio>
#include <unistd.h>

namespace {

// A pad's device may go away while the game runs (unplugged, battery empty);
// the library keeps its last state then, so the device itself is looked at.
bool padDeviceThere(int pad) {
#ifdef ALLEGRO_LINUX
    char path[32];
    std::snprintf(path, sizeof path, "/dev/input/js%d", pad);
    if (access(path, F_OK) == 0)
        return true;
    // The node may sit directly under /dev instead, so a pad counts as gone only when neither path
    // exists.
    std::snprintf(path, sizeof path, "/dev/js%d", pad);
    return access(path, F_OK) == 0;
#else
    (void)pad;
    return true;
#endif
}

// An axis as -128 (left, up) to 127 (right, down).
int axisPosition(const JOYSTICK_STICK_INFO& stick, int axis) {
    const JOYSTICK_AXIS_INFO& a = stick.axis[axis];
    int v = a.pos;
    // An unsigned axis runs from 0 to 255 with its rest near 128; the shift makes 0 into -128 and
    // 255 into 127.
    if (stick.flags & JOYFLAG_UNSIGNED)
        v -= 128;
    // A stick that is digital only is read from its two direction flags, and d1 wins if both are
    // set.
    if ((stick.flags & JOYFLAG_DIGITAL) && !(stick.flags & JOYFLAG_ANALOGUE))
        v = a.d1 ? -128 : a.d2 ? 127 : 0;
    return v < -128 ? -128 : v > 127 ? 127 : v;
}

} // namespace

int installPads(std::vector<std::string>& logLines) {
    if (install_joystick(JOY_TYPE_AUTODETECT) != 0) {
        logLines.push_back("no gamepad found: both tanks are driven from the keyboard.");
        return 0;
    }
    if (num_joysticks <= 0) {
        // The driver installed but found nothing, so it is taken down again before 0 is returned.
        remove_joystick();
        logLines.push_back("no gamepad found: both tanks are driven from the keyboard.");
        return 0;
    }
    static const char* const TANKS[2] = {"green", "red"};
    for (int p = 0; p < num_joysticks; ++p) {
        const std::string what = "gamepad " + std::to_string(p + 1) + " (" +
                                 std::to_string(joy[p].num_sticks) + " sticks, " +
                                 std::to_string(joy[p].num_buttons) + " buttons)";
        logLines.push_back(p < 2 ? what + " drives the " + TANKS[p] + " tank."
                                 : what + " is not used: two pads drive the tanks.");
    }
    // May be more than two; samplePads caps it itself.
    return num_joysticks;
}

void samplePads(PadSnapshot pads[2], int padCount) {
    // Both snapshots are reset first, so an early return or a skipped pad leaves present false and
    // no stale input.
    pads[0] = PadSnapshot();
    pads[1] = PadSnapshot();
    if (padCount <= 0)
        return;
    poll_joystick();
    for (int p = 0; p < 2 && p < padCount && p < num_joysticks; ++p) {
        if (!padDeviceThere(p))
            continue;
        const JOYSTICK_INFO& j = joy[p];
        PadSnapshot& s = pads[p];
        s.present = true;
        // Bounded by what the pad has, what the snapshot holds and what the library's array holds,
        // whichever is smallest.
        for (int i = 0; i < j.num_sticks && i < PAD_STICKS && i < MAX_JOYSTICK_STICKS; ++i) {
            const JOYSTICK_STICK_INFO& stick = j.stick[i];
            if (stick.num_axis > 0)
                s.x[i] = static_cast<std::int16_t>(axisPosition(stick, 0));
            if (stick.num_axis > 1)
                s.y[i] = static_cast<std::int16_t>(axisPosition(stick, 1));
        }
        for (int i = 0; i < j.num_buttons && i < PAD_BUTTONS && i < MAX_JOYSTICK_BUTTONS; ++i)
            s.button[i] = j.button[i].b != 0;
    }
}

// The controls file reader: whatever the file holds, every key works one
// tank only, ESC works nothing, the lists and the dead zone stay in their
// bounds, and the bindings written out read back the same.
#include "FuzzInput.h"
#include "control/Bindings.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ControlBindings b;
    readBindings(text, b, nullptr);
    bool tankOf[KEY_CODE_COUNT][2] = {};
    for (int tank = 0; tank < 2; ++tank)
        for (int a = 0; a < ACTION_COUNT; ++a) {
            const KeyList& l = b.keys[tank][a];
            FUZZ_CHECK(l.count >= 0 && l.count <= MAX_BOUND);
            for (int i = 0; i < l.count; ++i) {
                FUZZ_CHECK(l.code[i] >= 1 && l.code[i] < KEY_CODE_COUNT);
                FUZZ_CHECK(l.code[i] != KEYCODE_ESC && l.code[i] != KEYCODE_F10 &&
                           l.code[i] != KEYCODE_F11);
                tankOf[l.code[i]][tank] = true;
            }
        }
    for (const auto& tanks : tankOf)
        FUZZ_CHECK(!(tanks[0] && tanks[1]));
    for (int a = 0; a < ACTION_COUNT; ++a) {
        const PadList& l = b.pad[a];
        FUZZ_CHECK(l.count >= 0 && l.count <= MAX_BOUND);
        for (int i = 0; i < l.count; ++i)
            FUZZ_CHECK(l.input[i].index <
                       (l.input[i].kind == PAD_BUTTON ? PAD_BUTTONS : PAD_STICKS));
    }
    FUZZ_CHECK(b.padDeadZone >= MIN_DEAD_ZONE && b.padDeadZone <= MAX_DEAD_ZONE);
    const std::string written = bindingsText(b);
    ControlBindings again;
    readBindings(written, again, nullptr);
    FUZZ_CHECK(bindingsText(again) == written);
    return 0;
}

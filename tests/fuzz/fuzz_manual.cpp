// The manual reader: every line is a piece of at most 249 characters without
// line-end characters at its end, and the page rules keep the first shown
// line inside the text whatever keys are pressed.
#include "FuzzInput.h"
#include "manual/ManualText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines;
    std::FILE* in = inputStream(data, size);
    FUZZ_CHECK(in != nullptr);
    ManualReadResult result = readManualFrom(in, lines);
    std::fclose(in);
    FUZZ_CHECK(result == ManualReadResult::Ok);
    FUZZ_CHECK(!lines.empty());
    for (const std::string& line : lines) {
        FUZZ_CHECK(line.size() <= 249);
        if (!line.empty()) {
            char last = line.back();
            FUZZ_CHECK(last != '\n' && last != '\r' && last != '\f');
        }
    }
    ManualViewer viewer(static_cast<int>(lines.size()));
    const ManualKeys presses[] = {{false, false, true},
                                  {false, false, false, false, true},
                                  {false, false, false, false, false, false, true},
                                  {false, true},
                                  {false, false, false, true},
                                  {}};
    for (const ManualKeys& keys : presses) {
        viewer.pass(keys);
        FUZZ_CHECK(viewer.top() >= 0 && viewer.top() < static_cast<int>(lines.size()));
    }
    return 0;
}

// Replays fuzz inputs (files, or folders of files) through a fuzz target, so
// every input that once broke a reader stays fixed. Used by the test suite,
// built with the normal compiler and, in the sanitizer build, with ASan/UBSan.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
int replayed = 0;

void replayFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
}

void replay(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        std::fprintf(stderr, "missing input: %s\n", path.c_str());
        return;
    }
    if (!S_ISDIR(info.st_mode)) {
        replayFile(path);
        return;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            replay(path + "/" + name);
    }
    closedir(dir);
}
} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        replay(argv[i]);
    std::printf("replayed %d inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}

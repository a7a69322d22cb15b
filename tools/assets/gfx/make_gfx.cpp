// make_gfx <folder>: writes the game's 40 images as 256-colour PCX files
// sharing one palette. The output is the same on every run.
#include "Paint.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_gfx <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!makeFolder(folder)) {
        std::fprintf(stderr, "make_gfx: cannot create %s\n", folder.c_str());
        return 1;
    }
    std::vector<NamedImage> images;
    addPanelImages(images);
    addEffectImages(images);
    addVehicleImages(images);
    addRockImages(images);
    for (const NamedImage& n : images) {
        const std::string path = folder + "/" + n.name;
        if (!writeFile(path, encodePcx(n.image, gamePalette()))) {
            std::fprintf(stderr, "make_gfx: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

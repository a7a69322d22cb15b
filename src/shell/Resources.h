#pragma once
// What the game loads from its data folder and draws with: the images, the
// samples and the fourteen colours. One owner for all of them: the images and
// samples it holds are destroyed by release(), while the library is still up
// (never by the destructor, which may run after the library is gone).
#include "core/Logger.h"
#include "core/ResourceIds.h"

#include <span>
#include <string>

struct BITMAP;
struct SAMPLE;

// The colours every picture is drawn in, as the current colour depth and
// palette make them (none: no background for text).
struct Palette {
    int none = -1;
    int white = 0;
    int lightGrey = 0;
    int grey = 0;
    int darkGrey = 0;
    int black = 0;
    int peach = 0;
    int red = 0;
    // Inks that read on the see-through boxes with the text's black outline
    // (core/Ink): messages that something failed, the computer opponents.
    int lightRed = 0;
    int lilac = 0;
    int lightGreen = 0;
    int green = 0;
    int teal = 0;
    int yellow = 0;
    int background = 0;
    // The tanks' own colours where the picture names a tank by colour (the
    // panels' dot on the other tank's side): green and red, or the colour-safe
    // tanks' colours when those are chosen.
    int greenTank = 0;
    int redTank = 0;
};

class Resources {
  public:
    Resources() = default;
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // Loads "gfx/*" from dataFolder, logging each (the tanks in the
    // colour-safe colours when colourSafe); returns the number loaded before
    // the first failure (GFX_COUNT: all). The palette is set and the colours
    // made from the armour bar's image.
    int loadImages(const std::string& dataFolder, bool colourSafe, Logger* log);
    // The tanks' images again, in the colour-safe or the standard colours
    // (those that cannot be loaded keep the ones in place). True when all
    // were loaded.
    // The palette's tank colours follow (made again by makePalette).
    bool loadTankImages(const std::string& dataFolder, bool colourSafe, Logger* log);
    // The same for "sfx/*" (SFX_COUNT: all).
    int loadSamples(const std::string& dataFolder, Logger* log);
    // Destroys every image and, when withSamples, logs the samples' release
    // too (both are destroyed either way).
    void release(Logger* log, bool withSamples);

    // The fourteen colours for the current depth and palette.
    void makePalette();
    const Palette& palette() const { return palette_; }

    BITMAP* image(int id) const { return id >= 0 && id < GFX_COUNT ? images_[id] : nullptr; }
    // Puts image in slot id (destroying the one there); the resources own it.
    void setImage(int id, BITMAP* image);
    std::span<BITMAP* const> images() const { return images_; }
    SAMPLE* sample(int id) const { return id >= 0 && id < SFX_COUNT ? samples_[id] : nullptr; }
    // The sample slots, for the sound output (entries may be null).
    SAMPLE* const* sampleSlots() const { return samples_; }
    std::span<SAMPLE* const> samples() const { return samples_; }

  private:
    BITMAP* images_[GFX_COUNT] = {};
    SAMPLE* samples_[SFX_COUNT] = {};
    Palette palette_;
    bool colourSafe_ = false; // the tanks in the colour-safe colours
};

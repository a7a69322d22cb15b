#pragma once
// Helpers for the match-drawing tests: a GameState drawing into a memory
// bitmap with images the test makes itself (known sizes and colours), a
// reference bitmap to draw the expected picture into, and a recorder that
// stands in for the sound output.
#include "RecordingOutput.h"
#include "ShellFixture.h"
#include "match/SoundOutput.h"

#include <gtest/gtest.h>

#include <vector>

class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        game = makeDrawingGameState(32, false);
        clear_to_color(game->canvas().bitmap(), game->palette().background);
        reference = create_bitmap_ex(32, 800, 600);
        clear_to_color(reference, game->palette().background);
    }
    void TearDown() override {
        releaseDrawingGameState(*game);
        destroy_bitmap(reference);
    }

    // An image of one colour, stored in the game's slot id.
    BITMAP* makeImage(int id, int w, int h, int colour) {
        BITMAP* image = create_bitmap_ex(32, w, h);
        clear_to_color(image, colour);
        game->resources().setImage(id, image);
        return image;
    }
    // An image whose pixels are opaque (colour) where opaque(x, y) is true
    // and transparent elsewhere.
    template <class F> BITMAP* makeMaskedImage(int id, int w, int h, int colour, F opaque) {
        BITMAP* image = makeImage(id, w, h, bitmap_mask_color(game->canvas().bitmap()));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (opaque(x, y))
                    putpixel(image, x, y, colour);
        return image;
    }

    int pixel(int x, int y) const { return getpixel(game->canvas().bitmap(), x, y); }

    // Pixels in [x0, x1] x [y0, y1] where the back buffer and the reference differ.
    int differences(int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (getpixel(game->canvas().bitmap(), x, y) != getpixel(reference, x, y))
                    ++count;
        return count;
    }
    // Pixels in the area that the drawing changed from the background.
    int changed(int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (getpixel(game->canvas().bitmap(), x, y) != game->palette().background)
                    ++count;
        return count;
    }

    std::unique_ptr<GameState> game;
    BITMAP* reference = nullptr;
};

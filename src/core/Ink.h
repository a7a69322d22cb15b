#pragma once
// Which ink reads on a coloured background: the screens write black on their
// coloured rows, but a dark background (the colour-safe red tank's rows)
// needs white.

// True when black text on this background (0..255 sRGB) has a contrast of at
// least 3 to 1 (relative luminance, as for text on screens), so black stays;
// false when white reads better there.
bool blackInkReadsOn(int red, int green, int blue);

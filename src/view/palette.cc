/*
 * Maps screen colour numbers to CSS values and terminal SGR parameters, and splits a background
 * number into the colour shown and a blink flag.
 */
#include "view/palette.h"

namespace {

constexpr std::string_view kHex[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// The terminal's colour number (0 to 7) for the screen's colour number:
// the blue (1) and red (4) bits trade places.
int TerminalHue(std::uint8_t index) {
  // Green (2) keeps its place, so 6 (binary 110) becomes 3 (011). Bit 8 is dropped here; the
  // callers turn it into the bright base, 90 or 100.
  return (index & 2) | ((index & 1) << 2) | ((index & 4) >> 2);
}

}  // namespace

// The mask keeps the lookup inside the table for any index.
std::string_view PaletteHex(std::uint8_t index) { return kHex[index & 15]; }

int SgrForeground(std::uint8_t index) {
  return (index & 8 ? 90 : 30) + TerminalHue(index);
}

int SgrBackground(std::uint8_t index) {
  return (index & 8 ? 100 : 40) + TerminalHue(index);
}

std::uint8_t ShownBackground(Colours colours, BackgroundMode mode) {
  // In blink mode bit 8 means blinking, not brightness, so 12 shows as 4.
  return mode == BackgroundMode::kBlink ? colours.background & 7 : colours.background;
}

bool Blinks(Colours colours, BackgroundMode mode) {
  return mode == BackgroundMode::kBlink && colours.background >= 8;
}

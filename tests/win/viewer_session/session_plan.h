// A seeded plan of what a person does to the viewer: resizes, minimising and restoring, keys and
// non-keys, mouse buttons held for a few frames, paints. The same seed gives the same plan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorrals {

enum class ActionKind { Resize, Minimise, Restore, Key, Hold, Paint };

// Typed: a key down and up posted to the window, turned into a character by the main loop's
// TranslateMessage. Char: the character message itself.
enum class KeyDelivery { Typed, Char };

// Inside the client area, or beside or below the window's frame (never on the frame, where a
// press would start the system's move or size loop).
enum class HoldPlace { Inside, RightOfWindow, BelowWindow };

struct SessionAction {
    ActionKind kind = ActionKind::Paint;
    int width = 0;  // Resize: the client size asked for
    int height = 0;
    unsigned code = 0;  // Key: the character code; above 0xFF it is no character of the window
    KeyDelivery delivery = KeyDelivery::Char;
    bool left = false;  // Hold: the buttons held
    bool right = false;
    HoldPlace place = HoldPlace::Inside;
    double fx = 0.0;  // Hold: where, as fractions of the client size (or of the gap beside it)
    double fy = 0.0;
    int passes = 0;  // Hold: main-loop passes with the buttons down
    bool readBack = false;  // compare the drawn frame with the engine after this step
};

std::vector<SessionAction> PlanSession(std::uint64_t seed, int steps);

std::string Describe(const SessionAction& action);

}  // namespace quorrals

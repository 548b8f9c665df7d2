/*
 * Turns a seed into a list of session actions and puts each action into words for reports. One
 * random generator and one predicted view are handed from step to step: a step draws an action,
 * then applies the expected effect to the prediction, which steers later draws away from extreme
 * zooms, far-off centres and extreme iteration counts. Every draw advances the shared generator,
 * so adding, removing or reordering one changes the rest of the plan for a given seed. The text
 * functions only read a finished action.
 */
#include "session_plan.h"

#include <cstdio>

#include "tests/win/session_support/session_random.h"
#include "viewer/shell/viewer_navigation.h"
#include "viewer/shell/viewer_state.h"

namespace quorrals {

namespace {

// Client sizes the window keeps: above the frame's least width, small enough that every frame
// and every comparison with the engine stays quick.
constexpr int kLeastWidth = 160;
constexpr int kLargestWidth = 640;
constexpr int kLargestHeight = 480;
// Frames with long loops are slow on a software rasteriser, and a count halved to 0 would stay 0.
constexpr std::int32_t kMostIterations = 800;
constexpr std::int32_t kLeastIterations = 25;

// What the planner believes the viewer shows, to keep the view where pictures are worth comparing.
struct Planned {
    ViewerState view;
    // While this is set the view keeps its last size, so a restore has only to clear the flag.
    bool minimised = false;
};

unsigned NonKey(SessionRandom& random) {
    // The last two codes share their low byte with real keys: 0x100 + 'w' is 0x177, which cut to
    // eight bits would be 'w'.
    static const unsigned kCodes[] = {'W', 'A', 'S', 'D', '+', '_', 'q', 'x', '0', ' ', '\r', 0x100 + 'w', 0x100 + '='};
    return kCodes[random.FromTo(0, static_cast<int>(sizeof kCodes / sizeof kCodes[0]) - 1)];
}

// A pan that brings the view back towards the set once its centre has wandered off.
unsigned PanKey(SessionRandom& random, const ViewBounds& b) {
    double cx = (b.x1 + b.x2) * 0.5;
    double cy = (b.y1 + b.y2) * 0.5;
    // Horizontal drift is corrected before vertical: bounds from -4 to -2 have their centre at -3
    // and give 'd', whatever cy is. Only a centre within all four limits gets a random pan.
    if (cx < -2.5) return 'd';
    if (cx > 1.0) return 'a';
    if (cy < -1.5) return 's';
    if (cy > 1.5) return 'w';
    static const unsigned kPans[] = {'w', 'a', 's', 'd'};
    return kPans[random.FromTo(0, 3)];
}

SessionAction PlanKey(SessionRandom& random, Planned& planned) {
    SessionAction action;
    action.kind = ActionKind::Key;
    int pick = random.FromTo(0, 9);
    if (pick < 5) {
        action.code = PanKey(random, planned.view.bounds);
    } else if (pick < 8) {
        bool more = random.Chance(0.5);
        // With '=' doubling and '-' halving, 400 may still go up to 800 but 401 may not, and 50
        // may go down to 25 but 49 may not, since 49 / 2 is 24. The random draw comes first and is
        // overruled afterwards.
        if (planned.view.iterations * 2 > kMostIterations) more = false;
        if (planned.view.iterations / 2 < kLeastIterations) more = true;
        action.code = more ? '=' : '-';
    } else {
        action.code = NonKey(random);
    }
    // Only plain characters of the keyboard can be typed; the rest arrive as characters.
    bool typeable = action.code <= 0xFF && action.code != '+' && action.code != '_' &&
                    !(action.code >= 'A' && action.code <= 'Z');
    // The chance is drawn only for a typeable code, so the number of draws per key varies.
    action.delivery = typeable && random.Chance(0.5) ? KeyDelivery::Typed : KeyDelivery::Char;
    // Codes above 0xFF must be skipped here, because the cast would turn 0x177 into 'w' and move
    // the predicted view.
    if (action.code <= 0xFF) ApplyViewerKey(planned.view, static_cast<char>(action.code));
    return action;
}

double EdgeOrAnywhere(SessionRandom& random) {
    int pick = random.FromTo(0, 9);
    if (pick == 0) return 0.0;
    // Just under 1, so that scaling lands on the last pixel: 0.9999 * 640 is 639.9, cut to 639.
    if (pick == 1) return 0.9999;
    return random.Fraction();
}

SessionAction PlanHold(SessionRandom& random, Planned& planned) {
    SessionAction action;
    action.kind = ActionKind::Hold;
    double width = planned.view.bounds.x2 - planned.view.bounds.x1;
    int pick = random.FromTo(0, 9);
    // Both limits replace the pick after it is drawn: 9 holds the right button alone, 0 the left
    // alone.
    if (width < 1e-3) pick = 9;  // deep enough: out again
    if (width > 24.0) pick = 0;
    // The two ranges overlap and together cover 0 to 9, so at least one button is always held. The
    // zoom factor below is dereferenced without a check and relies on that.
    action.left = pick < 6;
    action.right = pick >= 4;  // 4 and 5: both, which zooms in
    action.place = HoldPlace::Inside;
    int where = random.FromTo(0, 9);
    if (where == 0) action.place = HoldPlace::RightOfWindow;
    if (where == 1) action.place = HoldPlace::BelowWindow;
    action.fx = EdgeOrAnywhere(random);
    action.fy = EdgeOrAnywhere(random);
    action.passes = random.FromTo(1, 8);
    // Presses beside the window or while it is minimised leave the prediction alone, as they are
    // not expected to zoom.
    if (action.place == HoldPlace::Inside && !planned.minimised) {
        ViewerState& v = planned.view;
        auto px = static_cast<std::int32_t>(action.fx * v.width);
        auto py = static_cast<std::int32_t>(action.fy * v.height);
        double k = *ZoomFactorFor(action.left, action.right);
        // Each pass zooms the bounds left by the one before. The session test accepts one step
        // more than the passes held, so the prediction may differ slightly from the real view.
        for (int i = 0; i < action.passes; ++i) v.bounds = ZoomStep(v.bounds, px, py, v.width, v.height, k);
    }
    return action;
}

SessionAction PlanResize(SessionRandom& random, Planned& planned) {
    SessionAction action;
    action.kind = ActionKind::Resize;
    action.width = random.FromTo(kLeastWidth, kLargestWidth);
    // About one resize in seven gives a sliver 1 to 8 pixels high. Neither range reaches 0, so
    // only minimising empties the client area.
    action.height = random.Chance(0.15) ? random.FromTo(1, 8) : random.FromTo(8, kLargestHeight);
    planned.view.width = static_cast<std::uint32_t>(action.width);
    planned.view.height = static_cast<std::uint32_t>(action.height);
    return action;
}

SessionAction PlanStep(SessionRandom& random, Planned& planned) {
    // Out of 100, a visible window gets 16 resizes, 6 minimises, 35 keys, 35 holds and 8 paints; a
    // minimised one gets 35 restores, 35 keys, 20 holds and 10 paints. Restore is planned only
    // after a minimise, and resizes only while the window is not minimised.
    int pick = random.FromTo(0, 99);
    SessionAction action;
    if (planned.minimised) {
        if (pick < 35) {
            action.kind = ActionKind::Restore;
            planned.minimised = false;
        } else if (pick < 70) {
            action = PlanKey(random, planned);
        } else if (pick < 90) {
            action = PlanHold(random, planned);
        } else {
            action.kind = ActionKind::Paint;
        }
    } else if (pick < 16) {
        action = PlanResize(random, planned);
    } else if (pick < 22) {
        action.kind = ActionKind::Minimise;
        planned.minimised = true;
    } else if (pick < 57) {
        action = PlanKey(random, planned);
    } else if (pick < 92) {
        action = PlanHold(random, planned);
    } else {
        action.kind = ActionKind::Paint;
    }
    // Set last because several branches assign a whole new action, which would wipe an earlier
    // value.
    action.readBack = random.Chance(0.3);
    return action;
}

// Expects at least one button held; with neither it would say the right one.
const char* ButtonsName(const SessionAction& action) {
    if (action.left && action.right) return "both buttons";
    return action.left ? "left button" : "right button";
}

const char* PlaceName(HoldPlace place) {
    switch (place) {
        case HoldPlace::Inside: return "at client";
        case HoldPlace::RightOfWindow: return "right of the window at";
        case HoldPlace::BelowWindow: return "below the window at";
    }
    return "";
}

std::string CodeName(unsigned code) {
    char text[32];
    // Space and control characters are written as numbers to stay visible in a report: '\r'
    // becomes 0xD.
    if (code > 0x20 && code < 0x7F) {
        std::snprintf(text, sizeof text, "'%c'", static_cast<char>(code));
    } else {
        std::snprintf(text, sizeof text, "0x%X", code);
    }
    return text;
}

}  // namespace

// The prediction starts from a default view that is not minimised. A step count of zero or less
// gives an empty plan.
std::vector<SessionAction> PlanSession(std::uint64_t seed, int steps) {
    SessionRandom random(seed);
    Planned planned;
    std::vector<SessionAction> plan;
    for (int step = 0; step < steps; ++step) plan.push_back(PlanStep(random, planned));
    return plan;
}

std::string Describe(const SessionAction& action) {
    // Has no initial value and is read after the switch, so each kind needs a case that fills it.
    char text[160];
    switch (action.kind) {
        case ActionKind::Resize:
            std::snprintf(text, sizeof text, "resize the client area to %d by %d", action.width, action.height);
            break;
        case ActionKind::Minimise: std::snprintf(text, sizeof text, "minimise"); break;
        case ActionKind::Restore: std::snprintf(text, sizeof text, "restore"); break;
        case ActionKind::Key:
            std::snprintf(text, sizeof text, "%s %s", action.delivery == KeyDelivery::Typed ? "type" : "WM_CHAR",
                          CodeName(action.code).c_str());
            break;
        case ActionKind::Hold:
            std::snprintf(text, sizeof text, "hold the %s %s (%.4f, %.4f) of its size for %d passes",
                          ButtonsName(action), PlaceName(action.place), action.fx, action.fy, action.passes);
            break;
        case ActionKind::Paint: std::snprintf(text, sizeof text, "invalidate (WM_PAINT)"); break;
    }
    std::string described = text;
    if (action.readBack) described += ", then read the frame back";
    return described;
}

}  // namespace quorrals

// What a random session of the explorer must have reached after each step, worked out from the
// navigation rules and the texts typed into the configuration window, never read back from the
// explorer itself. Pure: no platform header.
#pragma once

#include <cstdint>
#include <string>

#include "engine/settings.h"

namespace quorrals {

// The configuration window as the user sees it: every text field and every button state.
struct DialogFields {
    std::string x1, x2, y1, y2, zoom;
    std::string width, height, detail;
    std::string real, imag;
    bool animation = false;
    bool usePoint = false;
    bool openGl = false;
};

// The outcome of OK or Apply for the texts in the window: the message shown, or the settings it
// brings into effect (the client size asked for included).
struct ApplyOutcome {
    const char* message = nullptr;
    ExplorerSettings settings;
};

struct SessionModel {
    ExplorerSettings settings;  // what the picture on screen must show
    bool configOpen = false;
    bool minimised = false;
    std::uint16_t restoredWidth = 600;  // the client size to come back to from the task bar
    std::uint16_t restoredHeight = 400;
    DialogFields fields;            // meaningful while configOpen
};

// What the main window's commands and resizes change: the settings, and the read-outs of the
// configuration window while it is open.
void ModelMove(SessionModel& model, const ViewBounds& view);
void ModelDetail(SessionModel& model, std::uint32_t detail);
void ModelResize(SessionModel& model, std::uint16_t width, std::uint16_t height);
void ModelOpenConfig(SessionModel& model);

// The formula label the window must show for its fields.
std::string ExpectedFormula(const DialogFields& fields);

// The checks of OK and Apply in the order the user meets their messages: bounds in order, the
// three integer fields readable as unsigned 32-bit numbers, the client size within 100 to 2000.
ApplyOutcome ExpectApply(const SessionModel& model);

}  // namespace quorrals

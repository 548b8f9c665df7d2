/*
 * Keeps a session's settings and its configuration window's texts in step as commands arrive. The
 * Model functions write a change into the settings and, while the window is open, into its texts
 * too. ExpectApply goes the other way, from texts to settings or a message, and leaves the model
 * unchanged, so storing the result is up to the caller.
 */
#include "tests/win/explorer_session/session_model.h"

#include "config/number_format.h"
#include "config/readout_text.h"

namespace quorrals {

namespace {

// An unsigned 32-bit number as the integer fields take it: decimal digits only, at least one.
bool ReadInteger(const std::string& text, std::uint32_t* value) {
    // Without this an empty field would skip the loop and read as 0.
    if (text.empty()) return false;
    std::uint64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the 64-bit number cannot overflow however long the text is:
        // 4294967295 passes, 4294967296 does not.
        if (number > 0xFFFFFFFFu) return false;
    }
    *value = static_cast<std::uint32_t>(number);
    return true;
}

bool DimensionInRange(std::uint32_t value) {
    // The comparison is signed: 4294967295 becomes -1 and fails the lower bound.
    const auto dimension = static_cast<std::int32_t>(value);
    return dimension >= 100 && dimension <= 2000;
}

std::string Decimal(std::uint32_t value) { return std::to_string(value); }

}  // namespace

void ModelMove(SessionModel& model, const ViewBounds& view) {
    if (model.configOpen) {
        model.fields.x1 = FormatGeneral(view.x1, 15);
        model.fields.x2 = FormatGeneral(view.x2, 15);
        model.fields.y1 = FormatGeneral(view.y1, 15);
        model.fields.y2 = FormatGeneral(view.y2, 15);
        model.fields.zoom = ZoomText(view.x1, view.x2);
    }
    model.settings.bounds = view;
}

void ModelDetail(SessionModel& model, std::uint32_t detail) {
    model.settings.detail = detail;
    if (model.configOpen) model.fields.detail = Decimal(detail);
}

void ModelResize(SessionModel& model, std::uint16_t width, std::uint16_t height) {
    model.settings.width = width;
    model.settings.height = height;
    if (model.configOpen) {
        model.fields.width = Decimal(width);
        model.fields.height = Decimal(height);
    }
}

void ModelOpenConfig(SessionModel& model) {
    // A window that is already open keeps the texts typed into it.
    if (model.configOpen) return;
    // Set before the calls below, which fill the fields only while configOpen is true. They also
    // store the settings again, with the values they already have.
    model.configOpen = true;
    const ExplorerSettings& s = model.settings;
    ModelMove(model, s.bounds);
    ModelResize(model, s.width, s.height);
    ModelDetail(model, s.detail);
    model.fields.animation = s.animationEnabled;
    model.fields.usePoint = s.usePoint;
    model.fields.openGl = s.engine == RenderEngine::OpenGL;
    model.fields.real = FormatGeneral(s.constantReal, 8);
    model.fields.imag = FormatGeneral(s.constantImag, 8);
}

std::string ExpectedFormula(const DialogFields& fields) {
    return FormulaLabelText(fields.usePoint, ParseReal(fields.real), ParseReal(fields.imag));
}

ApplyOutcome ExpectApply(const SessionModel& model) {
    const DialogFields& f = model.fields;
    ApplyOutcome outcome;
    ExplorerSettings& s = outcome.settings;
    // Starts from the current settings, so whatever the window has no field for carries over. An
    // early return leaves them partly updated; they count only while message is null.
    s = model.settings;
    // Only the first 38 characters of a real field take part.
    const auto real = [](const std::string& text) { return ParseReal(text.substr(0, 38)); };
    s.bounds = {real(f.x1), real(f.x2), real(f.y1), real(f.y2)};
    // The negated form also refuses equal bounds and NaN.
    if (!(s.bounds.x1 < s.bounds.x2) || !(s.bounds.y1 < s.bounds.y2)) {
        outcome.message = "Lower boundaries cannot exceed upper boundaries.";
        return outcome;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t detail = 0;
    if (!ReadInteger(f.width, &width) || !ReadInteger(f.height, &height) ||
        !ReadInteger(f.detail, &detail)) {
        outcome.message = "One of the integral values is invalid";
        return outcome;
    }
    if (!DimensionInRange(width) || !DimensionInRange(height)) {
        outcome.message = "Window dimensions must be between 100 and 2000.";
        return outcome;
    }
    s.width = static_cast<std::uint16_t>(width);
    s.height = static_cast<std::uint16_t>(height);
    // A detail of 0, or one that is negative as a signed number (2147483648 and up), becomes 1.
    s.detail = static_cast<std::int32_t>(detail) < 1 ? 1u : detail;
    s.constantReal = real(f.real);
    s.constantImag = real(f.imag);
    s.animationEnabled = f.animation;
    s.usePoint = f.usePoint;
    s.engine = f.openGl ? RenderEngine::OpenGL : RenderEngine::Gdi;
    return outcome;
}

}  // namespace quorrals

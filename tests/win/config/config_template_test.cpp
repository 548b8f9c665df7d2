// Dialog resource 101 as the program carries it: a classic template with its caption, font and
// styles, and the 42 controls in tab order with their classes, ids, texts, styles and places.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "resources/resource_ids.h"

namespace quorrals {

namespace {

// Reads the little-endian words of a template in order, as the dialog manager does.
class TemplateReader {
public:
    // Reading goes by position alone: each call moves at_ past what it read. A field skipped or
    // read out of order shifts everything after it.
    explicit TemplateReader(const void* data) : at_(static_cast<const std::uint8_t*>(data)) {}

    // Puts the value together from single bytes, so neither the address's alignment nor the
    // machine's byte order matters: 0x65, 0x00 gives 101.
    std::uint16_t Word() {
        std::uint16_t value = static_cast<std::uint16_t>(at_[0] | (at_[1] << 8));
        at_ += 2;
        return value;
    }
    std::uint32_t Dword() {
        // The low word is read in a statement of its own, since the order in which the two
        // operands of | are evaluated is not fixed. Words 0x0001 and 0xFFFF give 0xFFFF0001.
        std::uint32_t low = Word();
        return low | (static_cast<std::uint32_t>(Word()) << 16);
    }
    // Positions and sizes are signed in a template, so 0xFFFF reads as -1 here.
    std::int16_t Short() { return static_cast<std::int16_t>(Word()); }

    // A name field: 0xFFFF and an ordinal, or a zero-terminated UTF-16 string (ASCII here).
    std::string NameOrOrdinal() {
        // A first word of 0 is an empty field and takes up just that word; the loop then adds
        // nothing and the result is "".
        std::uint16_t first = Word();
        std::string text;
        // An ordinal is turned into text such as "#128", so that one string comparison serves both
        // forms of the field.
        if (first == 0xFFFF) return text.append("#").append(std::to_string(Word()));
        // The terminating zero is read as well, which leaves the reader on the next field.
        for (std::uint16_t c = first; c != 0; c = Word()) text += static_cast<char>(c);
        return text;
    }
    // Texts have the same layout as names, so an ordinal in place of a text would come back as "#"
    // and a number and fail the comparison.
    std::string Text() { return NameOrOrdinal(); }

    // Rounds the address up to a multiple of 4 and leaves an aligned one alone: 22 becomes 24, 24
    // stays. The templates of the controls start on such boundaries, with padding after texts of
    // odd lengths.
    void AlignToDword() {
        while (reinterpret_cast<std::uintptr_t>(at_) % 4 != 0) ++at_;
    }

private:
    // The next unread byte. The memory belongs to the loaded module, so nothing is freed here.
    const std::uint8_t* at_;
};

// The styles are compared as whole values, so a bit missing or added in the resource fails the
// test.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kGroupBox = kChild | BS_GROUPBOX | BS_CENTER;
// SS_LEFT is 0 and adds no bit. WS_GROUP starts a new group at every label.
constexpr DWORD kLabel = kChild | SS_LEFT | WS_GROUP;
constexpr DWORD kCentredLabel = kChild | SS_CENTER | WS_GROUP;
// Without ES_NUMBER, because bounds and constants need a sign, a point and an exponent.
constexpr DWORD kRealField = kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
// ES_NUMBER blocks typing anything but digits, though text set by a program or pasted can still
// hold others. Without ES_AUTOHSCROLL typing stops at the control's edge, unlike in the detail
// field.
constexpr DWORD kSizeField = kChild | WS_BORDER | WS_TABSTOP | ES_NUMBER;
constexpr DWORD kDetailField = kChild | WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL;
constexpr DWORD kCheckBox = kChild | BS_AUTOCHECKBOX | WS_TABSTOP;
// No WS_TABSTOP here: the checked button of the pair receives it at run time.
constexpr DWORD kRadioButton = kChild | BS_AUTORADIOBUTTON;
constexpr DWORD kPushButton = kChild | BS_PUSHBUTTON | WS_TABSTOP;

// The predefined window classes as the template names them by ordinal.
constexpr const char* kButton = "#128";
constexpr const char* kEdit = "#129";
constexpr const char* kStatic = "#130";

// Shared by group boxes and fixed labels, so such a control cannot be picked out by its id.
constexpr std::uint16_t kUnaddressed = 0xFFFF;  // id -1

// The members are not in the template's order, which puts position and size before id, class and
// text. Places are in dialog units, not pixels.
struct Item {
    DWORD style;
    const char* windowClass;
    std::uint16_t id;
    const char* text;
    short x;
    short y;
    short w;
    short h;
};

// The order of the rows is part of the check, since a dialog tabs through its controls in template
// order. A new control needs its row at the same place here and a higher count in the header test.
const Item kItems[] = {
    {kGroupBox, kButton, kUnaddressed, "Boundaries", 9, 1, 104, 44},
    {kLabel, kStatic, kUnaddressed, "X1", 15, 14, 10, 8},
    {kLabel, kStatic, kUnaddressed, "Y1", 15, 27, 10, 8},
    {kLabel, kStatic, kUnaddressed, "X2", 62, 14, 10, 8},
    {kLabel, kStatic, kUnaddressed, "Y2", 62, 27, 10, 8},
    {kRealField, kEdit, IDC_X1, "", 27, 14, 33, 12},
    {kRealField, kEdit, IDC_X2, "", 73, 14, 33, 12},
    {kRealField, kEdit, IDC_Y1, "", 27, 27, 33, 12},
    {kRealField, kEdit, IDC_Y2, "", 73, 27, 33, 12},
    {kGroupBox, kButton, kUnaddressed, "Window Dimensions", 118, 1, 72, 44},
    {kLabel, kStatic, kUnaddressed, "Width", 120, 14, 20, 8},
    {kLabel, kStatic, kUnaddressed, "Height", 120, 27, 22, 8},
    {kSizeField, kEdit, IDC_WIDTH, "", 143, 14, 39, 12},
    {kSizeField, kEdit, IDC_HEIGHT, "", 143, 27, 39, 12},
    {kGroupBox, kButton, kUnaddressed, "Quorral Config", 9, 49, 104, 54},
    {kCentredLabel, kStatic, IDC_FORMULA, "F(z)=z^2+C+0+0i", 13, 58, 96, 8},
    {kLabel, kStatic, kUnaddressed, "Real", 28, 80, 16, 8},
    {kLabel, kStatic, kUnaddressed, "Imag", 79, 80, 16, 8},
    {kCheckBox, kButton, IDC_USE_POINT, "Use Point (C)", 12, 68, 56, 12},
    {kRealField, kEdit, IDC_REAL, "", 13, 89, 46, 12},
    {kRealField, kEdit, IDC_IMAG, "", 64, 89, 46, 12},
    {kGroupBox, kButton, kUnaddressed, "Other Information", 118, 49, 75, 54},
    {kLabel, kStatic, kUnaddressed, "Detail Level:", 120, 63, 40, 8},
    {kLabel, kStatic, kUnaddressed, "Zoom:", 120, 89, 22, 8},
    {kDetailField, kEdit, IDC_DETAIL, "", 160, 62, 30, 12},
    {kCheckBox, kButton, IDC_ANIMATION, "Animation Enabled", 120, 74, 71, 12},
    {kLabel, kStatic, IDC_ZOOM, "1", 142, 89, 48, 8},
    {kGroupBox, kButton, kUnaddressed, "Current Pixel Information", 7, 107, 185, 49},
    {kLabel, kStatic, IDC_PIXEL_COORD, "", 81, 117, 109, 8},
    {kLabel, kStatic, IDC_SPACE_COORD, "", 81, 126, 109, 8},
    {kLabel, kStatic, IDC_ESCAPE_VALUE, "", 81, 136, 109, 8},
    {kLabel, kStatic, IDC_COLOR, "", 81, 145, 109, 8},
    {kLabel, kStatic, kUnaddressed, "Pixel Coordinate:", 23, 117, 54, 8},
    {kLabel, kStatic, kUnaddressed, "Space Coordinate:", 17, 126, 60, 8},
    {kLabel, kStatic, kUnaddressed, "Escape Value:", 31, 136, 47, 8},
    {kLabel, kStatic, kUnaddressed, "Color:", 59, 145, 19, 8},
    {kLabel, kStatic, kUnaddressed, "Render Engine:", 25, 158, 51, 8},
    {kRadioButton, kButton, IDC_OPENGL, "OpenGL", 80, 158, 43, 8},
    {kRadioButton, kButton, IDC_GDI, "WIN32 GDI", 125, 158, 53, 8},
    {kPushButton, kButton, IDOK, "&OK", 4, 170, 63, 17},
    {kPushButton, kButton, IDC_APPLY, "&Apply", 71, 170, 63, 17},
    {kPushButton, kButton, IDCANCEL, "&Cancel", 138, 170, 63, 17},
};

// Looks in the running executable itself, so the test program has to be linked with the dialog
// resource. The pointer stays valid as long as the module is loaded. Null means the resource was
// not found, which the callers assert on.
const void* LoadConfigTemplate() {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDD_CONFIG), MAKEINTRESOURCEA(5));  // RT_DIALOG
    if (found == nullptr) return nullptr;
    return LockResource(LoadResource(module, found));
}

TEST(ConfigTemplate, IsAClassicTemplateWithTheWindowsCaptionFontAndStyles) {
    ASSERT_EQ(IDD_CONFIG, 101);
    const void* data = LoadConfigTemplate();
    ASSERT_NE(data, nullptr);
    TemplateReader reader(data);
    std::uint32_t style = reader.Dword();
    // An extended template begins with the words 1 and 0xFFFF, which read together give this
    // value. Its fields are laid out differently, so the rest of the reading would make no sense.
    EXPECT_NE(style, 0xFFFF0001u) << "an extended template";
    // DS_ABSALIGN is absent on purpose of the comparison: with it the 0, 0 position below would
    // mean the screen's corner and not the owner's.
    EXPECT_EQ(style, static_cast<std::uint32_t>(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                                DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(reader.Dword(), 0u) << "extended styles";
    EXPECT_EQ(reader.Word(), 42u) << "controls";
    EXPECT_EQ(reader.Short(), 0);
    EXPECT_EQ(reader.Short(), 0);
    EXPECT_EQ(reader.Short(), 204);
    EXPECT_EQ(reader.Short(), 191);
    EXPECT_EQ(reader.NameOrOrdinal(), "") << "menu";
    EXPECT_EQ(reader.NameOrOrdinal(), "") << "window class";
    EXPECT_EQ(reader.Text(), "Fractal Configuration and Information");
    // The point size and font name are present because DS_SETFONT is set; without that style the
    // controls would follow the caption directly.
    EXPECT_EQ(reader.Word(), 8u) << "point size";
    EXPECT_EQ(reader.Text(), "MS Sans Serif");
}

TEST(ConfigTemplate, HoldsTheControlsInTabOrder) {
    const void* data = LoadConfigTemplate();
    ASSERT_NE(data, nullptr);
    TemplateReader reader(data);
    // Steps over the header in its fixed order, two style values here and then count, place, menu,
    // class, caption, point size and font, to reach the first control.
    reader.Dword();
    reader.Dword();
    std::uint16_t count = reader.Word();
    // Must hold before the loop: the rows steer the reading, and with fewer controls in the
    // template it would run past the end.
    ASSERT_EQ(count, std::size(kItems));
    for (int i = 0; i < 4; ++i) reader.Short();
    reader.NameOrOrdinal();
    reader.NameOrOrdinal();
    reader.Text();
    reader.Word();
    reader.Text();

    int number = 1;
    for (const Item& expected : kItems) {
        // Needed before every control, as the texts in the one before have varying lengths and can
        // end between boundaries.
        reader.AlignToDword();
        SCOPED_TRACE(testing::Message() << "control " << number++ << " \"" << expected.text << "\"");
        EXPECT_EQ(reader.Dword(), expected.style);
        EXPECT_EQ(reader.Dword(), 0u) << "extended styles";
        EXPECT_EQ(reader.Short(), expected.x);
        EXPECT_EQ(reader.Short(), expected.y);
        EXPECT_EQ(reader.Short(), expected.w);
        EXPECT_EQ(reader.Short(), expected.h);
        EXPECT_EQ(reader.Word(), expected.id);
        EXPECT_EQ(reader.NameOrOrdinal(), expected.windowClass);
        EXPECT_EQ(reader.Text(), expected.text);
        // A control with creation data would have more bytes after this word, and the reader does
        // not skip them.
        EXPECT_EQ(reader.Word(), 0u) << "creation data";
    }
}

}  // namespace

}  // namespace quorrals

// The GDI render targets: bitmap format and size, upload orientation, presenting, the transition
// back buffer, and that every bitmap goes with its target or its replacement.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "explorer/runtime_state.h"
#include "present/gdi_target.h"

namespace quorrals {

// This test drives the back end alone, so it owns the records the explorer normally defines.
ExplorerSettings explorerSettings;
ExplorerRuntime explorerRuntime;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Gives each test a visible window of kWidth x kHeight and freshly reset globals. The target
// functions are passed no size; the tests set it in explorerSettings through SetSize before they
// create or resize a target.
class GdiTargetTest : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "GdiTargetTestWindow";
        RegisterClassExA(&windowClass);
        // A popup has no frame, so its client area is exactly the window.
        window_ = CreateWindowExA(WS_EX_TOPMOST, "GdiTargetTestWindow", "gdi", WS_POPUP | WS_VISIBLE,
                                  0, 0, kWidth, kHeight, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_NE(window_, nullptr);
        // Handles the messages that creating the window has queued before a test draws into it.
        Pump();
        // The globals outlive a test, so a size or target left by the previous one has to be
        // cleared.
        explorerSettings = {};
        explorerSettings.engine = RenderEngine::Gdi;
        SetSize(kWidth, kHeight);
        explorerRuntime = {};
        // Must follow the reset above, which would wipe it.
        explorerRuntime.mainWindow = window_;
    }

    void TearDown() override {
        DestroyWindow(window_);
        // A class can be unregistered only once its windows are gone, hence after DestroyWindow.
        UnregisterClassA("GdiTargetTestWindow", GetModuleHandleA(nullptr));
    }

    // Empties the message queue and returns; unlike a GetMessage loop it does not wait for more.
    static void Pump() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }

    static void SetSize(int width, int height) {
        explorerSettings.width = static_cast<std::uint16_t>(width);
        explorerSettings.height = static_cast<std::uint16_t>(height);
    }

    // A RenderTarget is the number of a memory device context, so its bitmap is whichever one is
    // selected there. The bitmap still belongs to the target, and callers must not delete it.
    static HBITMAP BitmapOf(RenderTarget target) {
        return static_cast<HBITMAP>(GetCurrentObject(reinterpret_cast<HDC>(target), OBJ_BITMAP));
    }

    static BITMAP DescribeBitmap(RenderTarget target) {
        BITMAP bitmap = {};
        GetObjectA(BitmapOf(target), sizeof bitmap, &bitmap);
        return bitmap;
    }

    // The colour words of the target's bitmap, read back bottom row first like an image buffer.
    static std::vector<std::uint32_t> ReadBack(RenderTarget target) {
        // Sized from explorerSettings rather than from the bitmap, so the settings must match the
        // target when this is called.
        std::vector<std::uint32_t> words(static_cast<std::size_t>(explorerSettings.width) *
                                         explorerSettings.height);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = explorerSettings.width;
        // A positive height asks for bottom-up rows, the order in which Upload hands them over. At
        // 32 bits a pixel the rows have no padding, so width times height words are enough.
        info.bmiHeader.biHeight = explorerSettings.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC dc = reinterpret_cast<HDC>(target);
        HBITMAP bitmap = BitmapOf(target);
        // GetDIBits wants the bitmap not selected into a device context.
        HBITMAP standIn = CreateBitmap(1, 1, 1, 1, nullptr);
        // A monochrome bitmap can be selected into any memory context, whatever the display
        // format.
        SelectObject(dc, standIn);
        GetDIBits(dc, bitmap, 0, explorerSettings.height, words.data(), &info, DIB_RGB_COLORS);
        SelectObject(dc, bitmap);
        DeleteObject(standIn);
        // The top byte of a 32-bit BI_RGB pixel carries no colour and may hold anything, so it is
        // cleared before comparing.
        for (std::uint32_t& word : words) word &= 0x00FFFFFFu;
        return words;
    }

    // The colour of a client pixel on screen, as 0x00RRGGBB.
    std::uint32_t ScreenPixel(int x, int y) const {
        HDC dc = GetDC(window_);
        COLORREF colour = GetPixel(dc, x, y);
        ReleaseDC(window_, dc);
        // A COLORREF has red in its lowest byte, so red and blue trade places here. Where GetPixel
        // fails, its CLR_INVALID comes out as 0xFFFFFF.
        return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    }

    // Gives every pixel its own colour, so a flip, shift or swapped channel shows up. At the
    // default size red reaches 47 * 5 = 235 and green 63 * 3 = 189, so neither spills out of its
    // byte. Row 30, column 17 is 0x963340.
    static std::vector<std::uint32_t> Pattern(int width, int height) {
        std::vector<std::uint32_t> words(static_cast<std::size_t>(width) * height);
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                words[static_cast<std::size_t>(row) * width + column] =
                    (static_cast<std::uint32_t>(row * 5) << 16) |
                    (static_cast<std::uint32_t>(column * 3) << 8) | 0x40u;
            }
        }
        return words;
    }

    // GdiUploadImage is not told the target, so it is made the current one first. It stays current
    // afterwards, which the calls to GdiPresentImage in these tests build on.
    static void Upload(RenderTarget target, std::vector<std::uint32_t>& words) {
        explorerRuntime.currentTarget = target;
        GdiUploadImage({words.data(), explorerSettings.width, explorerSettings.height});
    }

    HWND window_ = nullptr;
};

// A new memory context starts with a 1-bit bitmap, and a bitmap made compatible with that context
// would be 1-bit too. The format is therefore compared with that of the window's own context.
TEST_F(GdiTargetTest, ABitmapOfTheDisplayFormatAndTheCurrentSize) {
    RenderTarget target = GdiCreateRenderTarget(window_);
    ASSERT_NE(target, 0u);
    EXPECT_EQ(GetObjectType(reinterpret_cast<HDC>(target)), static_cast<DWORD>(OBJ_MEMDC));
    BITMAP bitmap = DescribeBitmap(target);
    HDC screen = GetDC(window_);
    // Bits per pixel times planes gives the full depth, on the display side and the bitmap side
    // alike.
    int displayBits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(window_, screen);
    EXPECT_EQ(bitmap.bmWidth, kWidth);
    EXPECT_EQ(bitmap.bmHeight, kHeight);
    EXPECT_EQ(bitmap.bmBitsPixel * bitmap.bmPlanes, displayBits);
    EXPECT_GT(displayBits, 1) << "not the memory context's monochrome format";
    GdiDestroyRenderTarget(target);
}

TEST_F(GdiTargetTest, UploadKeepsBufferRowZeroAtTheBottom) {
    RenderTarget target = GdiCreateRenderTarget(window_);
    std::vector<std::uint32_t> words = Pattern(kWidth, kHeight);
    Upload(target, words);
    EXPECT_EQ(ReadBack(target), words);

    GdiPresentImage(window_);
    struct Case {
        int column;
        int row;  // of the buffer, 0 at the bottom
    };
    // The corners reveal a flip along either axis, and the last case checks an inner pixel. Client
    // rows count from the top, so buffer row 30 is expected at y = 48 - 1 - 30 = 17.
    const Case cases[] = {{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}, {17, 30}};
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenPixel(c.column, kHeight - 1 - c.row),
                  words[static_cast<std::size_t>(c.row) * kWidth + c.column])
            << "column " << c.column << ", row " << c.row;
    }
    GdiDestroyRenderTarget(target);
}

TEST_F(GdiTargetTest, EachBitmapGoesWithItsTargetOrItsReplacement) {
    RenderTarget target = GdiCreateRenderTarget(window_);
    HDC scratch = CreateCompatibleDC(nullptr);
    // The bitmap a fresh memory context starts with is a shared stock object, so its handle stays
    // valid after the scratch context is deleted.
    HGDIOBJ stockBitmap = GetCurrentObject(scratch, OBJ_BITMAP);
    DeleteDC(scratch);

    std::vector<HBITMAP> replaced;
    const int sizes[][2] = {{100, 80}, {0, 0}, {0, 30}, {33, 21}, {kWidth, kHeight}};
    for (const auto& size : sizes) {
        // Noted before the resize, because afterwards the target holds the new bitmap.
        replaced.push_back(BitmapOf(target));
        SetSize(size[0], size[1]);
        GdiSizeRenderTarget(window_, target);
        BITMAP bitmap = DescribeBitmap(target);
        // The platform answers a zero width or height with a 1 x 1 bitmap.
        EXPECT_EQ(bitmap.bmWidth, size[0] == 0 || size[1] == 0 ? 1 : size[0]);
        EXPECT_EQ(bitmap.bmHeight, size[0] == 0 || size[1] == 0 ? 1 : size[1]);
    }
    for (HBITMAP old : replaced) {
        // At a zero size the target may hold the stock bitmap itself, which has to outlive every
        // target.
        if (old == stockBitmap) continue;
        EXPECT_EQ(GetObjectType(old), 0u) << "a replaced bitmap outlived its replacement";
    }
    // The bitmap has to be asked for while the target exists; once it is destroyed, no context is
    // left to query.
    HBITMAP last = BitmapOf(target);
    GdiDestroyRenderTarget(target);
    EXPECT_EQ(GetObjectType(reinterpret_cast<HDC>(target)), 0u);
    EXPECT_EQ(GetObjectType(last), 0u) << "the bitmap outlived its target";
    EXPECT_EQ(GetObjectType(stockBitmap), static_cast<DWORD>(OBJ_BITMAP))
        << "a memory context's initial bitmap must survive";
}

// Presents a picture, shrinks the target to nothing, then uploads and presents again. The first
// picture must stay on screen, and the target must work again at its full size.
TEST_F(GdiTargetTest, AZeroSizeUploadsAndCopiesNothing) {
    RenderTarget target = GdiCreateRenderTarget(window_);
    std::vector<std::uint32_t> words = Pattern(kWidth, kHeight);
    Upload(target, words);
    GdiPresentImage(window_);
    SetSize(0, 0);
    GdiSizeRenderTarget(window_, target);
    std::vector<std::uint32_t> none;
    Upload(target, none);
    GdiPresentImage(window_);
    // The same inner pixel as in the upload test: buffer word 30 * 64 + 17 = 1937, shown at (17,
    // 17).
    EXPECT_EQ(ScreenPixel(17, kHeight - 1 - 30), words[30 * kWidth + 17]);

    SetSize(kWidth, kHeight);
    GdiSizeRenderTarget(window_, target);
    Upload(target, words);
    EXPECT_EQ(ReadBack(target), words);
    GdiDestroyRenderTarget(target);
}

// 0 stands for no target. Nothing is compared; the test passes if both calls return.
TEST_F(GdiTargetTest, DestroyingNoTargetDoesNothing) {
    GdiDestroyRenderTarget(0);
    GdiSizeRenderTarget(window_, 0);
}

// Solid pictures in two targets composed into the back buffer: the later rectangle covers the
// earlier one, and what neither covers keeps the previous frame.
TEST_F(GdiTargetTest, TransitionFramesComposeOffScreen) {
    std::vector<std::uint32_t> red(kWidth * kHeight, 0xFF0000u);
    std::vector<std::uint32_t> green(kWidth * kHeight, 0x00FF00u);
    RenderTarget oldPicture = GdiCreateRenderTarget(window_);
    Upload(oldPicture, red);
    RenderTarget newPicture = GdiCreateRenderTarget(window_);
    Upload(newPicture, green);
    RenderTarget backBuffer = GdiCreateRenderTarget(window_);
    std::vector<std::uint32_t> blue(kWidth * kHeight, 0x0000FFu);
    // Blue appears in neither picture, so any part of the back buffer the first frame failed to
    // cover would show.
    Upload(backBuffer, blue);

    HDC windowDc = GetDC(window_);
    // Reaches from (-64, -48) to (128, 96), well past the 64 x 48 buffer on every side, so the old
    // picture has to be clipped and still fill all of it.
    GdiDrawTargetRect({-kWidth, -kHeight, 3 * kWidth, 3 * kHeight, oldPicture}, backBuffer);
    // Covers columns 16 to 47 and rows 12 to 35, so (30, 20) turns green while (2, 2) stays red.
    GdiDrawTargetRect({16, 12, 32, 24, newPicture}, backBuffer);
    GdiEndTransitionFrame(windowDc, backBuffer);
    EXPECT_EQ(ScreenPixel(2, 2), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(30, 20), 0x00FF00u);

    // A frame whose rectangles leave the right half uncovered shows the previous frame there.
    GdiDrawTargetRect({0, 0, 16, kHeight, newPicture}, backBuffer);
    GdiDrawTargetRect({16, 0, 16, kHeight, oldPicture}, backBuffer);
    GdiEndTransitionFrame(windowDc, backBuffer);
    ReleaseDC(window_, windowDc);
    EXPECT_EQ(ScreenPixel(8, 40), 0x00FF00u);
    EXPECT_EQ(ScreenPixel(20, 40), 0xFF0000u);
    // Columns from 32 on were not drawn in the second frame. (40, 20) lies in the first frame's
    // green rectangle and (60, 2) in the red around it.
    EXPECT_EQ(ScreenPixel(40, 20), 0x00FF00u);
    EXPECT_EQ(ScreenPixel(60, 2), 0xFF0000u);

    GdiDestroyRenderTarget(backBuffer);
    GdiDestroyRenderTarget(newPicture);
    GdiDestroyRenderTarget(oldPicture);
}

// Runs 20 rounds of resize, transition and handover to a new target, noting each handle that
// should die on the way. One target lives on from round to round.
TEST_F(GdiTargetTest, RepeatedResizesAndTransitionsLeaveNoObjectBehind) {
    RenderTarget current = GdiCreateRenderTarget(window_);
    // Counted with one target alive. The final count is taken in the same state, which is why the
    // last target is destroyed only after it.
    DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    std::vector<HGDIOBJ> gone;
    for (int round = 0; round < 20; ++round) {
        // Runs from 64 x 48 to 45 x 67, so from the second round on each resize really changes the
        // size.
        SetSize(kWidth - round, kHeight + round);
        gone.push_back(BitmapOf(current));
        GdiSizeRenderTarget(window_, current);
        RenderTarget next = GdiCreateRenderTarget(window_);
        RenderTarget backBuffer = GdiCreateRenderTarget(window_);
        HDC windowDc = GetDC(window_);
        GdiDrawTargetRect({0, 0, kWidth, kHeight, current}, backBuffer);
        GdiDrawTargetRect({4, 4, 8, 8, next}, backBuffer);
        GdiEndTransitionFrame(windowDc, backBuffer);
        ReleaseDC(window_, windowDc);
        // The bitmap and the context are noted separately and before the destroy call, since
        // either could be left behind without the other.
        gone.push_back(BitmapOf(backBuffer));
        gone.push_back(reinterpret_cast<HGDIOBJ>(backBuffer));
        GdiDestroyRenderTarget(backBuffer);
        gone.push_back(BitmapOf(current));
        gone.push_back(reinterpret_cast<HGDIOBJ>(current));
        GdiDestroyRenderTarget(current);
        current = next;
    }
    // Five handles a round make 100 in all, and GetObjectType answers 0 for each one that was
    // deleted.
    for (HGDIOBJ object : gone) EXPECT_EQ(GetObjectType(object), 0u);
    // Wine answers this count with 0 (not implemented), so there the handle checks above decide.
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before);
    GdiDestroyRenderTarget(current);
}

}  // namespace

}  // namespace quorrals

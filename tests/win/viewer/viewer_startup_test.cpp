// The real QuorralsPixelShader.exe as a child process in a folder of the test's making: the
// message boxes of a failed start-up (read and dismissed here), the exit codes, and the resources.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "viewer/render/failure_texts.h"
#include "viewer_test_support.h"

namespace quorrals {

namespace {

// Covers one whole run of the child, its message boxes included.
constexpr DWORD kTimeoutMs = 30000;

struct MessageBoxSeen {
    std::string caption;
    std::string text;
};

// What one run of the viewer showed. If the child could not be started, exitCode stays 0 as after
// a good run; finished and the recorded test failure tell the two apart.
struct ChildRun {
    bool finished = false;
    DWORD exitCode = 0;
    bool sawViewerWindow = false;
    std::vector<MessageBoxSeen> boxes;
};

std::string ViewerPath() { return ProgramDirectory() + "\\QuorralsPixelShader.exe"; }

// A fresh folder under the temporary directory, removed with its files at the end of the test.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* name) {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The process id keeps test programs running side by side apart, the name keeps the
        // folders of one program apart.
        path = std::string(temp) + "quorrals-viewer-" + std::to_string(GetCurrentProcessId()) + "-" + name;
        CreateDirectoryA(path.c_str(), nullptr);
    }
    // RemoveDirectoryA takes only an empty folder, so the files go first. The shader is deleted by
    // its path because a test may have copied it in without WriteFile, which leaves it out of
    // written_; if it is listed there too, the second delete just finds nothing.
    ~ScratchFolder() {
        DeleteFileA(ShaderPath().c_str());
        for (const std::string& file : written_) DeleteFileA(file.c_str());
        RemoveDirectoryA(path.c_str());
    }
    std::string ShaderPath() const { return path + "\\" + kShaderFileName; }
    void WriteShader(const std::string& text) { WriteFile(kShaderFileName, text); }
    // Inside the class this name hides the Windows function, which therefore needs the leading ::
    // in the call below.
    void WriteFile(const std::string& name, const std::string& text) {
        std::string file = path + "\\" + name;
        HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD done = 0;
        ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
        CloseHandle(handle);
        written_.push_back(file);
    }

    std::string path;

private:
    std::vector<std::string> written_;
};

// Carries the process id into the EnumWindows callback and the matching windows out of it, through
// the callback's one LPARAM.
struct WindowSearch {
    DWORD processId;
    std::vector<HWND> windows;
};

std::vector<HWND> VisibleWindowsOf(DWORD processId) {
    WindowSearch search{processId, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<WindowSearch*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            // Child processes have no handle list of their own to ask for, so each top-level
            // window is matched by the process that owns it; hidden ones are left out.
            if (owner == s->processId && IsWindowVisible(window)) s->windows.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Runs the viewer in the folder; reads and confirms every message box it shows, and closes its
// main window once it appears when closeWindow is set.
ChildRun RunViewerIn(const std::string& folder, bool closeWindow) {
    ChildRun run;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string path = ViewerPath();
    // The folder becomes the child's current directory, which is where the viewer looks for its
    // shader, while the program itself is started from its full path.
    if (!CreateProcessA(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
        ADD_FAILURE() << "cannot start " << path;
        return run;
    }
    // A window stays visible for a while after its message is posted and can turn up in several
    // passes; without this set one box would be recorded more than once.
    std::set<HWND> handled;
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is
    // 0x20, or 32 ms.
    while (GetTickCount() - start < kTimeoutMs) {
        // The wait also paces the loop: a pass over the windows follows about every 20 ms until
        // the child ends.
        if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
            run.finished = true;
            break;
        }
        for (HWND window : VisibleWindowsOf(process.dwProcessId)) {
            if (handled.count(window)) continue;
            std::string windowClass = ClassOf(window);
            if (windowClass == "#32770") {
                char caption[256] = {};
                char text[4096] = {};
                GetWindowTextA(window, caption, sizeof caption);
                GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
                run.boxes.push_back({caption, text});
                // Posted, so that this loop does not wait for the other process to close its box.
                PostMessageA(window, WM_COMMAND, IDOK, 0);
                handled.insert(window);
            } else if (windowClass == kViewerClassName) {
                run.sawViewerWindow = true;
                if (closeWindow) PostMessageA(window, WM_CLOSE, 0, 0);
                handled.insert(window);
            }
        }
    }
    if (!run.finished) {
        ADD_FAILURE() << "the viewer did not end";
        TerminateProcess(process.hProcess, 99);
        // Termination is only requested by the call above; reading the exit code before the
        // process has ended could give STILL_ACTIVE.
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

// The folder stays empty, so the start-up stops at the shader file with a single box and no
// window.
TEST(ViewerStartup, MissingShaderFile) {
    ScratchFolder folder("missing");
    ChildRun run = RunViewerIn(folder.path, false);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_FALSE(run.sawViewerWindow);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, kStartupErrorCaption);
    EXPECT_EQ(run.boxes[0].text, FailureText(ViewerFailure::ShaderFile));
    // The literal pins the wording itself; the line above would still hold if the shared text
    // changed.
    EXPECT_EQ(run.boxes[0].text, "Cannot find pixel shader file");
}

// A shader that is found but does not assemble gives two boxes: first the details from the
// assembler, then the general start-up failure.
TEST(ViewerStartup, MalformedShaderFile) {
    ScratchFolder folder("malformed");
    folder.WriteShader("ps_2_x\nmov r0, nowhere\n");
    ChildRun run = RunViewerIn(folder.path, false);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_FALSE(run.sawViewerWindow);
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(run.boxes[0].caption, kShaderErrorCaption);
    EXPECT_FALSE(run.boxes[0].text.empty());  // the assembler's own words
    EXPECT_EQ(run.boxes[1].caption, kStartupErrorCaption);
    EXPECT_EQ(run.boxes[1].text, "Cannot create pixel shader");
}

// If the file cannot be opened the first read fails and the text stays empty, so a caller that
// depends on the contents has to check for that.
std::string ShippedShaderText() {
    std::string text;
    HANDLE file = CreateFileA((ProgramDirectory() + "\\" + kShaderFileName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(file);
    return text;
}

// Files that the assembler's preprocessor would expand without end, growing until memory runs out,
// end like a malformed file, with a box that says what was wrong.
TEST(ViewerStartup, EndlessShaderFilesAreRefused) {
    const std::string shader = ShippedShaderText();
    ASSERT_FALSE(shader.empty());
    const std::string self = "#include \"QuorralPixelShader.ps\"\n";
    // One folder's contents and a piece of the first box's text that must appear; a piece is
    // enough, as the assembler's message may hold more around it.
    struct Case {
        const char* name;
        std::string shaderFile;
        std::vector<std::pair<std::string, std::string>> otherFiles;
        const char* boxSays;
    };
    const Case cases[] = {
        {"self", self + shader, {}, "does a file include itself?"},
        {"self-twice", self + self + shader, {}, "does a file include itself?"},
        {"mutual", "#include \"other.inc\"\n" + shader, {{"other.inc", self}}, "does a file include itself?"},
        {"macro", "#define A A\nps_2_x\nmov oC0, A\n", {}, "QuorralPixelShader.ps(3): the macro A expands"},
        {"macros", "#define A B\n#define B A\nps_2_x\nmov r0, A\nmov oC0, r0\n", {}, "(4): the macro A"},
        {"included-macros", "#include \"macros.inc\"\n" + shader,
         {{"macros.inc", "#define f(x) g(x)\n#define g(x) f(x)\nmov r0, f(c0)\n"}},
         "macros.inc(3): the macro f expands"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder(c.name);
        folder.WriteShader(c.shaderFile);
        for (const auto& [name, text] : c.otherFiles) folder.WriteFile(name, text);
        // Closing is asked for although no window is expected: a shader accepted by mistake then
        // fails the checks at once and does not use up the time limit.
        ChildRun run = RunViewerIn(folder.path, true);
        EXPECT_EQ(run.exitCode, 1u) << c.name;
        EXPECT_FALSE(run.sawViewerWindow) << c.name;
        // An ASSERT would end the test at the first bad case; this goes on with the next one and
        // keeps the indices below within range.
        if (run.boxes.size() != 2u) {
            ADD_FAILURE() << c.name << ": " << run.boxes.size() << " message boxes";
            continue;
        }
        EXPECT_EQ(run.boxes[0].caption, kShaderErrorCaption) << c.name;
        EXPECT_NE(run.boxes[0].text.find(c.boxSays), std::string::npos) << c.name << ": " << run.boxes[0].text;
        EXPECT_EQ(run.boxes[1].caption, kStartupErrorCaption) << c.name;
        EXPECT_EQ(run.boxes[1].text, "Cannot create pixel shader") << c.name;
    }
}

// Includes that end assemble as if they were one file: a chain of twenty, and a file that
// includes itself once behind a guard.
TEST(ViewerStartup, IncludesThatEndAssemble) {
    const std::string shader = ShippedShaderText();
    ScratchFolder chain("chain");
    const int depth = 20;
    chain.WriteShader("#include \"part1.inc\"\n");
    // part1 to part19 hold nothing but the include of the next one, and part20 holds the real
    // shader, so the text appears only at the bottom of the chain.
    for (int i = 1; i < depth; ++i) {
        chain.WriteFile("part" + std::to_string(i) + ".inc", "#include \"part" + std::to_string(i + 1) + ".inc\"\n");
    }
    chain.WriteFile("part" + std::to_string(depth) + ".inc", shader);
    ScratchFolder guarded("guarded");
    // On the first pass ONCE is undefined, so the file defines it and includes itself; the inner
    // pass takes the #else branch with the shader. Back in the outer pass that branch is skipped,
    // so the shader's text comes out exactly once.
    guarded.WriteShader("#ifndef ONCE\n#define ONCE\n#include \"QuorralPixelShader.ps\"\n#else\n" + shader + "#endif\n");
    for (const ScratchFolder* folder : {&chain, &guarded}) {
        ChildRun run = RunViewerIn(folder->path, true);
        EXPECT_TRUE(run.sawViewerWindow) << folder->path;
        // The streamed front() is evaluated only when the expectation fails, and then there is at
        // least one box.
        EXPECT_TRUE(run.boxes.empty()) << run.boxes.front().caption << ": " << run.boxes.front().text;
        EXPECT_EQ(run.exitCode, 0u) << folder->path;
    }
}

TEST(ViewerStartup, RunsAndEndsWithCodeZero) {
    ScratchFolder folder("good");
    // The file is copied in its shipped form, and its path is the one the folder's destructor
    // deletes.
    ASSERT_TRUE(CopyFileA((ProgramDirectory() + "\\" + kShaderFileName).c_str(), folder.ShaderPath().c_str(), FALSE));
    ChildRun run = RunViewerIn(folder.path, true);
    EXPECT_TRUE(run.sawViewerWindow);
    EXPECT_TRUE(run.boxes.empty()) << run.boxes.front().caption << ": " << run.boxes.front().text;
    EXPECT_EQ(run.exitCode, 0u);
}

TEST(ViewerStartup, VersionAndIconResources) {
    std::string path = ViewerPath();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root block is the fixed version record. The pointer leads into info, which must stay
    // alive while it is read.
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major number and the low word the minor one: 0 and 4.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00000004u);  // 0.4
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);  // .0.0

    // Mapped as data, the program's resources can be searched without running any of its code.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(FindResourceA(module, "MAIN_ICON", MAKEINTRESOURCEA(14)), nullptr);  // RT_GROUP_ICON
    FreeLibrary(module);
}

}  // namespace

}  // namespace quorrals

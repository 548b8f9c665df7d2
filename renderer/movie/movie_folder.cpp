/*
 * Keeps a movie's folder consistent from one run to the next through two small text records, one
 * of the movie and one of its encoding. PrepareMovieFolder locks the folder, clears leftovers and
 * settles whether the stored movie is the requested one. MovieIsFinished then trusts a video only
 * if its encoding record matches and the file passes its check, and FinishMovieFolder writes that
 * record once the video exists. Problems come back as text, with an empty string for success.
 */
#include "renderer/movie/movie_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "renderer/movie/movie_run.h"
#include "platform/mp4_check.h"

namespace quorrals {

namespace fs = std::filesystem;

namespace {

// In C++20 u8string yields char8_t, which std::string does not accept directly, so the bytes are
// copied over.
std::string Utf8(const fs::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsFrameName(const std::string& name) { return StartsWith(name, "frame-") && EndsWith(name, ".png"); }

// Removes the entries of the folder that `remove` picks; the problem, or empty.
template <class Pick>
std::string RemoveEntries(const fs::path& folder, Pick remove) {
    std::error_code error;
    // Names are gathered first and removed afterwards, because a directory iterator need not cope
    // with entries vanishing under it. The first error ends the removal.
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (remove(Utf8(it->path().filename()))) doomed.push_back(it->path());
    }
    for (const fs::path& path : doomed) {
        if (!error) fs::remove(path, error);
    }
    return error ? "cannot clear the folder '" + Utf8(folder) + "': " + error.message() : "";
}

std::string ReadRecord(const fs::path& path, bool& exists) {
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A small text file of the folder's, whole or not at all.
std::string WriteText(const fs::path& folder, const char* name, const std::string& text) {
    const fs::path temporary = folder / (std::string(name) + ".tmp");
    const fs::path path = folder / name;
    {
        // The inner block closes the stream before the rename, since Windows may refuse to rename
        // an open file. The flush brings write errors out before the check.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) return "cannot write '" + Utf8(path) + "'";
    }
    std::error_code error;
    // The rename replaces an earlier record in one go, so a run killed before it leaves the old
    // text untouched.
    fs::rename(temporary, path, error);
    return error ? "cannot write '" + Utf8(path) + "': " + error.message() : "";
}

}  // namespace

bool IsMovieTemporaryName(const std::string& name) {
    return (StartsWith(name, "frame-") && EndsWith(name, ".tmp")) || StartsWith(name, std::string(kMovieVideoName) + ".part") ||
           name == std::string(kMovieRecordName) + ".tmp" || name == std::string(kVideoRecordName) + ".tmp";
}

std::string PrepareMovieFolder(const std::string& folderName, const MovieRecord& record, bool startOver,
                               FolderLock& lock) {
    const fs::path folder = fs::u8path(folderName);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) {
        return "cannot make the folder '" + folderName + "': " +
               (error ? error.message() : std::string("a file of that name is in the way"));
    }
    if (std::string problem = lock.Take(folderName); !problem.empty()) return problem;
    // Only the run that holds the lock may clear what runs before it left.
    if (std::string problem = RemoveEntries(folder, IsMovieTemporaryName); !problem.empty()) return problem;
    bool recorded = false;
    const std::string stored = ReadRecord(folder / kMovieRecordName, recorded);
    // A missing record counts as no difference, so such a folder is accepted and gets its record
    // below.
    const std::string difference = recorded ? MovieRecordDifference(stored, record) : "";
    if (!difference.empty() && !startOver) {
        return "the folder '" + folderName + "' holds another movie (" + difference +
               "); give --start-over to make this one there instead";
    }
    if (startOver) {
        const std::string problem = RemoveEntries(folder, [](const std::string& name) {
            // The encoding record goes too; left behind, it could later vouch for a video of the
            // new movie that it does not describe.
            return IsFrameName(name) || name == kMovieVideoName || name == kMovieRecordName || name == kVideoRecordName;
        });
        if (!problem.empty()) return problem;
    }
    // The record is left alone only when it matched and was kept; it is written when there was
    // none or when starting over removed it.
    return recorded && difference.empty() && !startOver ? "" : WriteText(folder, kMovieRecordName, MovieRecordText(record));
}

std::string VideoRecordText(double framesPerSecond, int crf) {
    char text[64];
    // 17 significant digits tell any two doubles apart, which the exact text comparison in
    // MovieIsFinished relies on. A rate of 25 with crf 18 gives "fps 25" and "crf 18".
    std::snprintf(text, sizeof text, "fps %.17g\ncrf %d\n", framesPerSecond, crf);
    return text;
}

bool MovieIsFinished(const std::string& folderName, std::uint32_t frames, double framesPerSecond, int crf) {
    const fs::path folder = fs::u8path(folderName);
    bool recorded = false;
    const std::string stored = ReadRecord(folder / kVideoRecordName, recorded);
    return recorded && stored == VideoRecordText(framesPerSecond, crf) &&
           Mp4VideoProblem(Utf8(folder / kMovieVideoName), frames).empty();
}

std::string FinishMovieFolder(const std::string& folderName, double framesPerSecond, int crf, bool dropFrames) {
    const fs::path folder = fs::u8path(folderName);
    // Recorded before the frames go: a run stopped in between leaves surplus frames, not a video
    // without its record and with no frames to remake it from.
    if (std::string problem = WriteText(folder, kVideoRecordName, VideoRecordText(framesPerSecond, crf)); !problem.empty()) {
        return problem;
    }
    return dropFrames ? RemoveEntries(folder, IsFrameName) : "";
}

}  // namespace quorrals

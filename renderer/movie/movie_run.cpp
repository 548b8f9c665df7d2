/*
 * Walks the frame numbers once in ascending order, keeps the owned files that are usable, has the
 * other owned ones rendered, and then hands the whole list of paths to the encoder. A problem with
 * the folder or a frame ends the run at once, with its text in the outcome beside the counts
 * reached so far.
 */
#include "renderer/movie/movie_run.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "renderer/movie/zoom_movie.h"

namespace quorrals {

namespace fs = std::filesystem;

MovieOutcome RunZoomMovie(const MovieRequest& request, const FrameOwner& owns, const FrameRenderer& render,
                          const FrameProgress& progress, const VideoEncodeFunction& encode) {
    MovieOutcome outcome;
    const fs::path folder = fs::u8path(request.folder);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) {
        outcome.problem = "cannot make the folder '" + request.folder + "': " +
                          (error ? error.message() : std::string("a file of that name is in the way"));
        return outcome;
    }
    std::vector<std::string> paths;
    for (std::uint32_t n = 0; n < request.frames; ++n) {
        const fs::path path = folder / MovieFrameName(n);
        // Listed before the ownership test, because the encoder takes the complete sequence;
        // frames of other processes are neither checked nor counted here.
        paths.push_back(path.string());
        if (!owns(n)) continue;
        std::string damage;
        if (fs::exists(path, error) && request.checkFrame) damage = request.checkFrame(path.string());
        // Something at the path that is not a regular file, such as a directory, also goes to the
        // renderer.
        if (fs::is_regular_file(path, error) && damage.empty()) {
            ++outcome.reused;
        } else {
            if (!damage.empty()) {
                outcome.notes.push_back(MovieFrameName(n) + " from an earlier run is made again: " + damage);
            }
            outcome.problem = render(n, path.string());
            if (!outcome.problem.empty()) return outcome;
            ++outcome.rendered;
        }
        progress(n + 1);
    }
    if (!encode) return outcome;
    outcome.problem = encode(paths, request.framesPerSecond, (folder / kMovieVideoName).string());
    outcome.encoded = outcome.problem.empty();
    return outcome;
}

}  // namespace quorrals

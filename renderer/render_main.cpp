// quorrals-render: the explorer's picture of any view and size as a BMP or PNG file, a zoom movie,
// or the configuration window's read-out of one pixel, made by this process alone.
#include <cstdio>
#include <new>

#include "renderer/render_options.h"
#include "renderer/render_program.h"


int main(int argc, char** argv) {
    using namespace quorrals;
    // Whatever could not be allocated, the temporary file is gone by the time this returns.
    try {
        return RunRenderProgram(argc, argv, RenderDistribution());
    } catch (const std::bad_alloc&) {
        std::fputs("quorrals-render: not enough memory\n", stderr);
        return kExitFailure;
    }
}

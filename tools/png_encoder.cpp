// The PNG encoder of stb_image_write, compiled once. Its allocation checks are assertions, and a
// failed one would carry on with a null buffer; here it ends the program before any file exists.
#include <cstdio>
#include <cstdlib>

#include "tools/png_encoder.h"
#include "tools/render_options.h"

namespace {

[[noreturn]] void StopOnEncoderFailure() {
    std::fputs("quorrals-render: out of memory while encoding the PNG picture\n", stderr);
    std::_Exit(kExitFailure);
}

}  // namespace

#define STBIW_ASSERT(condition) ((condition) ? (void)0 : StopOnEncoderFailure())
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

unsigned char* EncodePngRgb(const unsigned char* rgb, int width, int height, int* length) {
    return stbi_write_png_to_mem(rgb, width * 3, width, height, 3, length);
}

// The Windows renderer writes the frames only; its users encode them with a tool of their choice.
#include "platform/video_encoder.h"

namespace quorrals {

bool VideoEncoderAvailable() { return false; }

std::string EncodeVideo(const std::vector<std::string>&, double, const std::string& output, int, const EncoderTimeouts&) {
    return "cannot write '" + output + "': this build encodes no video";
}

}  // namespace quorrals

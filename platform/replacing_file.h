// A file that takes the place of another only once it is complete: the bytes go to a temporary file
// in the same folder, which is renamed over the target at the end. Until then an interrupt (SIGINT,
// SIGTERM, SIGHUP; Ctrl+C or a closed console on Windows) removes the temporary file before the
// program ends, and a failure removes it too, so the target is always either the old file or the
// whole new one. Names are UTF-8, on Windows too.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "picture/byte_sink.h"

namespace quorrals {

class ReplacingFile : public ByteSink {
public:
    ReplacingFile();
    // Removes the temporary file unless Commit put it in place.
    ~ReplacingFile() override;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file for `path`. The problem ("cannot write 'PATH': REASON"), or empty.
    std::string Create(const std::string& path);

    // Every write is checked; after a failure later writes fail at once.
    bool Write(std::span<const std::uint8_t> bytes) override;

    // The problem of the first failed write, or empty.
    std::string WriteProblem() const;

    // Flushes and closes the file, then renames it over the target, which keeps the permission bits
    // of a file it replaces where the platform has them. The problem, or empty.
    std::string Commit();

    struct Platform;

private:
    std::unique_ptr<Platform> platform;
};

}  // namespace quorrals

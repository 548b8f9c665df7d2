// Names and titles of the explorer's main window.
#pragma once

namespace quorrals {

inline constexpr char kMainWindowClass[] = "Quorral";
inline constexpr char kMainWindowTitle[] = "Quorral";
inline constexpr char kComputingTitle[] = "Quorral [Computing Level]";

}  // namespace quorrals

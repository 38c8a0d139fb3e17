/*
 * Decides from environment variables alone, without connecting to anything, whether a window
 * system can be expected.
 */
#include "app/Display.h"

namespace tarnwick {

bool DisplayAvailable(const std::function<std::string(const char*)>& variable)
{
    const bool x11 = !variable("DISPLAY").empty();
    const bool wayland = !variable("WAYLAND_DISPLAY").empty();
    const std::string platform = variable("QT_QPA_PLATFORM");
    if (platform.empty()) return x11 || wayland;
    if (platform.starts_with("xcb")) return x11;
    // A list such as "wayland;xcb" also passes with only DISPLAY set, through its xcb entry.
    if (platform.starts_with("wayland")) return wayland || (platform.find("xcb") != std::string::npos && x11);
    return true;
}

} // namespace tarnwick

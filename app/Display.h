#pragma once
// Whether the desktop program can open a window at all.
#include <functional>
#include <string>

namespace tarnwick {

inline constexpr const char* kNoDisplayMessage =
    "tarnwick: no display found; run it on a desktop, or use tarnwick-cli for the command line";
inline constexpr const char* kDissociationNoDisplayMessage =
    "tarnwick-dissociation: no display found; run it on a desktop, or use tarnwick-cli dissociation for the "
    "command line";
inline constexpr const char* kBatteryNoDisplayMessage =
    "tarnwick-battery: no display found; run it on a desktop, or use tarnwick-cli battery for the command line";
inline constexpr const char* kCovariatesNoDisplayMessage =
    "tarnwick-covariates: no display found; run it on a desktop, or use tarnwick-cli covariates for the command "
    "line";
inline constexpr const char* kPowerNoDisplayMessage =
    "tarnwick-power: no display found; run it on a desktop, or use tarnwick-cli power-deficit for the command line";

// True when the environment names a window system: QT_QPA_PLATFORM (xcb needs DISPLAY,
// wayland needs WAYLAND_DISPLAY, any other platform is taken on trust), else DISPLAY or
// WAYLAND_DISPLAY. `variable` returns a variable's value, empty when unset.
bool DisplayAvailable(const std::function<std::string(const char*)>& variable);

} // namespace tarnwick

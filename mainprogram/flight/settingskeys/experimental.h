#pragma once
// Keys of the settings section "Experimental".

namespace SettingsKeys::Experimental {

inline constexpr char Section[] = "Experimental";

// The number of turnpoints last chosen for the best-N-turnpoints command.
inline constexpr char nTurnpoints[] = "nTurnpoints";

} // namespace SettingsKeys::Experimental

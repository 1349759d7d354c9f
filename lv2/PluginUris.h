#pragma once

namespace trv::lv2 {

// The plug-ins' and the UI's URIs, in the maker's own namespace.
inline constexpr char kStereoUri[] = "urn:zelvane-audio:torvex:stereo";
inline constexpr char kMonoUri[] = "urn:zelvane-audio:torvex:mono";
inline constexpr char kUiUri[] = "urn:zelvane-audio:torvex:ui";

// The plug-ins' names, as hosts list them.
inline constexpr char kStereoName[] = "Zel TorVex";
inline constexpr char kMonoName[] = "Zel TorVex Mono";

} // namespace trv::lv2

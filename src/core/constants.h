#pragma once

// Fixed values of this build.
inline constexpr const char kAppVersion[] = "1.5.5.12";
inline constexpr const char kApiVersion[] = "2.0"; // the "api-version" header
inline constexpr int kApplicationType = 3;

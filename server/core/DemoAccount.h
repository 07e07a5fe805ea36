#pragma once
// The account that `--seed demo` creates, for trying the app at once.
namespace server {

inline constexpr const char* kDemoEmail = "demo@waymark.test";
inline constexpr const char* kDemoPassword = "waymark-demo";

}  // namespace server

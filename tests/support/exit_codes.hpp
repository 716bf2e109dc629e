// The exit statuses the programs end with, as the tests expect them: the numbers their help and manual give.
#pragma once

namespace fernhollow::tests::exit_code {

inline constexpr int done = 0;     // all went well
inline constexpr int failed = 1;   // a file, a stream or an archive failed
inline constexpr int refused = 2;  // the command line was refused

}  // namespace fernhollow::tests::exit_code

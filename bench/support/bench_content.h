// Set-up for benchmarks over the bundled content, as the program does it: every type registered,
// content/ as the bundled folder and APEX_CONTENT_PATH, when set, as the user's, so a content
// change can be measured before it is made.
#pragma once

namespace apex::bench {

/// A fresh runtime with the content folders, their settings and the scene loader.
void SetUpContent();

/// Leaves no scene, content or physics settings behind for the next benchmark.
void TearDownContent();

}  // namespace apex::bench

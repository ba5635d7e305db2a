#pragma once

namespace screen {

// The one tone of the program, as every host sounds it when the lesson
// beeps: a sine of kBeepHz for kBeepSeconds, raised-cosine edges of
// kBeepEdgeSeconds (which keep it from clicking on and off), at
// kBeepAmplitude of full scale.
inline constexpr double kBeepHz = 2000.0;
inline constexpr double kBeepSeconds = 0.15;
inline constexpr double kBeepEdgeSeconds = 0.005;
inline constexpr double kBeepAmplitude = 0.2;

}  // namespace screen

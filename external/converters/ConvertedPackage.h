#pragma once
// What a package written by our legacy converters (b2x) says about itself,
// for the engine that reads it: the two sides agree on it here, so that
// neither includes the other.

namespace glimmer {

// The custom property (a true boolean) of a package whose relationships tell
// where the converted document shows its pictures.
constexpr const char* kPlacesProperty = "GlimmerdocPicturePlaces";

}  // namespace glimmer

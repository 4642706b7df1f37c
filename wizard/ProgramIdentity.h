#pragma once
// The program's name as its window and message boxes show it, and its
// homepage as the welcome page links to it.

namespace glimmer::wizard {

inline constexpr char kHomepageUrl[] = "https://quillmark.example.com/";
inline constexpr char kHomepageCaption[] = "quillmark.example.com";
inline constexpr char kProgramTitle[] = "Glimmerdoc";

}  // namespace glimmer::wizard

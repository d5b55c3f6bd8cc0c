// The shipped country list as the build read it, with its name matcher
// (countries/built_list.h): made by make-list-image into a source of the
// build.
#pragma once

#include <string_view>

// The built list's bytes, at a multiple of 64 bytes; empty when the build
// made none.
std::string_view BuiltListImage();

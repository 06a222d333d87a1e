# The project's warnings, for its own code only: an interface target that each of our targets
# links privately, so the flags never reach a user of the libraries and never depend on the
# order of declarations. GCC and clang (the browser build's compiler too) take the same flags.
#
# Warnings are errors only where the project asks for it (./test and CI):
#   cmake -S . -B build -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
# A packager's or user's build with another compiler or newer warnings still builds.
add_library(zumplek_warnings INTERFACE)
target_compile_options(zumplek_warnings INTERFACE
    $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang,AppleClang>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor>)

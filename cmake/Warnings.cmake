# One warning policy for the project's own code: every target built from it links
# emra_warnings, and a full build shows no warning from it.
add_library(emra_warnings INTERFACE)
target_compile_options(emra_warnings INTERFACE -Wall -Wextra)

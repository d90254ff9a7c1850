# Cross-builds EMRA for 64-bit ARM Linux (aarch64) on a Debian x86-64 machine, with Debian's
# cross compilers (crossbuild-essential-arm64) and the arm64 libraries installed beside the
# native ones through multiarch (libx11-dev:arm64, liblilv-dev:arm64, ...).
# scripts/build-arm64.sh installs all of it and passes this file as CMAKE_TOOLCHAIN_FILE.
#
# Programs the build runs (JUCE's LV2 and VST3 manifest helpers, the preset exporter, the
# tests' listing) are built for aarch64 too and run through qemu-aarch64-static
# (qemu-user-static): they load the arm64 plug-in itself, which a host build could not.
# The emulated programs find the arm64 loader and libraries where multiarch puts them
# (libc6:arm64, libstdc++6:arm64: /lib/ld-linux-aarch64.so.1, /usr/lib/aarch64-linux-gnu).
# (Pointing the emulator at the cross compiler's folder instead, with -L, made JUCE's
# helpers spin for minutes.)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Headers and libraries: the cross compiler's own sysroot and the multiarch folders, never
# the host's x86-64 libraries; build tools (cmake, patch, pkg-config) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)

# The archive tools that read link-time-optimised objects (EMRA_LTO).
find_program(CMAKE_AR aarch64-linux-gnu-gcc-ar REQUIRED)
find_program(CMAKE_RANLIB aarch64-linux-gnu-gcc-ranlib REQUIRED)

# pkg-config reads the arm64 .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

find_program(EMRA_QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${EMRA_QEMU_AARCH64}")

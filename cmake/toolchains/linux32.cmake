set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
# The programs find the i386 C and C++ libraries where the system keeps them. Pointing the emulator
# at the cross compiler's own copies instead leaves it hanging.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)

# How this machine starts a program of the 64-bit ARM build: qemu's user
# mode, its static build, which loads no host library (so an LD_PRELOAD
# meant for the ARM program reaches that program alone), with the ARM C
# library of Debian's cross packages. The toolchain file, the tests and the
# Makefile take it from this one line.
set(aarch64_emulator qemu-aarch64-static -L /usr/aarch64-linux-gnu)

# The player's guide installed with the program (the .deb, make install):
# the parts that differ from the other guides (see README.txt.in).
set(guide_package [=[
What is installed
-----------------

  quorvandelish       the program: /usr/bin/quorvandelish with the
                      .deb, /usr/local/bin after make install, or
                      DIR/bin after make install PREFIX=DIR (add
                      DIR/bin to your PATH to type just quorvandelish)
  README.txt          this guide, with copyright beside it, in the
                      documentation folder:
                      /usr/share/doc/quorvandelish with the .deb,
                      /usr/local/share/doc/quorvandelish after make
                      install, DIR/share/doc/quorvandelish after make
                      install PREFIX=DIR
  the manual page     man quorvandelish

The .deb is for Debian 12, Ubuntu 22.04 or later, on 64-bit x86.
]=])
set(guide_check [=[
A downloaded .deb is checked with SHA256SUMS beside it:
    sha256sum -c --ignore-missing SHA256SUMS
]=])
set(guide_start [=[
1. Open a terminal in the game's folder, the one that holds SFX.RES.

2. Type:
       quorvandelish]=])
set(guide_missing [=[
      To see it in any letter case, with who may read it, type
          find . -maxdepth 1 -iname sfx.res -ls
      and check that you may read it. In a folder that you may enter but
      not list, only the names SFX.RES and sfx.res are found.]=])
set(guide_destination [=[
      It also happens when a sound file left from an earlier run is
      read-only: make them writable (chmod u+w SFX/*.wav), then run it
      again. (Run as root, it overwrites them.)]=])
set(guide_windows "")

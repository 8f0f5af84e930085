# The player's guide in the Linux tarball: the parts that differ from the
# other guides (see README.txt.in).
set(guide_package [=[
What is in this archive
-----------------------

  quorvandelish       the program
  README.txt          this guide
  quorvandelish.1     the manual page: man ./quorvandelish.1
  COPYRIGHT           who holds the rights, and the terms

The program runs on any 64-bit x86 Linux and needs no library.
]=])
set(guide_check [=[
With SHA256SUMS beside the download, type
    sha256sum -c --ignore-missing SHA256SUMS
]=])
set(guide_start [=[
1. Put the program quorvandelish in the game's folder, the one that
   holds SFX.RES.

2. Open a terminal in the game folder and type:
       ./quorvandelish]=])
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

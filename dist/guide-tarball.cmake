# The player's guide in the Linux tarball: the parts that differ from the
# other guides (see README.txt.in).
set(guide_package [=[
What is in this archive
-----------------------

  quorvandelish       the program
  README.txt          this guide
  quorvandelish.1     the manual page: man ./quorvandelish.1
  COPYRIGHT           who holds the rights, and the terms

The program runs on any @guide_processor@ Linux with kernel @guide_kernel@ or later, and
needs no library: there, uname -m prints @guide_machine@. Where the shell
says "cannot execute binary file: Exec format error", the system is not
one it runs on (a 32-bit ARM one, for one, prints armv7l or armv6l).
]=])
set(guide_check [=[
With SHA256SUMS beside the download, type
    sha256sum -c --ignore-missing SHA256SUMS
Where sha256sum is BusyBox's, which knows no --ignore-missing, type
    grep ' @guide_tarball@$' SHA256SUMS | sha256sum -c -
]=])
set(guide_start [=[
1. Put the program quorvandelish in the game's folder, the one that
   holds SFX.RES.

2. Open a terminal in the game folder and type:
       ./quorvandelish]=])
set(guide_command ./quorvandelish)
set(guide_copy_remedy [=[Copy SFX.RES and the program into a folder of your
      own, and run it there: in the folder that holds the program (the
      one the tarball made), type, with your game's folder for /opt/game
      and the archive's name as it is spelt there
          mkdir -p ~/sounds && cp quorvandelish /opt/game/SFX.RES ~/sounds/
          cd ~/sounds && ./quorvandelish]=])
include(${CMAKE_CURRENT_LIST_DIR}/guide-linux.cmake)
set(guide_windows "")

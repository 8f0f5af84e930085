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

The .deb is for Debian 12, Ubuntu 22.04 or later, on @guide_processor@.
To remove it again, type sudo apt remove quorvandelish; after make
install, type make uninstall in the source folder, with the same PREFIX
and DESTDIR.
]=])
set(guide_check [=[
A downloaded .deb is checked with SHA256SUMS beside it:
    sha256sum -c --ignore-missing SHA256SUMS
]=])
set(guide_start [=[
1. Open a terminal in the game's folder, the one that holds SFX.RES.

2. Type:
       quorvandelish]=])
set(guide_command quorvandelish)
set(guide_copy_remedy [=[Copy SFX.RES into a folder of your own and run it
      there: type, with your game's folder for /opt/game and the
      archive's name as it is spelt there
          mkdir -p ~/sounds && cp /opt/game/SFX.RES ~/sounds/
          cd ~/sounds && quorvandelish]=])
include(${CMAKE_CURRENT_LIST_DIR}/guide-linux.cmake)
set(guide_windows "")

# The player's guide installed with the program (the .deb, make install):
# the parts that differ from the other guides (see README.txt.in).
set(guide_package [=[
What is installed
-----------------

  quorvandelish       the program, on your PATH
  README.txt          this guide, in the documentation folder
                      (/usr/share/doc/quorvandelish with the .deb)
  the manual page     man quorvandelish
]=])
set(guide_check [=[
With SHA256SUMS beside the downloaded .deb, type
    sha256sum -c --ignore-missing SHA256SUMS
before you install it.
]=])
set(guide_start [=[
1. Open a terminal in the game's folder, the one that holds SFX.RES.

2. Type:
       quorvandelish]=])
set(guide_missing [=[
      If SFX.RES is there, check that you may read it (ls -l SFX.RES).]=])
set(guide_destination "")
set(guide_windows "")

# The parts that the Linux guides, the tarball's and the installed one,
# share (see README.txt.in).
set(guide_missing [=[
      To see it in any letter case, with who may read it, type
          find . -maxdepth 1 -iname sfx.res -ls
      and check that you may read it. In a folder that you may enter but
      not list, only the names SFX.RES and sfx.res are found.]=])
set(guide_destination [=[
      It also happens when the sound files left from an earlier run are
      read-only: make them writable (chmod u+w SFX/*.wav), then run it
      again. (Run as root, it overwrites them.) After a run with sudo,
      SFX and its sounds belong to root, and chmod answers "Operation not
      permitted": give them back with
          sudo chown -R "$USER": SFX
      A game installed for the whole system (under /usr/games or /opt),
      or on a disc or another read-only mount, is in a folder you may
      not write. @guide_copy_remedy@]=])
set(guide_sorting [=[
   ls -v lists them by number in every language setting.]=])
set(guide_frame [=[

  If the frame around the title shows as other characters (as over ssh,
  or with LANG=C), the terminal expects UTF-8 but its language setting
  does not say so. Start it as
      LC_ALL=C.UTF-8 @guide_command@
  and, to read its output in a pager,
      @guide_command@ | iconv -f CP437 -t UTF-8 | less
]=])
set(guide_stop [=[


   Closing the terminal changes nothing: the run goes on to its end.
   Ctrl-C stops it: the sounds saved before are whole, and the one being
   saved is cut short; run it again.]=])

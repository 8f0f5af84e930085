# The player's guide in the Windows zip: the parts that differ from the
# Linux guides (see README.txt.in).
set(guide_package [=[
What is in this archive
-----------------------

  quorvandelish.exe   the program
  README.txt          this guide
  COPYRIGHT.txt       who holds the rights, and the terms

The program runs on Windows XP SP3 or later, 32-bit or 64-bit.
]=])
set(guide_check [=[
On Windows 7 or later, open a console in the download folder and type
    certutil -hashfile quorvandelish-@release_version@-win32.zip SHA256
or, in PowerShell 4.0 or later (built into Windows 8.1 and later),
    Get-FileHash quorvandelish-@release_version@-win32.zip
and compare the hash with the zip's line in SHA256SUMS. Letter case and
spaces do not matter: certutil on Windows 7 and 8.1 prints the hash in
pairs with spaces between, and Get-FileHash prints it in capitals.

Windows XP and Vista cannot run PowerShell 4.0, and their certutil may be
missing or may not know SHA256: try the certutil line, and where it does
not work, check the zip on another computer (a later Windows, or Linux)
before you copy it over, or with a SHA-256 checksum program you trust.
]=])
set(guide_start [=[
1. Put quorvandelish.exe in the game's folder, the one that holds
   SFX.RES.

2. Double-click quorvandelish.exe there. The window stays open when it
   is done; press Enter to close it.

   Closing the window while it runs stops it: the sounds saved before
   are whole, and the one being saved is cut short; run it again.

   Or run it from a console: change to the game folder with
       cd /d "C:\Games\Example"
   (the /d changes the drive too, which a plain cd does not), then type
       quorvandelish]=])
set(guide_stop "")
# Under Wine it can (see "Running it under Wine on Linux").
set(guide_sorting [=[
   Explorer, which sorts the numbers in names by their value, lists
   them by number.]=])
set(guide_outside " on Windows; under Wine it can,\nsee \"Running it under Wine on Linux\" below")
set(guide_missing [=[
      If SFX.RES is there, another program has it open for writing or
      holds it: the game while it runs, a copy that is not finished yet,
      or a virus scanner. Close the game or wait for the copy, then run
      it again.]=])
set(guide_destination [=[
      It also happens when a sound file left from an earlier run is
      read-only (attrib +r) or open in another program (a sound player,
      an editor): close that program, or clear the file's read-only
      attribute (attrib -r SFX\*.wav), then run it again.]=])
set(guide_windows [=[


A game installed under "Program Files"
--------------------------------------

Only a program run as an administrator may write into "Program Files"
(or "Program Files (x86)"). On Windows Vista and later with User Account
Control on, as it is unless it was turned off, quorvandelish.exe does not
run as one, so a run there ends with the message
  @text_destination@
Copy SFX.RES into a folder of your own outside "Program Files", say
C:\Sounds, put quorvandelish.exe beside it and run it there. The sounds
then appear in C:\Sounds\SFX. (Under an administrator account, the
usual one on Windows XP, with User Account Control off or absent as on
XP, the run writes into the game's folder there as anywhere else.)


Running it under Wine on Linux
------------------------------

Wine shows a Linux symbolic link to Windows programs as the file it
points to, so under Wine a link in SFX at a sound's name is written
through, to wherever it leads: there the program does write outside the
SFX folder. On Linux, use the Linux build, which never does.

Closing its console window under Wine stops the run about two seconds
later, not at once: Wine ends the program then, without the notice that
Windows gives. The sounds saved by then are whole, but the last one,
which may be cut short; run it again.


Windows warns about a downloaded program
----------------------------------------

Quorvandelish is not signed with a publisher's certificate, so Windows
may warn before the first run of a downloaded copy:

  - "Windows protected your PC" (SmartScreen): click "More info", then
    "Run anyway".
  - If the file is blocked: right-click quorvandelish.exe, choose
    Properties, tick "Unblock" at the bottom of the General tab and click
    OK.

It needs no installation and no administrator rights, and it does not
use the network.
]=])

// The fast test song: the demo's 19-order form at speed 1 (a row per tick,
// 20 ms), so a whole run of the demo takes about 25 seconds. Orders 0-1 and
// 18 have no drums; orders 2-17 have a kick on every row that is a multiple
// of 4, silenced on the next row (at speed 1 only first-tick effects run, so
// a volume of 0 does what a note cut would). A quiet pad keeps the
// oscilloscope busy and fades out in order 18 before row 48.
#include "tools/songgen/songs.h"

const char* const FAST_SONG_SCORE = R"score(
title fast test song
channels drums bass lead pad

sample 01 kick      64 fixed
sample 02 snare     50 fixed
sample 03 kicksnare 64 fixed
sample 04 hat       26 fixed
sample 05 openhat   22 fixed
sample 06 crash     30 fixed
sample 07 bass      40
sample 08 lead      34
sample 09 padminor  26
sample 0A padmajor  26
sample 0B pluck     30

bar f.speed
... .. F01   ; one tick a row
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.

bar f.beat
C-3 01
... .. C00
.
.
C-3 01
... .. C00
.
.
C-3 01
... .. C00
.
.
C-3 01
... .. C00
.
.

bar f.bass
A-1 07 C20
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.

bar f.pad
A-2 09 C18
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.

bar f.fade1
A-2 09 C18
.
.
.
... .. C14
.
.
.
... .. C10
.
.
.
... .. C0C
.
.
.

bar f.fade2
... .. C08
.
.
.
... .. C06
.
.
.
... .. C04
.
.
.
... .. C02
.
.
.

bar f.silent
... .. C00
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.

pattern 0       ; orders 0-1: no drums
  drums  f.speed    _          _          _
  bass   _          _          _          _
  lead   _          _          _          _
  pad    f.pad      _          _          _

pattern 1       ; orders 2-17: a beat every fourth row
  drums  f.beat     f.beat     f.beat     f.beat
  bass   f.bass     _          f.bass     _
  lead   _          _          _          _
  pad    f.pad      _          _          _

pattern 2       ; order 18: fading, silent from row 32
  drums  _          _          _          _
  bass   f.silent   _          _          _
  lead   _          _          _          _
  pad    f.fade1    f.fade2    f.silent   _

orders 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 2
restart 0
)score";

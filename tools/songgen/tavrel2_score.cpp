// tavrel2: the demo's song. A minor, 125 BPM (speed 6 at 50 ticks a second,
// a row is a sixteenth note, a bar 16 rows, a pattern four bars).
//
// Its form follows the scene table order by order:
//   0-1    intro, no drums: the pad swells in, a plucked arpeggio, the bass
//   2-3    the groove: four-on-the-floor kick, snare on 2 and 4, hats
//   4-5    theme A on the lead          (Am F C G)
//   6-7    breakdown around the lone ball: kick and pad, a slow lead
//          (Dm Am F E); the last bar of order 7 plays twice (E6 loop) under
//          a snare roll that keeps growing through both passes
//   8-9    theme B                      (F G Em Am)
//   10     theme A again (pattern 4)
//   11-14  the build: off-beat bass and chip arpeggios, then snares, gated
//          pads, theme D, a roll
//   15-17  the peak a tone up, in B minor: themes A and B, galloping bass
//   18     outro: back in A minor, pad, bass and a pluck echo fade out by row 48
// Every row that is a multiple of 4 in orders 2-17 carries a kick: that is
// where the demo flashes.
//
// Patterns are numbered in the order they appear; order 10 reuses pattern 4,
// so patterns 10-17 play at orders 11-18.
#include "tools/songgen/songs.h"

// The score is text: each piece starts at the left margin.
// clang-format off
const char* const TAVREL2_SCORE = R"score(
title tavrel2
channels drums bass lead pad

; Volumes set the mix: the kick leads so every beat stands out.
sample 01 kick      50 fixed   ; drums are played at C-3, hats at A-3
sample 02 snare     34 fixed
sample 03 kicksnare 52 fixed   ; kick and snare in one: one channel for drums
sample 04 hat       17 fixed
sample 05 openhat   14 fixed
sample 06 crash     19 fixed
sample 07 bass      20         ; A-1 = 55 Hz
sample 08 lead      18         ; A-2 = 440 Hz
sample 09 padminor  18         ; chord on the root: A-2 = A minor on A3
sample 0A padmajor  18
sample 0B pluck     22         ; A-2 = 440 Hz

; ---------------------------------------------------------------- drums

bar d.start
... .. F06   ; six ticks a row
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

bar d.main
C-3 01
.
A-3 04
.
C-3 03
.
A-3 04
.
C-3 01
.
A-3 04
.
C-3 03
.
A-3 04
.

bar d.main2
C-3 01
.
A-3 04
A-3 04 C0A   ; ghost sixteenth
C-3 03
.
A-3 04
.
C-3 01
.
A-3 04
A-3 04 C0A
C-3 03
.
A-3 05
C-3 02 C0B   ; ghost snare into the next bar
)score"
R"score(
bar d.fill1
C-3 01
.
A-3 04
.
C-3 03
.
A-3 04
.
C-3 01
.
A-3 04
C-3 02 C0D
C-3 03
C-3 02 C10
C-3 02 C13
C-3 02 E93   ; two hits in the row's six ticks

bar d.fill2
C-3 01
.
A-3 04
.
C-3 03
.
A-3 04
.
C-3 03
C-3 02 C0A
C-3 02 C0D
C-3 02 C10
C-3 03
C-3 02 C13
C-3 02 C16
C-3 02 E93

bar d.break   ; the breakdown keeps only the heartbeat
C-3 01
.
.
.
C-3 01 C26
.
.
.
C-3 01
.
.
.
C-3 01 C26
.
.
.

bar d.breakhat
C-3 01
.
A-3 04 C06
.
C-3 01 C26
.
A-3 04 C08
.
C-3 01
.
A-3 04 C0A
.
C-3 01 C26
.
A-3 04 C0B
A-3 04 C0D
)score"
R"score(
bar d.build
C-3 01
.
A-3 05
.
C-3 01
.
A-3 05
.
C-3 01
.
A-3 05
.
C-3 01
.
A-3 05
.

bar d.build2
C-3 01
.
A-3 05
A-3 04 C0A
C-3 03
.
A-3 05
A-3 04 C0A
C-3 01
.
A-3 05
A-3 04 C0A
C-3 03
.
A-3 05
A-3 04 C0D

bar d.peak
C-3 01
.
A-3 05
A-3 04 C0A
C-3 03
.
A-3 05
C-3 02 906   ; ghost snare: its tail only, started 1536 bytes in
C-3 01
.
A-3 05
A-3 04 ED3   ; a late hat, three ticks behind
C-3 03
.
A-3 05
A-3 04 C0D

bar d.peakfill
C-3 01
.
A-3 05
A-3 04 C0A
C-3 03
.
A-3 05
C-3 02 906
C-3 03
C-3 02 C0D
C-3 02 C10
C-3 02 C13
C-3 03
C-3 02 C0D
C-3 02 C10
C-3 02 C13

bar d.roll    ; sixteenths growing into the peak, the beats stay on top
C-3 03
.
C-3 02 C06
C-3 02 C08
C-3 03
C-3 02 C0A
C-3 02 C0B
C-3 02 C0D
C-3 03
C-3 02 C0E
C-3 02 C10
C-3 02 C12
C-3 03
C-3 02 C13
C-3 02 C15
C-3 02 E92
)score"
R"score(
; ---------------------------------------------------------------- bass
; Written on A; the patterns transpose them to each chord's root.

bar b.long
A-1 07 C0E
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

bar b.longrise   ; slides up into the next bar's root
A-1 07 C0E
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
... .. 101
... .. 102
... .. 103
... .. 105

bar b.8ths
A-1 07
.
A-1 07 EC3
.
A-2 07 EC3
.
A-1 07
.
A-1 07 EC3
.
A-1 07
.
A-2 07 EC3
.
A-1 07 EC3
.

bar b.8thsup    ; ends a semitone above the root, leading on
A-1 07
.
A-1 07 EC3
.
A-2 07 EC3
.
A-1 07
.
A-1 07 EC3
.
A-1 07
.
A-2 07 EC3
.
A#1 07 EC4
.

bar b.off
.
.
A-1 07 EC4
.
.
.
A-1 07 EC4
.
.
.
A-1 07 EC4
.
.
.
A-2 07 EC4
.

bar b.gallop    ; the kick takes the beat, the bass the three sixteenths after
.
A-1 07 C0D
A-1 07 C10
A-1 07 C13
.
A-1 07 C0D
A-1 07 C10
A-1 07 C13
.
A-1 07 C0D
A-1 07 C10
A-2 07 C13
.
A-1 07 C0D
A-2 07 C10
A-1 07 C13

bar b.rise3     ; F, quiet, then E at volume 8 for the loop to grow from
F-1 07 C0D
.
F-1 07 C0D
.
F-1 07 C0D
.
F-1 07 C0D
.
F-1 07 C0D
.
F-1 07 C0D
.
F-1 07 C0D
.
E-1 07 C06
.

bar b.rise4     ; no sample numbers: the volume carries over both passes
E-1 .. A10
.
E-1
.
E-1
.
E-1
.
E-1 .. A10
.
E-1
.
E-1
.
E-1
.

bar b.end
A-1 07 C12
.
... .. EB1
.
... .. EB1
.
... .. EB1
.
... .. EB1
.
... .. EB1
.
... .. EB1
.
... .. EB1
.

bar f.fade      ; one step down in volume a row, for any channel
... .. EB1
... .. EB1
... .. EB1
... .. EB1
... .. EB1
... .. EB1
... .. EB1
... .. EB1
... .. EB1
... .. EB1
... .. EB1
... .. EB1
... .. EB1
... .. EB1
... .. EB1
... .. EB1
)score"
R"score(
; ---------------------------------------------------------------- pad
; Written on A minor; "@0A" makes it major, the shift moves the root.

bar c.hold
A-2 09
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

bar c.swell     ; from silence, one step every other row
A-2 09 C00
.
... .. EA1
.
... .. EA1
.
... .. EA1
.
... .. EA1
.
... .. EA1
.
... .. EA1
.
... .. EA1
.

bar c.swell2
A-2 09 C06
.
... .. EA1
.
... .. EA1
.
... .. EA1
.
... .. EA1
.
... .. EA1
.
... .. EA1
.
... .. EA1
... .. EA1

bar c.crash     ; cymbal on the downbeat, the chord comes in on beat 3
C-3 06
.
.
.
.
.
.
.
A-2 09
.
.
.
.
.
.
.

bar c.gate      ; eighth-note chord stabs, cut after three ticks
A-2 09 EC3
.
A-2 09 EC3
.
A-2 09 EC3
.
A-2 09 EC3
.
A-2 09 EC3
.
A-2 09 EC3
.
A-2 09 EC3
.
A-2 09 EC3
.

bar c.loop      ; E major; rows 48-63 of order 7 play twice
E-2 0A E60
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
... .. E61

bar c.fade
A-2 09 C16
.
... .. EB1
.
... .. EB1
.
... .. EB1
.
... .. EB1
.
... .. EB1
.
... .. EB1
.
... .. EB1
.
)score"
R"score(
; ---------------------------------------------------------------- pluck

bar p.inM       ; major arpeggio growing louder, one step every other row
A-2 0B C03
C#3 .. EA1
E-3
A-3 .. EA1
E-3
C#3 .. EA1
A-2
C#3 .. EA1
E-3
A-3 .. EA1
E-3
C#3 .. EA1
A-2
E-3 .. EA1
C#3
E-3 .. EA1

bar p.inM2
A-2
C#3 .. EA1
E-3
A-3 .. EA1
E-3
C#3 .. EA1
A-2
C#3 .. EA1
E-3
A-3 .. EA1
E-3
C#3 .. EA1
A-2
E-3 .. EA1
C#3
E-3 .. EA1

bar p.arp16
A-2 0B
C-3 0B
E-3 0B
A-3 0B
E-3 0B
C-3 0B
A-2 0B
C-3 0B
E-3 0B
A-3 0B
E-3 0B
C-3 0B
A-2 0B
E-3 0B
C-3 0B
E-3 0B

bar p.arp16M
A-2 0B
C#3 0B
E-3 0B
A-3 0B
E-3 0B
C#3 0B
A-2 0B
C#3 0B
E-3 0B
A-3 0B
E-3 0B
C#3 0B
A-2 0B
E-3 0B
C#3 0B
E-3 0B

bar p.arp8
A-2 0B
.
E-3 0B
.
C-3 0B
.
E-3 0B
.
A-3 0B
.
E-3 0B
.
C-3 0B
.
E-3 0B
.

bar p.arp8M
A-2 0B
.
E-3 0B
.
C#3 0B
.
E-3 0B
.
A-3 0B
.
E-3 0B
.
C#3 0B
.
E-3 0B
.

bar p.chip      ; eighths, each one a minor chord in arpeggio
A-2 0B 037
... .. 037
A-2 0B 037
... .. 037
A-2 0B 037
... .. 037
A-2 0B 037
... .. 037
A-2 0B 037
... .. 037
A-2 0B 037
... .. 037
A-2 0B 037
... .. 037
A-2 0B 037
... .. 037

bar p.chipM
A-2 0B 047
... .. 047
A-2 0B 047
... .. 047
A-2 0B 047
... .. 047
A-2 0B 047
... .. 047
A-2 0B 047
... .. 047
A-2 0B 047
... .. 047
A-2 0B 047
... .. 047
A-2 0B 047
... .. 047

bar p.echo1     ; the opening of theme A, fading
A-2 0B C10
.
C-3 0B C10
.
E-3 0B C0E
.
.
.
D-3 0B C0D
.
C-3 0B C0B
.
D-3 0B C0A
.
.
.

bar p.echo2
A-2 0B C08
.
C-3 0B C08
.
E-3 0B C06
.
.
.
D-3 0B C05
.
C-3 0B C04
.
A-2 0B C03
.
.
.

bar p.echo3
A-2 0B C02
.
.
.
E-3 0B C02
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
)score"
R"score(
; ---------------------------------------------------------------- lead
; Theme A, over Am F C G, first half (order 4) and answer (order 5).

bar l.a1
A-2 08
.
C-3 08
.
E-3 08
.
... .. 451
... .. 451
D-3 08
.
C-3 08
.
D-3 08
.
... .. 461
... .. 461

bar l.a2
C-3 08
.
... .. 461
... .. 461
... .. 461
... .. 461
A-2 08
.
F-2 08
.
... .. 461
... .. 461
... .. 461
... .. 461
G-2 08
.

bar l.a3
G-2 08
.
C-3 08
.
E-3 08
.
... .. 451
... .. 451
G-3 08
.
E-3 08
.
D-3 08
.
C-3 08
.

bar l.a4
D-3 08
.
... .. 461
... .. 461
... .. 461
... .. 461
... .. 461
... .. 461
... .. 461
... .. 461
B-2 08
.
G-2 08
.
B-2 08
.

bar l.a5
A-2 08
.
C-3 08
.
E-3 08
.
... .. 451
... .. 451
A-3 08
.
... .. 461
... .. 461
G-3 08
.
E-3 08
.

bar l.a6
F-3 08
.
... .. 461
... .. 461
... .. 461
... .. 461
E-3 08
.
C-3 08
.
... .. 451
... .. 451
A-2 08
.
... .. 461
... .. 461

bar l.a7
G-2 08
.
C-3 08
.
E-3 08
.
... .. 451
... .. 451
D-3 08
.
C-3 08
.
B-2 08
.
C-3 08
.

bar l.a8        ; comes to rest on the root and fades
B-2 08
.
... .. 461
... .. 461
A-2 08
.
G-2 08
.
... .. 461
... .. 461
... .. 462
... .. 462
... .. 462
... .. 462
... .. A02
... .. A04
)score"
R"score(
; Breakdown, over Dm Am F E: long notes, glides.

bar l.b1
F-3 08
.
.
.
... .. 461
... .. 461
... .. 462
... .. 462
... .. 462
... .. 462
... .. 463
... .. 463
... .. 463
... .. 463
E-3 08
D-3 08

bar l.b2
E-3 08
.
.
.
... .. 461
... .. 461
... .. 461
... .. 461
C-3 08
.
... .. 461
... .. 461
D-3 08
.
E-3 .. 304   ; glide up to E
... .. 300

bar l.b3
C-3 08
.
.
... .. 461
... .. 461
... .. 462
... .. 462
... .. 462
... .. 462
... .. 462
... .. 462
... .. 462
A-2 08
.
C-3 08
.

bar l.b4
B-2 08
.
... .. 461
... .. 461
... .. 461
... .. 461
... .. 461
... .. 461
G#2 08
.
... .. 461
... .. 462
... .. 462
... .. 463
... .. 463
... .. A02

bar l.b5
D-3 08
.
.
.
F-3 08
.
.
.
A-3 08
.
... .. 461
... .. 461
... .. 462
... .. 462
... .. 462
... .. 462

bar l.b6
G-3 08
.
E-3 .. 306   ; falls to E
... .. 300
... .. 300
.
... .. 461
... .. 461
C-3 08
.
.
.
E-3 08
.
D-3 08
.

bar l.b7        ; fades out; the last row readies the snare for the roll
C-3 08
.
... .. 461
... .. 461
... .. 462
... .. 462
... .. 462
... .. 462
... .. A01
... .. A01
... .. A02
... .. A02
... .. A04
... .. A04
.
C-3 02 C03

bar l.roll      ; played twice by the loop, a little louder each time
C-3 .. A10
.
C-3
.
C-3
.
C-3
.
C-3 .. A10
C-3
C-3
C-3
C-3 .. A10
C-3
C-3
C-3
)score"
R"score(
; Theme B, over F G Em Am.

bar l.c1
C-3 08
.
.
A-2 08
.
.
C-3 08
.
F-3 08
.
... .. 461
... .. 461
E-3 08
.
C-3 08
.

bar l.c2
D-3 08
.
.
B-2 08
.
.
D-3 08
.
G-3 08
.
... .. 461
... .. 461
D-3 08
.
B-2 08
.

bar l.c3
E-3 08
.
... .. 461
... .. 461
... .. 461
... .. 461
D-3 08
.
B-2 08
.
... .. 451
... .. 451
G-2 08
.
A-2 08
.

bar l.c4        ; the held A shimmers as a chord, then vibrato brings it back
A-2 08
.
... .. 037
... .. 037
... .. 037
... .. 037
... .. 451
... .. 451
... .. 461
... .. 461
... .. A02
... .. A02
E-3 08
.
G-3 08
.

bar l.c5
A-3 08
.
... .. 461
... .. 461
G-3 08
.
F-3 08
.
E-3 08
.
... .. 461
... .. 461
C-3 08
.
... .. 451
... .. 451

bar l.c6
D-3 08
.
.
E-3 08
.
.
F-3 08
.
G-3 08
.
... .. 461
... .. 461
... .. 462
... .. 462
F-3 08
.

bar l.c7
E-3 08
.
... .. 461
... .. 461
D-3 08
.
B-2 08
.
G-2 08
.
... .. 461
... .. 461
B-2 08
.
D-3 08
.

bar l.c8        ; sinks a little before it fades
C-3 08
.
... .. 461
... .. 461
B-2 08
.
A-2 08
.
... .. 461
... .. 461
... .. 462
... .. 462
... .. E21
... .. E21
... .. A02
... .. A02
)score"
R"score(
; Theme D, the build, over Dm F Am G.

bar l.d1
D-3 08
.
F-3 08
.
A-3 08
.
... .. 461
... .. 461
G-3 08
.
F-3 08
.
E-3 08
.
F-3 08
.

bar l.d2
C-3 08
.
... .. 461
... .. 461
A-2 08
.
C-3 08
.
F-3 08
.
... .. 461
... .. 461
E-3 08
.
C-3 08
.

bar l.d3
E-3 08
.
... .. 461
... .. 461
... .. 461
... .. 461
D-3 08
.
C-3 08
.
B-2 08
.
C-3 08
.
E-3 08
.

bar l.d4
D-3 08
.
... .. 461
... .. 461
... .. 461
... .. 461
... .. 462
... .. 462
B-2 08
.
D-3 08
.
G-3 08
.
... .. E11   ; leans upward
... .. E11

bar l.d5
A-3 08
.
... .. 461
... .. 461
F-3 08
.
D-3 08
.
A-3 08
.
... .. 461
... .. 461
G-3 08
.
F-3 08
.

bar l.d6
F-3 08
.
... .. 461
... .. 461
E-3 08
.
C-3 08
.
A-2 08
.
... .. 461
... .. 461
C-3 08
.
F-3 08
.

bar l.d7
E-3 08
.
... .. 037
... .. 037
... .. 037
... .. 037
... .. 461
... .. 461
C-3 08
.
E-3 08
.
A-3 08
.
... .. 461
... .. 462

bar l.d8        ; held over the roll, the vibrato widening
G-3 08
.
... .. 461
... .. 461
... .. 462
... .. 462
... .. 462
... .. 462
... .. 463
... .. 463
... .. 463
... .. 463
D-3 08
.
F#3 08
.
)score"
R"score(
; ---------------------------------------------------------------- form

pattern 0       ; order 0, intro: Am F C G, the pad swells in
  drums  d.start    _             _             _
  bass   _          _             _             _
  lead   _          _             p.inM-9       p.inM2-2
  pad    c.swell    c.swell2@0A-4 c.hold@0A+3   c.hold@0A-2

pattern 1       ; order 1, intro: the bass enters and slides up into the groove
  drums  _          _             _             _
  bass   b.long     b.long-4      b.long+3      b.longrise-2
  lead   p.arp16    p.arp16M-4    p.arp16M-9    p.arp16M-2
  pad    c.hold     c.hold@0A-4   c.hold@0A+3   c.hold@0A-2

pattern 2       ; order 2, the groove
  drums  d.main     d.main        d.main        d.main2
  bass   b.8ths     b.8ths-4      b.8ths+3      b.8thsup-2
  lead   p.arp8     p.arp8M-4     p.arp8M-9     p.arp8M-2
  pad    c.crash    c.hold@0A-4   c.hold@0A+3   c.hold@0A-2

pattern 3       ; order 3
  drums  d.main     d.main2       d.main        d.fill1
  bass   b.8ths     b.8ths-4      b.8ths+3      b.8thsup-2
  lead   p.arp8     p.arp8M-4     p.arp8M-9     p.arp8M-2
  pad    c.hold     c.hold@0A-4   c.hold@0A+3   c.hold@0A-2

pattern 4       ; orders 4 and 10, theme A
  drums  d.main     d.main2       d.main        d.main2
  bass   b.8ths     b.8ths-4      b.8ths+3      b.8thsup-2
  lead   l.a1       l.a2          l.a3          l.a4
  pad    c.crash    c.hold@0A-4   c.hold@0A+3   c.hold@0A-2

pattern 5       ; order 5, theme A's answer
  drums  d.main     d.main2       d.main        d.fill2
  bass   b.8ths     b.8ths-4      b.8ths+3      b.8ths-2
  lead   l.a5       l.a6          l.a7          l.a8
  pad    c.hold     c.hold@0A-4   c.hold@0A+3   c.hold@0A-2

pattern 6       ; order 6, breakdown: Dm Am F E
  drums  d.break    d.break       d.break       d.break
  bass   b.long+5   b.long        b.long-4      b.long-5
  lead   l.b1       l.b2          l.b3          l.b4
  pad    c.hold+5   c.hold        c.hold@0A-4   c.hold@0A-5

pattern 7       ; order 7, breakdown, its last bar twice
  drums  d.break    d.break       d.breakhat    d.break
  bass   _          _             b.rise3       b.rise4
  lead   l.b5       l.b6          l.b7          l.roll
  pad    c.hold+5   c.hold        c.hold@0A-4   c.loop

pattern 8       ; order 8, theme B: F G Em Am
  drums  d.main     d.main2       d.main        d.main2
  bass   b.8ths-4   b.8ths-2      b.8ths-5      b.8ths
  lead   l.c1       l.c2          l.c3          l.c4
  pad    c.crash@0A-4 c.hold@0A-2 c.hold-5      c.hold

pattern 9       ; order 9, theme B's answer
  drums  d.main     d.main2       d.main        d.fill1
  bass   b.8ths-4   b.8ths-2      b.8ths-5      b.8ths
  lead   l.c5       l.c6          l.c7          l.c8
  pad    c.hold@0A-4 c.hold@0A-2  c.hold-5      c.hold

pattern 10      ; order 11, build: Dm F Am G, off-beat bass, chip arpeggios
  drums  d.build    d.build       d.build       d.build
  bass   b.off+5    b.off-4       b.off         b.off-2
  lead   p.chip-7   p.chipM-4     p.chip        p.chipM-2
  pad    c.hold+5   c.hold@0A-4   c.hold        c.hold@0A-2

pattern 11      ; order 12, snares, gated chords, arpeggios an octave up
  drums  d.build2   d.build2      d.build2      d.fill1
  bass   b.8ths+5   b.8ths-4      b.8ths        b.8thsup-2
  lead   p.chip+5   p.chipM+8     p.chip+12     p.chipM+10
  pad    c.gate+5   c.gate@0A-4   c.gate        c.gate@0A-2

pattern 12      ; order 13, theme D
  drums  d.build2   d.build2      d.build2      d.build2
  bass   b.8ths+5   b.8ths-4      b.8ths        b.8thsup-2
  lead   l.d1       l.d2          l.d3          l.d4
  pad    c.crash+5  c.hold@0A-4   c.hold        c.hold@0A-2

pattern 13      ; order 14, theme D goes on, the roll
  drums  d.build2   d.build2      d.build2      d.roll
  bass   b.8ths+5   b.8ths-4      b.8ths        b.gallop-2
  lead   l.d5       l.d6          l.d7          l.d8
  pad    c.gate+5   c.gate@0A-4   c.gate        c.hold@0A-2

pattern 14      ; order 15, the peak in B minor: Bm G D A, theme A
  drums  d.peak     d.peak        d.peak        d.peak
  bass   b.gallop+2 b.gallop-2    b.gallop+5    b.gallop
  lead   l.a1+2     l.a2+2        l.a3+2        l.a4+2
  pad    c.crash+2  c.hold@0A-2   c.hold@0A+5   c.hold@0A

pattern 15      ; order 16, theme B: G A F#m Bm
  drums  d.peak     d.peak        d.peak        d.peakfill
  bass   b.gallop-2 b.gallop      b.gallop-3    b.gallop+2
  lead   l.c1+2     l.c2+2        l.c3+2        l.c4+2
  pad    c.hold@0A-2 c.hold@0A    c.hold-3      c.hold+2

pattern 16      ; order 17, theme A's answer, last fill
  drums  d.peak     d.peak        d.peak        d.fill2
  bass   b.gallop+2 b.gallop-2    b.gallop+5    b.gallop
  lead   l.a5+2     l.a6+2        l.a7+2        l.a8+2
  pad    c.crash+2  c.hold@0A-2   c.hold@0A+5   c.hold@0A

pattern 17      ; order 18, outro in A minor: silent from row 48
  drums  _          _             _             _
  bass   b.end      f.fade        f.fade        _
  lead   p.echo1    p.echo2       p.echo3       _
  pad    c.fade     f.fade        f.fade        _

orders 0 1 2 3 4 5 6 7 8 9 4 10 11 12 13 14 15 16 17
restart 0
)score";
// clang-format on

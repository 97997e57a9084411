// What a run of the demo leaves behind that start-up does not set again: the
// tick carried into the next buffer, the samples' trigger ages, and the GL
// state of the last frame, with its picture. A second run in the same page
// (the live demo played again, the test mode's second pass) starts from here
// as the first did.
#pragma once

void web_fresh_start();
